// A board of 1305 messages, the most a board held before the bound was a
// million: read, written back and compacted, it comes out byte for byte as
// the programs of that time wrote it (old_board/: their files, from the
// same board and the same keys).
#include <gtest/gtest.h>

#include "maintenance/compaction.h"
#include "platform/file_io.h"
#include "reader/reading_loop.h"
#include "reader_fixture.h"
#include "tests/support/large_board.h"

namespace kvl::test {
namespace {

class OldBoardTest : public ReaderTest {};

std::string golden(const std::string& name) {
  std::string bytes;
  EXPECT_TRUE(readWholeFile(std::string(KVL_OLD_BOARD_DIR) + "/" + name, bytes)) << name;
  return bytes;
}

TEST_F(OldBoardTest, BoardOf1305IsWrittenBackAndCompactedAsBefore) {
  LargeBoard b;
  b.id = board.id;
  b.messages = 1305;
  b.areas = 10;
  b.personalEvery = 7;
  b.bodyLines = 1;
  ASSERT_TRUE(writeLargeBoard(dir, b));
  // Reading, marks, deletions, the jumps and finding keys, then the
  // update dialog's second choice: every read message goes.
  for (KeyCode k : {Key::Right, Key::Right, Key::Right, Key::Right, Key::Right, Key::F7, Key::Del, Key::Right,
                    Key::Del, Key::Plus, Key::F8, Key::Del, Key::Tab, KeyCode('s'), Key::Minus, Key::CtrlRight,
                    Key::Del, Key::F7, Key::Esc, Key::Down, Key::Enter})
    terminal.pushKey(k);
  ASSERT_EQ(readingLoop(*session), ReadingLoopResult::Ended);
  EXPECT_EQ(terminal.keysLeft(), 0u);
  const std::string id = dir + "DATA/" + board.id;
  std::string bytes;
  ASSERT_TRUE(readWholeFile(id + ".IND", bytes));
  EXPECT_TRUE(bytes == golden("read.IND")) << "the written-back index differs";
  ASSERT_TRUE(readWholeFile(id + ".BBS", bytes));
  EXPECT_EQ(bytes, golden("read.BBS"));

  ASSERT_EQ(compactBbs(board.id), CompactResult::Ok);
  ASSERT_TRUE(readWholeFile(id + ".IND", bytes));
  EXPECT_TRUE(bytes == golden("clean.IND")) << "the compacted index differs";
  ASSERT_TRUE(readWholeFile(id + ".MSG", bytes));
  EXPECT_TRUE(bytes == golden("clean.MSG")) << "the compacted text differs";
}

}  // namespace
}  // namespace kvl::test
