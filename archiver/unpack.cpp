#include "archiver/unpack.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <libdeflate.h>
#include <zip.h>

#include <algorithm>
#include <memory>
#include <new>
#include <string>

#include "archiver/zip_handle.h"
#include "platform/console.h"
#include "platform/locale_text.h"
#include "platform/cp437.h"
#include "platform/file_handle.h"
#include "platform/file_io.h"
#include "platform/mapped_file.h"
#include "platform/paths.h"

namespace kvl {

using namespace kvl::literals;

namespace {

constexpr std::size_t MaxNameLength = 255;
// A name is cut to this before it is shown, to stay on one line.
constexpr std::size_t MaxShownName = 79;
// The smallest ZIP archive: its end-of-directory record alone.
constexpr off_t MinArchiveSize = 22;

std::string shownName(const std::string& name) { return printableText(name.substr(0, MaxShownName)); }
// A path of the file system, shown in code page 437 as the other programs
// show theirs: the console converts it back to the locale's form once.
std::string shownPath(const std::string& path) { return shownName(nameFromFileSystem(path)); }

void skipped(UnpackResult& result, const std::string& name, const char* why) {
  ++result.skipped;
  console::print("  Ohitettu: %s (%s)\r\n", shownName(name).c_str(), why);
}

// Worse failures win: a write failure over damaged data over success.
void fail(UnpackResult& result, UnpackStatus status) {
  auto rank = [](UnpackStatus s) {
    return s == UnpackStatus::CannotWrite ? 2 : s == UnpackStatus::Damaged ? 1 : 0;
  };
  if (rank(status) > rank(result.status)) result.status = status;
}

enum class Kind { Regular, Directory, Link, Other };

Kind memberKind(zip_t* za, zip_uint64_t idx, const std::string& stored) {
  if (!stored.empty() && stored.back() == '/') return Kind::Directory;
  zip_uint8_t opsys = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(za, idx, 0, &opsys, &attributes) != 0) return Kind::Regular;
  if (opsys == ZIP_OPSYS_UNIX) {
    mode_t type = (attributes >> 16) & S_IFMT;
    if (type == S_IFLNK) return Kind::Link;
    if (type == S_IFDIR) return Kind::Directory;
    if (type != 0 && type != S_IFREG) return Kind::Other;
  }
  // The MS-DOS directory attribute, which every host system fills in.
  if (attributes & 0x10) return Kind::Directory;
  return Kind::Regular;
}

// Creates `name` afresh in the directory: whatever stood there (a link, a
// pipe, a hard link to a file elsewhere) is removed, never written through.
int createMemberFile(int dirFd, const std::string& name) {
  if (::unlinkat(dirFd, name.c_str(), 0) != 0 && errno != ENOENT) return -1;
  return ::openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
}

enum class Copy { Done, CannotCreate, TooBig, ReadFailed, WriteFailed };

Copy copyMember(zip_file_t* f, int fd, std::size_t cap, std::size_t& written) {
  char buf[65536];
  written = 0;
  for (;;) {
    zip_int64_t n = zip_fread(f, buf, sizeof buf);
    if (n < 0) return Copy::ReadFailed;
    if (n == 0) return Copy::Done;
    auto got = static_cast<std::size_t>(n);
    // Count what really comes out of the decompressor, whatever the header claims.
    if (got > cap - written) return Copy::TooBig;
    if (!writeAll(fd, std::string_view(buf, got))) return Copy::WriteFailed;
    written += got;
  }
}

// Opens the archive for libzip; when it cannot, tells why and sets the status.
ZipArchive openArchive(const std::string& archive, UnpackResult& result) {
  FdHandle fd(::open(archive.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) {
    if (errno == ENOENT || errno == ENOTDIR)
      console::print("PKUNZIP: arkistoa %s ei löydy\r\n"_cp.c_str(), shownPath(archive).c_str());
    else
      console::print("PKUNZIP: arkistoa %s ei voi avata\r\n", shownPath(archive).c_str());
    result.status = UnpackStatus::Missing;
    return nullptr;
  }
  ZipArchive za;
  struct stat st{};
  // libzip would take a zero-length file for an empty archive.
  if (::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= MinArchiveSize) {
    int error = 0;
    za.reset(zip_fdopen(fd.get(), ZIP_RDONLY, &error));
  }
  if (!za) {
    console::print("PKUNZIP: %s ei ole ZIP-arkisto\r\n", shownPath(archive).c_str());
    result.status = UnpackStatus::Damaged;
    return nullptr;
  }
  fd.release();  // closed by libzip with the archive
  return za;
}

FdHandle openTargetDirectory(const std::string& directory, UnpackResult& result) {
  FdHandle dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir) {
    console::print("PKUNZIP: hakemistoon %s ei voi purkaa\r\n", shownPath(directory).c_str());
    result.status = UnpackStatus::CannotWrite;
  }
  return dir;
}

// How many members are looked at: those over the limit are skipped unread.
std::size_t membersToUnpack(zip_t* za, const UnpackLimits& limits, UnpackResult& result) {
  zip_int64_t entries = zip_get_num_entries(za, 0);
  auto count = static_cast<std::size_t>(std::max<zip_int64_t>(entries, 0));
  if (count > limits.members) {
    console::print("PKUNZIP: arkistossa on yli %zu tiedostoa, loput ohitetaan\r\n", limits.members);
    result.skipped += static_cast<int>(count - limits.members);
    count = limits.members;
  }
  return count;
}

// A member that may be extracted: a regular file under a safe name.
struct Member {
  zip_uint64_t index = 0;
  std::string stored;
  std::string name;
  zip_stat_t stat{};
};

// Reads the member's name and kind; false (the member reported when that
// is due) when it is not a regular file under a safe name.
bool nameMember(zip_t* za, Member& m, UnpackResult& result) {
  const char* raw = zip_get_name(za, m.index, ZIP_FL_ENC_RAW);
  if (!raw) {
    skipped(result, "?", "nimeä ei voi lukea"_cp.c_str());
    fail(result, UnpackStatus::Damaged);
    return false;
  }
  m.stored = raw;
  switch (memberKind(za, m.index, m.stored)) {
    case Kind::Directory: return false;
    case Kind::Link: skipped(result, m.stored, "linkki"); return false;
    case Kind::Other: skipped(result, m.stored, "ei tavallinen tiedosto"); return false;
    case Kind::Regular: break;
  }
  m.name = safeMemberName(m.stored);
  if (m.name.empty()) {
    skipped(result, m.stored, "nimessä on polku"_cp.c_str());
    return false;
  }
  return true;
}

// Checks what the headers say of the member: false (reported) when it is
// over `cap`, encrypted or cannot be examined.
bool checkMemberHeaders(zip_t* za, Member& m, std::size_t cap, UnpackResult& result) {
  zip_stat_init(&m.stat);
  if (zip_stat_index(za, m.index, 0, &m.stat) != 0) {
    skipped(result, m.stored, "tietoja ei voi lukea");
    fail(result, UnpackStatus::Damaged);
    return false;
  }
  if ((m.stat.valid & ZIP_STAT_SIZE) && m.stat.size > cap) {
    skipped(result, m.stored, "liian suuri");
    return false;
  }
  if ((m.stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && m.stat.encryption_method != ZIP_EM_NONE) {
    skipped(result, m.stored, "salattu");
    fail(result, UnpackStatus::Damaged);
    return false;
  }
  return true;
}

// Writes the member's data, at most `cap` bytes, to its file in the
// directory; a file left incomplete is removed.
Copy writeMember(zip_file_t* in, int dirFd, const Member& m, std::size_t cap, std::size_t& written) {
  FdHandle out(createMemberFile(dirFd, m.name));
  if (!out) return Copy::CannotCreate;
  Copy copied = copyMember(in, out.get(), cap, written);
  const bool closed = out.close();
  if (copied == Copy::Done && !closed) copied = Copy::WriteFailed;
  // libzip does not hold the data to the size in the headers; a member
  // that inflates to another size is damaged or forged.
  if (copied == Copy::Done && (m.stat.valid & ZIP_STAT_SIZE) && written != m.stat.size) copied = Copy::ReadFailed;
  if (copied != Copy::Done && copied != Copy::CannotCreate) ::unlinkat(dirFd, m.name.c_str(), 0);
  return copied;
}

struct DecompressorFree {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// A member the headers describe fully (sizes and CRC, stored or deflated)
// is read raw and inflated in one piece with libdeflate, about twice as
// fast as libzip's streaming inflate, and written with one write. Only a
// member whose data inflates to exactly the stated size with the stated
// CRC is taken this way; any other is left to libzip's stream, which then
// finds and reports its fault as before. False when it was not taken (no
// file made).
bool unpackWhole(zip_t* za, const Member& m, int dirFd, std::size_t& written, Copy& copied) {
  constexpr zip_uint64_t Needed = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD;
  if ((m.stat.valid & Needed) != Needed) return false;
  if (m.stat.comp_method != ZIP_CM_DEFLATE && m.stat.comp_method != ZIP_CM_STORE) return false;
  if (m.stat.comp_method == ZIP_CM_STORE && m.stat.comp_size != m.stat.size) return false;
  // Deflate never grows data by more than a few bytes a block: a larger
  // stated compressed size is forged, and is not to size a buffer.
  if (m.stat.comp_size > m.stat.size + m.stat.size / 8 + 1024) return false;
  ZipMemberFile raw(zip_fopen_index(za, m.index, ZIP_FL_COMPRESSED));
  if (!raw) return false;
  const auto compSize = static_cast<std::size_t>(m.stat.comp_size);
  const auto size = static_cast<std::size_t>(m.stat.size);
  // Unzeroed room in large pages: a packet's MESSAGES.DAT is tens of
  // megabytes, and taking it in 4 KiB faults costs more than inflating it.
  const auto in = std::make_unique_for_overwrite<char[]>(std::max<std::size_t>(compSize, 1));
  askForLargePages(in.get(), compSize);
  std::size_t got = 0;
  while (got < compSize) {
    const zip_int64_t n = zip_fread(raw.get(), in.get() + got, compSize - got);
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  std::unique_ptr<char[]> inflated;
  const char* data = in.get();
  if (m.stat.comp_method == ZIP_CM_DEFLATE) {
    const std::unique_ptr<libdeflate_decompressor, DecompressorFree> d(libdeflate_alloc_decompressor());
    if (!d) return false;
    inflated = std::make_unique_for_overwrite<char[]>(std::max<std::size_t>(size, 1));
    askForLargePages(inflated.get(), size);
    std::size_t used = 0, out = 0;
    // Bytes after the end of the deflate stream are ignored, as zlib does.
    if (libdeflate_deflate_decompress_ex(d.get(), in.get(), compSize, inflated.get(), size, &used, &out) !=
            LIBDEFLATE_SUCCESS ||
        out != size)
      return false;
    data = inflated.get();
  }
  if (libdeflate_crc32(0, data, size) != m.stat.crc) return false;
  FdHandle file(createMemberFile(dirFd, m.name));
  written = 0;
  if (!file) {
    copied = Copy::CannotCreate;
    return true;
  }
  copied = writeAll(file.get(), std::string_view(data, size)) ? Copy::Done : Copy::WriteFailed;
  if (!file.close() && copied == Copy::Done) copied = Copy::WriteFailed;
  if (copied != Copy::Done) ::unlinkat(dirFd, m.name.c_str(), 0);
  else written = size;
  return true;
}

void reportFailedCopy(UnpackResult& result, const std::string& stored, Copy copied) {
  switch (copied) {
    case Copy::Done: break;
    case Copy::CannotCreate:
      skipped(result, stored, "tiedostoa ei voi luoda");
      fail(result, UnpackStatus::CannotWrite);
      break;
    case Copy::TooBig: skipped(result, stored, "liian suuri"); break;
    case Copy::ReadFailed:
      skipped(result, stored, "vioittunut");
      fail(result, UnpackStatus::Damaged);
      break;
    case Copy::WriteFailed:
      skipped(result, stored, "kirjoitus epäonnistui"_cp.c_str());
      fail(result, UnpackStatus::CannotWrite);
      break;
  }
}

// Extracts member `index` into the directory, or reports why it was not;
// `total` counts the bytes extracted so far.
void unpackMember(zip_t* za, zip_uint64_t index, int dirFd, const UnpackLimits& limits, std::size_t& total,
                  UnpackResult& result) {
  Member m;
  m.index = index;
  if (!nameMember(za, m, result)) return;
  const std::size_t cap = std::min(limits.memberBytes, limits.totalBytes - total);
  if (!checkMemberHeaders(za, m, cap, result)) return;
  std::size_t written = 0;
  Copy copied = Copy::Done;
  bool whole = false;
  try {
    whole = unpackWhole(za, m, dirFd, written, copied);
  } catch (const std::bad_alloc&) {
    whole = false;  // no room to hold it whole: the stream needs none
  }
  if (!whole) {
    ZipMemberFile in(zip_fopen_index(za, index, 0));
    if (!in) {
      skipped(result, m.stored, "ei voi lukea");
      fail(result, UnpackStatus::Damaged);
      return;
    }
    copied = writeMember(in.get(), dirFd, m, cap, written);
  }
  if (copied != Copy::Done) {
    reportFailedCopy(result, m.stored, copied);
    return;
  }
  total += written;
  ++result.extracted;
  console::print("  Purkaa: %s\r\n", shownName(m.name).c_str());
}

void reportOutcome(const UnpackResult& result) {
  if (result.status == UnpackStatus::Ok) {
    console::print("PKUNZIP: %d tiedostoa purettu, %d ohitettu\r\n", result.extracted, result.skipped);
  } else {
    console::print("PKUNZIP: purku epäonnistui, %d tiedostoa purettu\r\n"_cp.c_str(), result.extracted);
  }
}

}  // namespace

std::string safeMemberName(const std::string& stored) {
  if (stored.empty() || stored.size() > MaxNameLength) return {};
  if (stored == "." || stored == "..") return {};
  for (char c : stored) {
    auto b = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || c == ':' || b < 0x20 || b == 0x7F) return {};
  }
  return upperAscii(stored);
}

UnpackResult unpackArchive(const std::string& archive, const std::string& directory,
                           const UnpackLimits& limits) {
  UnpackResult result;
  // Output follows the caller's command line on the console: begin a new line.
  console::write("\r\n");
  const ZipArchive za = openArchive(archive, result);
  if (!za) return result;
  const FdHandle dir = openTargetDirectory(directory, result);
  if (!dir) return result;

  console::print("PKUNZIP: puretaan %s\r\n", shownPath(archive).c_str());
  const std::size_t count = membersToUnpack(za.get(), limits, result);
  std::size_t total = 0;
  for (std::size_t i = 0; i < count; ++i)
    unpackMember(za.get(), static_cast<zip_uint64_t>(i), dir.get(), limits, total, result);
  reportOutcome(result);
  return result;
}

}  // namespace kvl
