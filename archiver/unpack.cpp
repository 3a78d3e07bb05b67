#include "archiver/unpack.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <memory>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/paths.h"

namespace kvl {

using namespace kvl::literals;

namespace {

constexpr std::size_t MaxNameLength = 255;

// A stored name as it may be shown: no control bytes reach the terminal.
std::string printable(const std::string& name) {
  std::string out;
  for (char c : name.substr(0, 79)) {
    auto b = static_cast<unsigned char>(c);
    out += (b < 0x20 || b == 0x7F) ? '?' : c;
  }
  return out;
}

void skipped(UnpackResult& result, const std::string& name, const char* why) {
  ++result.skipped;
  console::print("  Ohitettu: %s (%s)\r\n", printable(name).c_str(), why);
}

// Worse failures win: a write failure over damaged data over success.
void fail(UnpackResult& result, UnpackStatus status) {
  auto rank = [](UnpackStatus s) {
    return s == UnpackStatus::CannotWrite ? 2 : s == UnpackStatus::Damaged ? 1 : 0;
  };
  if (rank(status) > rank(result.status)) result.status = status;
}

struct ArchiveCloser {
  void operator()(zip_t* za) const { zip_discard(za); }
};
struct FileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

class DirFd {
 public:
  explicit DirFd(int fd) : fd_(fd) {}
  ~DirFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  DirFd(const DirFd&) = delete;
  DirFd& operator=(const DirFd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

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

bool writeAll(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

// Creates `name` afresh in the directory: whatever stood there (a link, a
// pipe, a hard link to a file elsewhere) is removed, never written through.
int createMemberFile(int dirFd, const std::string& name) {
  if (::unlinkat(dirFd, name.c_str(), 0) != 0 && errno != ENOENT) return -1;
  return ::openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
}

enum class Copy { Done, TooBig, ReadFailed, WriteFailed };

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
    if (!writeAll(fd, buf, got)) return Copy::WriteFailed;
    written += got;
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

  int fd = ::open(archive.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR)
      console::print("PKUNZIP: arkistoa %s ei löydy\r\n"_cp.c_str(), printable(archive).c_str());
    else
      console::print("PKUNZIP: arkistoa %s ei voi avata\r\n", printable(archive).c_str());
    result.status = UnpackStatus::Missing;
    return result;
  }
  struct stat st{};
  // libzip would take a zero-length file for an empty archive.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 22) {
    ::close(fd);
    console::print("PKUNZIP: %s ei ole ZIP-arkisto\r\n", printable(archive).c_str());
    result.status = UnpackStatus::Damaged;
    return result;
  }
  int error = 0;
  std::unique_ptr<zip_t, ArchiveCloser> za(zip_fdopen(fd, ZIP_RDONLY, &error));
  if (!za) {
    ::close(fd);
    console::print("PKUNZIP: %s ei ole ZIP-arkisto\r\n", printable(archive).c_str());
    result.status = UnpackStatus::Damaged;
    return result;
  }
  DirFd dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) {
    console::print("PKUNZIP: hakemistoon %s ei voi purkaa\r\n", printable(directory).c_str());
    result.status = UnpackStatus::CannotWrite;
    return result;
  }

  console::print("PKUNZIP: puretaan %s\r\n", printable(archive).c_str());
  zip_int64_t entries = zip_get_num_entries(za.get(), 0);
  auto count = static_cast<std::size_t>(std::max<zip_int64_t>(entries, 0));
  if (count > limits.members) {
    console::print("PKUNZIP: arkistossa on yli %zu tiedostoa, loput ohitetaan\r\n", limits.members);
    result.skipped += static_cast<int>(count - limits.members);
    count = limits.members;
  }
  std::size_t total = 0;
  for (std::size_t i = 0; i < count; ++i) {
    auto idx = static_cast<zip_uint64_t>(i);
    const char* raw = zip_get_name(za.get(), idx, ZIP_FL_ENC_RAW);
    if (!raw) {
      skipped(result, "?", "nimeä ei voi lukea"_cp.c_str());
      fail(result, UnpackStatus::Damaged);
      continue;
    }
    std::string stored = raw;
    Kind kind = memberKind(za.get(), idx, stored);
    if (kind == Kind::Directory) continue;
    if (kind == Kind::Link) {
      skipped(result, stored, "linkki");
      continue;
    }
    if (kind == Kind::Other) {
      skipped(result, stored, "ei tavallinen tiedosto");
      continue;
    }
    std::string name = safeMemberName(stored);
    if (name.empty()) {
      skipped(result, stored, "nimessä on polku"_cp.c_str());
      continue;
    }
    std::size_t cap = std::min(limits.memberBytes, limits.totalBytes - total);
    zip_stat_t zs;
    zip_stat_init(&zs);
    if (zip_stat_index(za.get(), idx, 0, &zs) != 0) {
      skipped(result, stored, "tietoja ei voi lukea");
      fail(result, UnpackStatus::Damaged);
      continue;
    }
    if ((zs.valid & ZIP_STAT_SIZE) && zs.size > cap) {
      skipped(result, stored, "liian suuri");
      continue;
    }
    if ((zs.valid & ZIP_STAT_ENCRYPTION_METHOD) && zs.encryption_method != ZIP_EM_NONE) {
      skipped(result, stored, "salattu");
      fail(result, UnpackStatus::Damaged);
      continue;
    }
    std::unique_ptr<zip_file_t, FileCloser> in(zip_fopen_index(za.get(), idx, 0));
    if (!in) {
      skipped(result, stored, "ei voi lukea");
      fail(result, UnpackStatus::Damaged);
      continue;
    }
    int out = createMemberFile(dir.get(), name);
    if (out < 0) {
      skipped(result, stored, "tiedostoa ei voi luoda");
      fail(result, UnpackStatus::CannotWrite);
      continue;
    }
    std::size_t written = 0;
    Copy copied = copyMember(in.get(), out, cap, written);
    bool closed = ::close(out) == 0;
    if (copied == Copy::Done && !closed) copied = Copy::WriteFailed;
    // libzip does not hold the data to the size in the headers; a member
    // that inflates to another size is damaged or forged.
    if (copied == Copy::Done && (zs.valid & ZIP_STAT_SIZE) && written != zs.size) copied = Copy::ReadFailed;
    if (copied != Copy::Done) {
      ::unlinkat(dir.get(), name.c_str(), 0);
      if (copied == Copy::TooBig) {
        skipped(result, stored, "liian suuri");
      } else if (copied == Copy::ReadFailed) {
        skipped(result, stored, "vioittunut");
        fail(result, UnpackStatus::Damaged);
      } else {
        skipped(result, stored, "kirjoitus epäonnistui"_cp.c_str());
        fail(result, UnpackStatus::CannotWrite);
      }
      continue;
    }
    total += written;
    ++result.extracted;
    console::print("  Purkaa: %s\r\n", name.c_str());
  }
  if (result.status == UnpackStatus::Ok) {
    console::print("PKUNZIP: %d tiedostoa purettu, %d ohitettu\r\n", result.extracted, result.skipped);
  } else {
    console::print("PKUNZIP: purku epäonnistui, %d tiedostoa purettu\r\n"_cp.c_str(), result.extracted);
  }
  return result;
}

}  // namespace kvl
