#include "compaction.h"

#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/area_file.h"
#include "common/bbs_id.h"
#include "common/bbs_info.h"
#include "common/board_recovery.h"
#include "common/message_entry.h"
#include "common/message_text.h"
#include "platform/stop_request.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/file_lock.h"
#include "platform/mapped_file.h"
#include "platform/paths.h"
#include "platform/text_reader.h"

namespace kvl {

using namespace kvl::literals;

namespace {

// Lines are copied whole; the block reader takes this many characters in
// one read, far beyond any line a real block can hold.
constexpr std::size_t WholeLine = std::size_t(1) << 30;
constexpr int DotEvery = 15;
constexpr Cp437Text SeriousError = "Vakava virhe, päivitys keskeytynyt\r\n"_cp;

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

// Takes the board for this run and shows its name: CompactResult::Ok, or the
// result of a board that is left alone.
CompactResult takeBoard(const std::string& id, FileLock& lock) {
  // Only a name that stays a file name inside DATA/.
  if (!isValidBbsId(id)) return CompactResult::CannotOpen;
  // A board another program has open is left for the next run.
  if (!lock.tryAcquire(boardLockPath(id)) && lock.busy()) {
    console::print("\r\n %s on toisen ohjelman käytössä, ohitetaan"_cp.c_str(), id.c_str());
    return CompactResult::CannotOpen;
  }
  std::string bbsName;
  if (!readInfoForMaintenance(id, bbsName)) {
    console::print("\r\nVirhe! Ei avaa: %s.INF", id.c_str());
    return CompactResult::CannotOpen;
  }
  console::print("\r\n %s ", printableText(bbsName).c_str());
  if (!finishInterruptedChanges(id)) {
    console::write(SeriousError);
    return CompactResult::Failed;
  }
  return CompactResult::Ok;
}

// Opens the old pair and creates the new one; false after telling which
// file could not be opened.
bool openFiles(const std::string& id, IndexReader& oldIndex, TextReader& oldText, CompactionFiles& out) {
  if (!openBoardIndex(oldIndex, id)) {
    cannotOpen(id, ".IND");
    return false;
  }
  if (!openBoardText(oldText, id)) {
    cannotOpen(id, ".MSG");
    return false;
  }
  if (!out.createText()) {
    cannotOpen(id, ".MSX");
    return false;
  }
  if (!out.createIndex()) {
    cannotOpen(id, ".INX");
    return false;
  }
  return true;
}

// Reads the block a record refers to; false on a failure that stops the
// run. `copy` tells whether there is a block to store.
bool readBlock(TextReader& oldText, std::int32_t offset, int lineCount, TextBlock& block, bool& copy) {
  if (lineCount > 0) {
    // A read error ends a read as the end of the file would; either way
    // the block is not there whole.
    copy = true;
    return readTextBlock(oldText, offset, lineCount, WholeLine, block) && !oldText.ioError();
  }
  // A message without body lines keeps its two header lines too: the
  // reader shows its number, time and area from them. Where they are not
  // there to read, the record stays without text.
  const bool read = readTextBlock(oldText, offset, 0, WholeLine, block);
  if (oldText.ioError()) return false;
  copy = read && (!oldText.eof() || !block.line2.empty());
  return true;
}

// Where a block's `lines` lines end in the mapped text when each of them
// ends in CR LF and no end-of-file mark comes before: the stored bytes are
// then exactly the lines with their line ends, to be copied as they are.
// 0 when the block is not so (or not there whole): it is read line by line.
std::size_t plainBlockEnd(std::string_view text, long offset, int lines) {
  if (offset < 0 || static_cast<std::size_t>(offset) >= text.size()) return 0;
  const char* const begin = text.data() + offset;
  const char* const end = text.data() + text.size();
  const char* at = begin;
  for (int k = 0; k < lines; ++k) {
    const void* lf = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
    if (!lf) return 0;
    const char* const lineEnd = static_cast<const char*>(lf);
    if (lineEnd == at || lineEnd[-1] != '\r') return 0;
    at = lineEnd + 1;
  }
  if (std::memchr(begin, '\x1a', static_cast<std::size_t>(at - begin))) return 0;
  return static_cast<std::size_t>(at - text.data());
}

// The new files' bytes, gathered and written in large pieces.
class PieceWriter {
 public:
  explicit PieceWriter(std::FILE* file) : file_(file) { bytes_.reserve(PieceSize * 2); }
  bool append(std::string_view bytes) {
    bytes_.append(bytes);
    return bytes_.size() < PieceSize || flush();
  }
  bool flush() {
    const bool ok = std::fwrite(bytes_.data(), 1, bytes_.size(), file_) == bytes_.size();
    bytes_.clear();
    return ok;
  }

 private:
  static constexpr std::size_t PieceSize = std::size_t(1) << 22;
  std::FILE* file_;
  std::string bytes_;
};

// Copies every record and the block it refers to into the new files, the
// text offset set to where the block now stands. A block stored as plain
// CR LF lines is copied as one piece of the mapped text; any other is read
// line by line and written with CR LF line ends. False on any failure.
bool copyRecords(const MappedFile& oldIndex, const MappedFile& mappedText, TextReader& oldText,
                 CompactionFiles& out) {
  // A trailing partial record is dropped.
  const std::string_view records = oldIndex.bytes();
  const std::string_view text = mappedText.bytes();
  PieceWriter newText(out.text()), newIndex(out.index());
  TextBlock block;
  std::string bytes;
  long newOffset = 0;
  long copied = 0;
  for (std::size_t at = 0; at + IndexRecordSize <= records.size(); at += IndexRecordSize) {
    if (newOffset > INT32_MAX) return false;
    MessageEntry entry = decodeIndexRecord(reinterpret_cast<const unsigned char*>(records.data() + at));
    const std::int32_t offset = entry.msgOffset;
    entry.msgOffset = static_cast<std::int32_t>(newOffset);
    const int lines = 2 + std::max<int>(entry.lineCount, 0);
    if (const std::size_t end = plainBlockEnd(text, offset, lines)) {
      const std::string_view piece = text.substr(static_cast<std::size_t>(offset), end - static_cast<std::size_t>(offset));
      if (!newText.append(piece)) return false;
      newOffset += static_cast<long>(piece.size());
    } else {
      bool copy = false;
      if (!readBlock(oldText, offset, entry.lineCount, block, copy)) return false;
      if (copy) {
        storedBlock(block, bytes);
        if (!newText.append(bytes)) return false;
        newOffset += static_cast<long>(bytes.size());
      }
    }
    unsigned char record[IndexRecordSize];
    encodeIndexRecord(entry, record);
    // Only the offset changes: the record's other bytes go as they were.
    std::memcpy(record, records.data() + at, IndexMsgOffsetAt);
    if (!newIndex.append(std::string_view(reinterpret_cast<const char*>(record), IndexRecordSize))) return false;
    if (++copied % DotEvery == 0) console::write(".");
  }
  return newText.flush() && newIndex.flush();
}

}  // namespace

CompactResult compactBbs(std::string_view bbsId) {
  const std::string id = upperAscii(std::string(bbsId));
  FileLock lock;
  if (const CompactResult taken = takeBoard(id, lock); taken != CompactResult::Ok) return taken;

  IndexReader opened;
  TextReader oldText;
  CompactionFiles out(id);
  if (!openFiles(id, opened, oldText, out)) return CompactResult::CannotOpen;
  // The index in one piece, and the text for the plain blocks; the reader
  // above for the rest. An index that opens but cannot be read (a
  // directory in its place) fails as a read would.
  MappedFile oldIndex, mappedText;
  const bool indexRead = oldIndex.open(boardFilePath(id, BoardFile::Index), true, true);
  mappedText.open(boardFilePath(id, BoardFile::Text), false, true);
  // The old files stay open until both renames are done: the space of a
  // replaced file is then freed at its close, not inside the rename.
  if (!indexRead || !copyRecords(oldIndex, mappedText, oldText, out) || !out.closeAll(true) || !out.commit()) {
    console::write(SeriousError);
    return CompactResult::Failed;
  }
  return CompactResult::Ok;
}

void compactMessageBase() {
  console::write("\r\n * K U V E L O * \r\nViestitiedostojen ylläpito käynnissä, odota... \r\n"_cp);
  for (const std::string& name : findAreaFiles()) {
    std::string id = areaFileBbsId(name);
    if (!isValidBbsId(id)) {
      console::print("\r\nOhitetaan %s: nimi ei kelpaa BBS-tunnukseksi"_cp.c_str(), printableText(name).c_str());
      continue;
    }
    compactBbs(id);
    // A stop waits for the board in hand.
    if (stopRequested()) return;
  }
}

}  // namespace kvl
