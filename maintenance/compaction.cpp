#include "compaction.h"

#include <cstdint>
#include <cstdio>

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

// Copies every record and the block it refers to into the new files, the
// text offset set to where the block now stands. False on any failure.
bool copyRecords(IndexReader& oldIndex, TextReader& oldText, CompactionFiles& out) {
  // A trailing partial record cannot be read whole and ends the index.
  MessageEntry entry;
  TextBlock block;
  std::string bytes;
  long newOffset = 0;
  long copied = 0;
  while (oldIndex.next(entry)) {
    if (newOffset > INT32_MAX) return false;
    const std::int32_t offset = entry.msgOffset;
    entry.msgOffset = static_cast<std::int32_t>(newOffset);
    bool copy = false;
    if (!readBlock(oldText, offset, entry.lineCount, block, copy)) return false;
    if (copy) {
      storedBlock(block, bytes);
      if (std::fwrite(bytes.data(), 1, bytes.size(), out.text()) != bytes.size()) return false;
      newOffset += static_cast<long>(bytes.size());
    }
    unsigned char record[IndexRecordSize];
    encodeIndexRecord(entry, record);
    if (std::fwrite(record, 1, IndexRecordSize, out.index()) != IndexRecordSize) return false;
    if (++copied % DotEvery == 0) console::write(".");
  }
  // The index must have ended, not failed: a short copy would lose messages.
  return !oldIndex.readError();
}

}  // namespace

CompactResult compactBbs(std::string_view bbsId) {
  const std::string id = upperAscii(std::string(bbsId));
  FileLock lock;
  if (const CompactResult taken = takeBoard(id, lock); taken != CompactResult::Ok) return taken;

  IndexReader oldIndex;
  TextReader oldText;
  CompactionFiles out(id);
  if (!openFiles(id, oldIndex, oldText, out)) return CompactResult::CannotOpen;
  // The old files stay open until both renames are done: the space of a
  // replaced file is then freed at its close, not inside the rename.
  if (!copyRecords(oldIndex, oldText, out) || !out.closeAll(true) || !out.commit()) {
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
