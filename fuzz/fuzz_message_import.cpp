// Message import: MESSAGES.DAT, 000.NDX, 001.NDX, PERSONAL.NDX and
// HEADERS.DAT from the input (parts split at "\n--\n"), with a fixed control file, onto a stored
// board of eight messages. A finished import keeps every stored message,
// leaves a consistent base whose every text block reads back whole; any
// other result leaves the index as it was.
#include <sys/stat.h>

#include <set>

#include "common/bbs_id.h"
#include "common/message_text.h"
#include "fuzz/board_fixture.h"
#include "fuzz/fuzz_support.h"
#include "importer/import.h"
#include "platform/file_io.h"
#include "platform/text_reader.h"

using namespace kvl;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string parts[5];
  fuzz::splitParts(data, size, parts, 5);
  fuzz::Installation installation(fuzz::scratchDir() + "install");
  ::mkdir("TMP", 0755);
  fuzz::writeScratch("install/TMP/CONTROL.DAT", fuzz::controlFile(5));
  fuzz::writeScratch("install/TMP/MESSAGES.DAT", parts[0]);
  fuzz::writeScratch("install/TMP/000.NDX", parts[1]);
  fuzz::writeScratch("install/TMP/001.NDX", parts[2]);
  fuzz::writeScratch("install/TMP/PERSONAL.NDX", parts[3]);
  fuzz::writeScratch("install/TMP/HEADERS.DAT", parts[4]);
  const test::Board board = fuzz::writeStoredBoard(2);
  const std::vector<MessageEntry>& stored = board.entries;
  const std::string oldIndex = encodeIndex(stored);
  const std::set<std::int32_t> storedTexts(board.textOffsets.begin(), board.textOffsets.end());

  ImportResult result = importPacket("TMP", "FUZZ.QWK");
  std::string index;
  KVL_FUZZ_CHECK(readWholeFile(boardFilePath(fuzz::BoardId, BoardFile::Index), index));
  // A packet with messages it could not store is imported all the same.
  if (result != ImportResult::Ok && result != ImportResult::KeptPacket) {
    KVL_FUZZ_CHECK(result == ImportResult::TableFull || result == ImportResult::CannotOpen);
    KVL_FUZZ_CHECK(index == oldIndex);
    return 0;
  }
  fuzz::checkBaseConsistent();
  const long count = static_cast<long>(index.size() / IndexRecordSize);
  KVL_FUZZ_CHECK(count >= static_cast<long>(stored.size()));
  TextReader text;
  KVL_FUZZ_CHECK(text.open(boardFilePath(fuzz::BoardId, BoardFile::Text)));
  const long textSize = fileSize(boardFilePath(fuzz::BoardId, BoardFile::Text));
  int carried = 0;
  for (long i = 0; i < count; ++i) {
    MessageEntry e = decodeIndexRecord(reinterpret_cast<const unsigned char*>(index.data()) + i * IndexRecordSize);
    KVL_FUZZ_CHECK(e.lineCount >= 0);
    KVL_FUZZ_CHECK(e.msgOffset >= 0 && e.msgOffset < textSize);
    TextBlock block;
    KVL_FUZZ_CHECK(readTextBlock(text, e.msgOffset, e.lineCount, static_cast<std::size_t>(-1), block));
    // A stored one keeps the text it had; a new text is appended after them.
    if (storedTexts.count(e.msgOffset) && e.lineCount == 0 && fieldText(e.from) == test::padded("Lahettaja", 25))
      ++carried;
  }
  KVL_FUZZ_CHECK(carried >= static_cast<int>(stored.size()));
  return 0;
}
