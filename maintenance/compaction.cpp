#include "compaction.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/bbs_id.h"
#include "common/bbs_info.h"
#include "common/board_recovery.h"
#include "common/message_entry.h"
#include "common/message_text.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/dir_search.h"
#include "platform/file_io.h"
#include "platform/file_lock.h"
#include "platform/paths.h"
#include "platform/text_reader.h"

namespace kvl {

using namespace kvl::literals;

namespace {

// Lines are copied whole; the block reader takes this many characters in
// one read, far beyond any line a real block can hold.
constexpr std::size_t WholeLine = std::size_t(1) << 30;
constexpr int DotEvery = 15;

// Creates `path` as a new file with the permissions of `replaces`, the file
// it is to replace. A stale file of an earlier run is removed first, so that
// a link left in its place cannot lead the write elsewhere.
std::FILE* createNew(const std::string& path, const std::string& replaces) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return nullptr;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (fd < 0) return nullptr;
  struct stat old{};
  if (::stat(replaces.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
  std::FILE* f = ::fdopen(fd, "wb");
  if (!f) {
    ::close(fd);
    ::unlink(path.c_str());
    return nullptr;
  }
  std::setvbuf(f, nullptr, _IOFBF, 1 << 16);
  return f;
}

// The new files of one board; both are removed unless kept().
class NewFiles {
 public:
  explicit NewFiles(std::string bbsId) : bbsId_(std::move(bbsId)) {}
  ~NewFiles() {
    closeAll();
    // The index goes first: a .INX without a .MSX beside it means a run
    // that stopped between its two renames (see finishInterruptedChanges).
    if (!kept_) {
      if (indexCreated_) ::unlink(indexPath_.c_str());
      if (textCreated_) ::unlink(textPath_.c_str());
    }
  }
  NewFiles(const NewFiles&) = delete;
  NewFiles& operator=(const NewFiles&) = delete;

  bool createText() {
    text_ = createNew(textPath_, dataFilePath(bbsId_, ".MSG"));
    textCreated_ = text_ != nullptr;
    return textCreated_;
  }
  bool createIndex() {
    index_ = createNew(indexPath_, dataFilePath(bbsId_, ".IND"));
    indexCreated_ = index_ != nullptr;
    return indexCreated_;
  }
  std::FILE* text() const { return text_; }
  std::FILE* index() const { return index_; }
  // False when a write or a close failed. With `toDisk` the data is also
  // sent on its way to the disk now, so that the renames that follow take
  // no time of their own and the two happen as nearly together as they can.
  bool closeAll(bool toDisk = false) {
    bool ok = true;
    for (std::FILE** f : {&index_, &text_}) {
      if (!*f) continue;
      ok = std::fflush(*f) == 0 && ok;
      if (ok && toDisk) ::sync_file_range(::fileno(*f), 0, 0, SYNC_FILE_RANGE_WRITE);
      ok = std::fclose(*f) == 0 && ok;
      *f = nullptr;
    }
    return ok;
  }
  void keep() { kept_ = true; }

 private:
  std::string bbsId_;
  std::string textPath_ = dataFilePath(bbsId_, ".MSX");
  std::string indexPath_ = dataFilePath(bbsId_, ".INX");
  std::FILE* text_ = nullptr;
  std::FILE* index_ = nullptr;
  bool textCreated_ = false, indexCreated_ = false, kept_ = false;
};

// The block as stored after a compaction: its header and body lines, each
// with a line end, gathered in `bytes` to be written in one piece.
void storedBlock(const TextBlock& block, std::string& bytes) {
  bytes.clear();
  bytes += block.line1;
  bytes += "\r\n";
  bytes += block.line2;
  bytes += "\r\n";
  for (const auto& line : block.body) {
    bytes += line;
    bytes += "\r\n";
  }
}

void cannotOpen(const std::string& id, const char* extension) {
  console::print("Virhe! Ei avaa: %s%s", id.c_str(), extension);
}

// A name from the directory shown without control bytes, which a terminal
// would act on.
std::string printable(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return out;
}

}  // namespace

int compactBbs(std::string_view bbsId) {
  const std::string id = upperAscii(std::string(bbsId));
  // Only a name that stays a file name inside DATA/.
  if (!isValidBbsId(id)) return CompactCannotOpen;
  // A board another program has open is left for the next run.
  FileLock lock;
  if (!lock.tryAcquire(boardLockPath(id)) && lock.busy()) {
    console::print("\r\n %s on toisen ohjelman käytössä, ohitetaan"_cp.c_str(), id.c_str());
    return CompactCannotOpen;
  }
  std::string bbsName;
  if (!readInfoForMaintenance(id, bbsName)) {
    console::print("\r\nVirhe! Ei avaa: %s.INF", id.c_str());
    return CompactCannotOpen;
  }
  console::print("\r\n %s ", printable(bbsName).c_str());
  if (!finishInterruptedChanges(id)) {
    console::write("Vakava virhe, päivitys keskeytynyt\r\n"_cp);
    return CompactFailed;
  }

  IndexReader oldIndex;
  if (!oldIndex.open(dataFilePath(id, ".IND"))) {
    cannotOpen(id, ".IND");
    return CompactCannotOpen;
  }
  TextReader oldText;
  if (!oldText.open(dataFilePath(id, ".MSG"))) {
    cannotOpen(id, ".MSG");
    return CompactCannotOpen;
  }
  NewFiles out(id);
  ::unlink(dataFilePath(id, ".INX").c_str());
  if (!out.createText()) {
    cannotOpen(id, ".MSX");
    return CompactCannotOpen;
  }
  if (!out.createIndex()) {
    cannotOpen(id, ".INX");
    return CompactCannotOpen;
  }

  const auto fail = [&]() {
    console::write("Vakava virhe, päivitys keskeytynyt\r\n"_cp);
    return CompactFailed;
  };

  // A trailing partial record cannot be read whole and ends the index.
  MessageEntry entry;
  TextBlock block;
  std::string bytes;
  long newOffset = 0;
  long copied = 0;
  while (oldIndex.next(entry)) {
    if (newOffset > INT32_MAX) return fail();
    const std::int32_t offset = entry.msgOffset;
    entry.msgOffset = static_cast<std::int32_t>(newOffset);
    bool copy = false;
    if (entry.lineCount > 0) {
      // A read error ends a read as the end of the file would; either way
      // the block is not there whole.
      if (!readTextBlock(oldText, offset, entry.lineCount, WholeLine, block) || oldText.ioError()) return fail();
      copy = true;
    } else {
      // A message without body lines keeps its two header lines too: the
      // reader shows its number, time and area from them. Where they are
      // not there to read, the record stays without text.
      const bool read = readTextBlock(oldText, offset, 0, WholeLine, block);
      if (oldText.ioError()) return fail();
      copy = read && (!oldText.eof() || !block.line2.empty());
    }
    if (copy) {
      storedBlock(block, bytes);
      if (std::fwrite(bytes.data(), 1, bytes.size(), out.text()) != bytes.size()) return fail();
      newOffset += static_cast<long>(bytes.size());
    }
    unsigned char record[IndexRecordSize];
    encodeIndexRecord(entry, record);
    if (std::fwrite(record, 1, IndexRecordSize, out.index()) != IndexRecordSize) return fail();
    if (++copied % DotEvery == 0) console::write(".");
  }
  // The index must have ended, not failed: a short copy would lose messages.
  if (oldIndex.readError()) return fail();
  // The old files stay open until both renames are done: the space of a
  // replaced file is then freed at its close, not inside the rename.
  if (!out.closeAll(true)) return fail();

  // Each new file takes the old one's place by a rename, so a name never
  // stands without a file.
  if (std::rename(dataFilePath(id, ".MSX").c_str(), dataFilePath(id, ".MSG").c_str()) != 0) return fail();
  out.keep();
  if (std::rename(dataFilePath(id, ".INX").c_str(), dataFilePath(id, ".IND").c_str()) != 0) {
    // The new text file is in place already; its index stays beside it.
    return fail();
  }
  return CompactOk;
}

void compactMessageBase() {
  console::write("\r\n * K U V E L O * \r\nViestitiedostojen ylläpito käynnissä, odota... \r\n"_cp);
  for (const std::string& name : findFiles(DataDir, "*.BBS")) {
    std::string id = name.substr(0, name.size() - 4);
    if (!isValidBbsId(id)) {
      console::print("\r\nOhitetaan %s: nimi ei kelpaa BBS-tunnukseksi"_cp.c_str(), printable(name).c_str());
      continue;
    }
    compactBbs(id);
  }
}

}  // namespace kvl
