/*
 * Runs compactBbs on message bases written for each test and checks the files it leaves, its
 * result and its console output. A run copies the blocks the index names into a new text file,
 * .MSX, with a new index, .INX, and renames them over .MSG and .IND, the text first. Good bases
 * are compared with text built from the same board, bad ones must keep their old files, and some
 * tests start from what an interrupted run leaves. compactBbs gets only an identifier, so the
 * fixture makes the installation the current directory first.
 */
#include "platform/console.h"
#include "maintenance/compaction.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "common/message_entry.h"
#include "common/message_text.h"
#include "platform/file_io.h"
#include "platform/text_reader.h"
#include "tests/maintenance/board_fixture.h"
#include "tests/support/temp_install.h"

namespace kvl {
namespace {


// The program's own words keep the code page 437 byte \x84 in the captured output. In a board's
// name the same byte comes out as '?', as TrailingPartialRecordIsDropped expects.
const std::string kVakava = "Vakava virhe, p\x84ivitys keskeytynyt\r\n";

// Runs compactions in a fresh installation directory made current.
class CompactionTest : public ::testing::Test {
 protected:
  // The ASSERT ends the test here if the directory could not be made current; compactions would
  // otherwise look for DATA/ somewhere else.
  void SetUp() override {
    installDir_.emplace("kvl-clean");
    ASSERT_TRUE(installDir_->entered());
    dir_ = installDir_->dir();
  }
  void TearDown() override {
    EXPECT_TRUE(installDir_->leave());
    installDir_.reset();
  }

  // dir_ ends in a slash, so names are joined to it without one.
  std::string data(const std::string& name) const { return dir_ + "DATA/" + name; }
  std::string read(const std::string& name) const { return test::readFile(data(name)); }

  // Compacts and keeps what it wrote to the console.
  CompactResult compact(const std::string& id) {
    ::testing::internal::CaptureStdout();
    CompactResult result = compactBbs(id);
    // The console text must be flushed while stdout is still captured, or what is left in the
    // buffer would be missing from output_.
    console::flush();
    output_ = ::testing::internal::GetCapturedStdout();
    return result;
  }

  // Holds after success, when both new files have been renamed away, and after failure, when they
  // must have been removed.
  void expectNoNewFiles(const std::string& id) {
    EXPECT_FALSE(fileExists(data(id + ".MSX")));
    EXPECT_FALSE(fileExists(data(id + ".INX")));
  }

  // Optional so that SetUp can make the directory and TearDown can destroy it after checking that
  // leave() worked.
  std::optional<test::CurrentInstallDir> installDir_;
  std::string dir_;  // installDir_'s
  std::string output_;
};

std::vector<MessageEntry> indexEntries(const std::string& bytes) {
  return decodeIndex(bytes);
}

// lineCount counts body lines only; the two header lines are read besides. A failed read is
// recorded and the block returned as it stands, so the caller's comparisons still run.
TextBlock readBlock(const std::string& path, long offset, int lineCount, std::size_t maxLine = 255) {
  TextReader in(path);
  TextBlock block;
  EXPECT_TRUE(readTextBlock(in, offset, lineCount, maxLine, block)) << path << " at " << offset;
  return block;
}

void expectSameBlock(const TextBlock& a, const TextBlock& b, const std::string& what) {
  EXPECT_EQ(a.line1, b.line1) << what;
  EXPECT_EQ(a.line2, b.line2) << what;
  EXPECT_EQ(a.body, b.body) << what;
}

TEST_F(CompactionTest, TenOfFiftyDeletedLeavesFortyBlocksInIndexOrder) {
  test::Board board = test::compactionBoard(50);
  // Forty survivors in an order unlike the file's, as a subject sort leaves them.
  std::vector<int> kept;
  // 7 and 50 share no factor, so every message is visited once: 0, 7, 14, 21 and so on. Those with
  // i % 5 == 2 (7, 42 ...) are left out, ten in all, and the order begins 0, 14, 21, 28, 35, 49,
  // 6.
  for (int k = 0; k < 50; ++k) {
    int i = (k * 7) % 50;
    if (i % 5 != 2) kept.push_back(i);
  }
  ASSERT_EQ(kept.size(), 40u);
  test::writeBoard(dir_, "TEST", "Testi-BBS", board, kept);
  // Bytes after a field's NUL carry no meaning but must survive unchanged.
  std::string oldIndex = read("TEST.IND");
  // Bytes 12 and 13 of record 3. Both lie in the first 87 bytes, which are compared below, so an
  // index decoded to strings and encoded again would show up as a lost 'Q'.
  oldIndex[3 * IndexRecordSize + 2 + 10] = '\0';
  oldIndex[3 * IndexRecordSize + 2 + 11] = 'Q';
  test::writeFile(data("TEST.IND"), oldIndex);
  const std::string oldText = read("TEST.MSG");
  // The old offsets are only good for the old text, which the run replaces; this copy lets the old
  // blocks still be read afterwards.
  test::writeFile(dir_ + "old.MSG", oldText);

  ASSERT_EQ(compact("TEST"), CompactResult::Ok);

  EXPECT_EQ(read("TEST.MSG"), test::compactedText(board, kept));
  const std::string newIndex = read("TEST.IND");
  ASSERT_EQ(newIndex.size(), 40 * IndexRecordSize);
  long expectedOffset = 0;
  for (std::size_t r = 0; r < 40; ++r) {
    const std::size_t at = r * IndexRecordSize;
    // Bytes 87 to 90 hold the text offset, the one field that may change. The line count follows
    // in bytes 91 and 92.
    EXPECT_EQ(newIndex.substr(at, 87), oldIndex.substr(at, 87)) << "record " << r;
    EXPECT_EQ(newIndex.substr(at + 91, 2), oldIndex.substr(at + 91, 2)) << "record " << r;
    const MessageEntry entry = decodeIndexRecord(reinterpret_cast<const unsigned char*>(newIndex.data()) + at);
    const MessageEntry before = decodeIndexRecord(reinterpret_cast<const unsigned char*>(oldIndex.data()) + at);
    EXPECT_EQ(entry.msgOffset, expectedOffset) << "record " << r;
    const TextBlock m = test::blockOf(board, kept[r]);
    // The reader's block read gives the same message before and after,
    // header lines included, also for a message without body lines.
    const TextBlock now = readBlock(data("TEST.MSG"), entry.msgOffset, entry.lineCount);
    expectSameBlock(now, m, "record " + std::to_string(r));
    expectSameBlock(now, readBlock(dir_ + "old.MSG", before.msgOffset, before.lineCount),
                    "record " + std::to_string(r));
    // The 4 is the two CR LF pairs of the header lines; each body line adds its own 2. Blocks must
    // follow each other with no gap, so this sum is the next record's offset.
    expectedOffset += static_cast<long>(m.line1.size() + m.line2.size() + 4);
    for (const auto& line : m.body) expectedOffset += static_cast<long>(line.size() + 2);
  }
  expectNoNewFiles("TEST");
  EXPECT_EQ(output_, "\r\n Testi-BBS ..");
}

TEST_F(CompactionTest, LargeBaseInScatteredOrderIsCopiedExactly) {
  // Several hundred kilobytes read in an order that jumps back and forth,
  // so blocks start and end everywhere relative to the reading buffer.
  test::Board board = test::compactionBoard(700);
  // Adds 40 to 109 bytes to each line. An empty line gets 40; "Rivi 0 ..." of message 1 has 18
  // bytes, 18 * 3 % 70 = 54, and so gets 94.
  for (auto& m : board.messages)
    for (auto& line : m.body) line += std::string(40 + line.size() * 3 % 70, 'q');
  std::vector<int> kept;
  // 263 and 700 share no factor, so again each message comes up once. The order begins 0, 263, 89:
  // 526 would come third, but 526 % 3 is 1 and it is dropped.
  for (int k = 0; k < 700; ++k) {
    int i = (k * 263) % 700;
    if (i % 3 != 1) kept.push_back(i);
  }
  test::writeBoard(dir_, "SUURI", "Suuri", board, kept);
  ASSERT_GT(read("SUURI.MSG").size(), 200000u);
  ASSERT_EQ(compact("SUURI"), CompactResult::Ok);
  EXPECT_EQ(read("SUURI.MSG"), test::compactedText(board, kept));
  // The second run reads a file already in index order and without dead texts, and must copy it to
  // the same bytes.
  ASSERT_EQ(compact("SUURI"), CompactResult::Ok);
  EXPECT_EQ(read("SUURI.MSG"), test::compactedText(board, kept));
}

TEST_F(CompactionTest, SecondCompactionIsByteIdentical) {
  test::Board board = test::compactionBoard(30);
  // Holds neighbours (3, 4, 5 and 17, 18), jumps back, and message 0, which has no body lines.
  std::vector<int> kept = {29, 3, 4, 5, 0, 17, 18, 11};
  test::writeBoard(dir_, "TEST", "Testi-BBS", board, kept);
  ASSERT_EQ(compact("TEST"), CompactResult::Ok);
  const std::string text = read("TEST.MSG"), index = read("TEST.IND");
  ASSERT_EQ(compact("TEST"), CompactResult::Ok);
  EXPECT_EQ(read("TEST.MSG"), text);
  EXPECT_EQ(read("TEST.IND"), index);
  EXPECT_EQ(read("TEST.MSG"), test::compactedText(board, kept));
}

TEST_F(CompactionTest, LinesAreCopiedWholeWhateverTheirLength) {
  const std::string line300(300, 'x');
  // Longer than a 16-bit length can tell, and far over the 255 bytes that readBlock allows by
  // default.
  const std::string huge(70000, '\xB0');
  // A bare LF ends a line as CR LF does; a lone CR is part of its line.
  const std::string block = "101     17.03.97 21.05\r\n(1:Yleinen) Pitk\x84\r\n" + line300 + "\r\n" + huge +
                            "\r\nkaksi\rosaa\nviimeinen\r\n   \r\n";
  test::writeFile(data("LONG.MSG"), block);
  MessageEntry entry;
  entry.flags = MessageFlag::Present | MessageFlag::FirstInArea;
  entry.area = 1;
  // The four are the 300 x's, the 70000 bytes, "kaksi\rosaa" and "viimeinen". The line of spaces
  // after them is beyond the count, so it is not copied.
  entry.lineCount = 4;
  test::writeFile(data("LONG.IND"), encodeIndex(&entry, 1));
  test::writeFile(data("LONG.INF"), "LONG\r\nPitk\x84t rivit\r\n");

  ASSERT_EQ(compact("LONG"), CompactResult::Ok);
  EXPECT_EQ(read("LONG.MSG"), "101     17.03.97 21.05\r\n(1:Yleinen) Pitk\x84\r\n" + line300 + "\r\n" + huge +
                                  "\r\nkaksi\rosaa\r\nviimeinen\r\n");
  // The limit is raised above 70000 so that the long line is read back whole.
  const TextBlock back = readBlock(data("LONG.MSG"), 0, 4, 100000);
  EXPECT_EQ(back.body, (std::vector<std::string>{line300, huge, "kaksi\rosaa", "viimeinen"}));
}

TEST_F(CompactionTest, RecordWithoutBodyLinesKeepsItsPlaceAndItsHeaderLines) {
  test::Board board = test::compactionBoard(3);  // message 0 has no body lines
  ASSERT_TRUE(board.messages[0].body.empty());
  test::writeBoard(dir_, "TEST", "Testi-BBS", board, {1, 0, 2});
  // A negative count is no count of lines either.
  std::string index = read("TEST.IND");
  // Bytes 91 and 92 of record 2 become 0xFFFF, a line count of -1. The record is message 2, which
  // has two body lines in the text file; with this count only its header lines are kept.
  index[2 * IndexRecordSize + 91] = '\xFF';
  index[2 * IndexRecordSize + 92] = '\xFF';
  test::writeFile(data("TEST.IND"), index);

  ASSERT_EQ(compact("TEST"), CompactResult::Ok);
  const std::string first = test::compactedText(board, {1});
  const std::string header0 = test::blockOf(board, 0).line1 + "\r\n" + test::blockOf(board, 0).line2 + "\r\n";
  const std::string header2 = test::blockOf(board, 2).line1 + "\r\n" + test::blockOf(board, 2).line2 + "\r\n";
  EXPECT_EQ(read("TEST.MSG"), first + header0 + header2);
  const auto entries = indexEntries(read("TEST.IND"));
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].msgOffset, 0);
  // Each offset is the length of what was written before it: message 1's block, then the two
  // header lines of message 0. Without those header lines records 1 and 2 would share an offset,
  // and the reader would show message 2's header for message 0.
  EXPECT_EQ(entries[1].msgOffset, static_cast<std::int32_t>(first.size()));
  EXPECT_EQ(entries[1].lineCount, 0);
  EXPECT_EQ(entries[2].msgOffset, static_cast<std::int32_t>(first.size() + header0.size()));
  EXPECT_EQ(entries[2].lineCount, -1);
  // What the reader shows of the message: its own header, not the next one's.
  const TextBlock shown = readBlock(data("TEST.MSG"), entries[1].msgOffset, 0);
  EXPECT_EQ(shown.line1, test::blockOf(board, 0).line1);
  EXPECT_EQ(shown.line2, test::blockOf(board, 0).line2);
}

TEST_F(CompactionTest, RecordWithoutBodyLinesAndNoTextToReadKeepsNoText) {
  test::Board board = test::compactionBoard(3);
  test::writeBoard(dir_, "TEST", "Testi-BBS", board, {1, 0, 2});
  // Record 1 is message 0, with a line count of 0. The records added below are copies of it, so
  // all three bad offsets belong to messages without body lines; with body lines to read, a bad
  // offset fails the whole board, as the next test shows.
  std::vector<MessageEntry> entries = indexEntries(read("TEST.IND"));
  const long textSize = static_cast<long>(read("TEST.MSG").size());
  entries[1].msgOffset = static_cast<std::int32_t>(textSize + 500);  // past the end
  MessageEntry atEnd = entries[1];
  atEnd.msgOffset = static_cast<std::int32_t>(textSize);  // exactly at the end
  entries.push_back(atEnd);
  MessageEntry negative = entries[1];
  negative.msgOffset = -5;
  entries.push_back(negative);
  test::writeFile(data("TEST.IND"), encodeIndex(entries));

  ASSERT_EQ(compact("TEST"), CompactResult::Ok);
  const std::string expected = test::compactedText(board, {1, 2});
  EXPECT_EQ(read("TEST.MSG"), expected);
  const auto after = indexEntries(read("TEST.IND"));
  ASSERT_EQ(after.size(), 5u);
  const std::string first = test::compactedText(board, {1});
  // A record without text gets the position the new file had reached at its turn. Record 1 wrote
  // nothing, so record 2's block starts at the same place; records 3 and 4 come after all text and
  // point to its end.
  EXPECT_EQ(after[1].msgOffset, static_cast<std::int32_t>(first.size()));
  EXPECT_EQ(after[2].msgOffset, static_cast<std::int32_t>(first.size()));
  for (std::size_t r : {3u, 4u}) EXPECT_EQ(after[r].msgOffset, static_cast<std::int32_t>(expected.size())) << r;
}

TEST_F(CompactionTest, UnreadableTextStopsTheBoardAndLeavesItsFilesAsTheyWere) {
  struct Case {
    const char* name;
    std::int32_t offsetChange;  // added to the last record's offset
    std::int16_t extraLines;    // added to its line count
    bool beyondEnd;             // offset set past the end of the file
  };
  // The index is valid in form in every case; only its last record asks for text that is not
  // there.
  const Case cases[] = {
      {"offset beyond the end of the text file", 0, 0, true},
      {"negative offset", -1000000, 0, false},
      {"block one line shorter than its line count", 0, 2, false},
      {"block much shorter than its line count", 0, 200, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::Board board = test::compactionBoard(20);
    // The last record is message 19, whose block also ends the text file. It has 19 % 7 = 5 body
    // lines and one closing line, so a count raised by 2 to 7 runs one line past the end. The
    // seventeen records before it are good, so the run fails only after blocks have been copied.
    test::writeBoard(dir_, "BAD", "Rikki", board, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 19});
    std::string index = read("BAD.IND");
    MessageEntry last = indexEntries(index).back();
    last.msgOffset = c.beyondEnd ? static_cast<std::int32_t>(read("BAD.MSG").size() + 100)
                                 : last.msgOffset + c.offsetChange;
    last.lineCount = static_cast<std::int16_t>(last.lineCount + c.extraLines);
    encodeIndexRecord(last, reinterpret_cast<unsigned char*>(index.data()) + index.size() - IndexRecordSize);
    test::writeFile(data("BAD.IND"), index);
    const std::string text = read("BAD.MSG");

    EXPECT_EQ(compact("BAD"), CompactResult::Failed);
    EXPECT_EQ(output_, "\r\n Rikki ." + kVakava);
    EXPECT_EQ(read("BAD.MSG"), text);
    EXPECT_EQ(read("BAD.IND"), index);
    expectNoNewFiles("BAD");
    for (const char* ext : {".MSG", ".IND", ".INF", ".BBS"}) removeFile(data(std::string("BAD") + ext));
  }
}

// The last line ends at the end of the file instead of at a line end. It still counts as the
// second body line, and the copy gives it its CR LF.
TEST_F(CompactionTest, BlockAtTheEndWithoutLineEndIsWhole) {
  test::writeFile(data("END.MSG"), "1 17.03.97 10.00\r\n(1:A) s\r\neka\r\ntoka");
  MessageEntry entry;
  entry.lineCount = 2;
  test::writeFile(data("END.IND"), encodeIndex(&entry, 1));
  test::writeFile(data("END.INF"), "END\r\nLoppu\r\n");
  ASSERT_EQ(compact("END"), CompactResult::Ok);
  EXPECT_EQ(read("END.MSG"), "1 17.03.97 10.00\r\n(1:A) s\r\neka\r\ntoka\r\n");
}

TEST_F(CompactionTest, TrailingPartialRecordIsDropped) {
  // 87 bytes stop where the offset would begin and 92 inside the line count, so even a nearly
  // whole record must not be taken for one.
  for (std::size_t extra : {1u, 50u, 87u, 92u}) {
    SCOPED_TRACE(extra);
    test::Board board = test::compactionBoard(5);
    test::writeBoard(dir_, "TAIL", "H\x84nt\x84", board, {4, 3, 2});
    std::string index = read("TAIL.IND");
    test::writeFile(data("TAIL.IND"), index + std::string(extra, '\x01'));
    EXPECT_EQ(compact("TAIL"), CompactResult::Ok);
    // Outside text: 0x80-0x9F unconverted would be C1 controls.
    EXPECT_EQ(output_, "\r\n H?nt? ");
    EXPECT_EQ(read("TAIL.IND").size(), 3 * IndexRecordSize);
    EXPECT_EQ(read("TAIL.MSG"), test::compactedText(board, {4, 3, 2}));
    for (const char* ext : {".MSG", ".IND", ".INF", ".BBS"}) removeFile(data(std::string("TAIL") + ext));
  }
}

TEST_F(CompactionTest, FileThatCannotBeOpenedSkipsTheBoard) {
  struct Case {
    const char* name;
    const char* missing;    // removed before the run
    const char* directory;  // a directory standing in the file's place
    std::string output;
  };
  // The board's name comes from the .INF, so without that file the message stands alone on its
  // line; in the other cases it follows the name.
  const Case cases[] = {
      {"no info file", ".INF", nullptr, "\r\nVirhe! Ei avaa: TEST.INF"},
      {"no index", ".IND", nullptr, "\r\n Testi-BBS Virhe! Ei avaa: TEST.IND"},
      {"no text file", ".MSG", nullptr, "\r\n Testi-BBS Virhe! Ei avaa: TEST.MSG"},
      {"new text file cannot be made", nullptr, ".MSX", "\r\n Testi-BBS Virhe! Ei avaa: TEST.MSX"},
      {"new index cannot be made", nullptr, ".INX", "\r\n Testi-BBS Virhe! Ei avaa: TEST.INX"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::Board board = test::compactionBoard(10);
    test::writeBoard(dir_, "TEST", "Testi-BBS", board, {9, 8, 7});
    if (c.missing) {
      ASSERT_TRUE(removeFile(data(std::string("TEST") + c.missing)));
    }
    if (c.directory) {
      // A directory cannot be opened for writing even by root, so the case does not depend on who
      // runs the tests.
      ASSERT_EQ(::mkdir(data(std::string("TEST") + c.directory).c_str(), 0755), 0);
    }
    std::string text, index;
    // One of the two files may be missing here, so the results of the reads are not checked; the
    // same reads are made after the run and compared.
    readWholeFile(data("TEST.MSG"), text);
    readWholeFile(data("TEST.IND"), index);

    EXPECT_EQ(compact("TEST"), CompactResult::CannotOpen);
    EXPECT_EQ(output_, c.output);
    std::string textAfter, indexAfter;
    readWholeFile(data("TEST.MSG"), textAfter);
    readWholeFile(data("TEST.IND"), indexAfter);
    EXPECT_EQ(textAfter, text);
    EXPECT_EQ(indexAfter, index);
    // Only the directory put there by the test may stand in a new file's place.
    for (const char* ext : {".MSX", ".INX"}) {
      if (!c.directory || std::strcmp(c.directory, ext) != 0) {
        EXPECT_FALSE(fileExists(data(std::string("TEST") + ext))) << ext;
      }
    }
    // Left in place, the .MSX directory would also stand in the way of the .INX case that follows.
    if (c.directory) ::rmdir(data(std::string("TEST") + c.directory).c_str());
    for (const char* ext : {".MSG", ".IND", ".INF", ".BBS"}) removeFile(data(std::string("TEST") + ext));
  }
}

TEST_F(CompactionTest, UnreadableIndexOrInfoFileLosesNothing) {
  struct Case {
    const char* name;
    const char* directory;  // a directory in the file's place
    CompactResult result;
    std::string output;
  };
  // Linux lets a directory be opened for reading, but reads from it fail. For the index that must
  // be Failed, not an empty index, which would drop every message; for the .INF it counts as a
  // file that does not open.
  const Case cases[] = {
      {"index", ".IND", CompactResult::Failed, "\r\n Testi-BBS " + kVakava},
      {"info file", ".INF", CompactResult::CannotOpen, "\r\nVirhe! Ei avaa: TEST.INF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::Board board = test::compactionBoard(6);
    test::writeBoard(dir_, "TEST", "Testi-BBS", board, {5, 4});
    const std::string path = data(std::string("TEST") + c.directory);
    // The file has to go before a directory can take its name.
    ASSERT_TRUE(removeFile(path));
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
    const std::string text = read("TEST.MSG");
    EXPECT_EQ(compact("TEST"), c.result);
    EXPECT_EQ(output_, c.output);
    EXPECT_EQ(read("TEST.MSG"), text);
    expectNoNewFiles("TEST");
    ::rmdir(path.c_str());
    for (const char* ext : {".MSG", ".IND", ".INF", ".BBS"}) removeFile(data(std::string("TEST") + ext));
  }
}

TEST_F(CompactionTest, RunStoppedBetweenItsRenamesIsFinished) {
  test::Board board = test::compactionBoard(20);
  const std::vector<int> kept = {19, 2, 3, 11, 7, 0, 14};
  test::writeBoard(dir_, "TEST", "Testi-BBS", board, kept);
  // Kept from before the run, which replaces it. Its offsets point into the old text and do not
  // fit the compacted one.
  const std::string oldIndex = read("TEST.IND");
  ASSERT_EQ(compact("TEST"), CompactResult::Ok);
  const std::string newText = read("TEST.MSG"), newIndex = read("TEST.IND");
  // As a run killed after its first rename leaves it: the new text file in
  // place, the old index, the new one beside it and no .MSX.
  test::writeFile(data("TEST.IND"), oldIndex);
  test::writeFile(data("TEST.INX"), newIndex);

  // The .INX has the same records as the .IND apart from their offsets, and its offsets fit the
  // text in place. It must become the index: the old offsets would fetch wrong blocks from the new
  // text.
  ASSERT_EQ(compact("TEST"), CompactResult::Ok);
  EXPECT_EQ(output_, "\r\n Testi-BBS ");
  EXPECT_EQ(read("TEST.MSG"), newText);
  EXPECT_EQ(read("TEST.IND"), newIndex);
  expectNoNewFiles("TEST");
}

// A .INX that is not the new index of the current .MSG is a stray when the
// current .IND fits the .MSG: removed, and the board compacted. When the
// .IND does not fit either, the board is refused and nothing is touched.
TEST_F(CompactionTest, LeftoverIndexThatDoesNotFitIsAStrayUnlessTheIndexIsDamagedToo) {
  test::Board board = test::compactionBoard(10);
  std::vector<MessageEntry> changed;
  std::vector<MessageEntry> other;
  struct Case {
    const char* name;
    bool damagedIndex;
    int records;  // of the .INX, -1 all
    bool flipped;
  } cases[] = {
      {"fewer records", false, 2, false},
      {"a record that differs beyond its offset", false, -1, true},
      {"fewer records, index pointing past the text", true, 2, false},
      {"differing record, index pointing past the text", true, -1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::writeBoard(dir_, "TEST", "Testi-BBS", board, {1, 2, 3});
    other = indexEntries(read("TEST.IND"));
    changed = other;
    // Turns the Read flag of the middle record over, so the count agrees but the record is no
    // longer the same message state.
    if (c.flipped) changed[1].flags ^= MessageFlag::Read;
    const std::string inx = c.records < 0 ? encodeIndex(changed) : encodeIndex(changed.data(), 2);
    test::writeFile(data("TEST.INX"), inx);
    if (c.damagedIndex) {
      std::vector<MessageEntry> bad = other;
      // 1073741824, far past the end of the text yet still positive in 32 bits, so it is the
      // file's size that shows it to be wrong.
      bad.back().msgOffset = 1 << 30;
      test::writeFile(data("TEST.IND"), encodeIndex(bad));
    }
    const std::string text = read("TEST.MSG"), index = read("TEST.IND");
    output_.clear();
    // With both indexes in doubt the .INX must stay as well, since it may be the only one that is
    // of use.
    if (c.damagedIndex) {
      EXPECT_EQ(compact("TEST"), CompactResult::Failed);
      EXPECT_EQ(output_, "\r\n Testi-BBS " + kVakava);
      EXPECT_EQ(read("TEST.MSG"), text);
      EXPECT_EQ(read("TEST.IND"), index);
      EXPECT_EQ(read("TEST.INX"), inx);
    } else {
      EXPECT_EQ(compact("TEST"), CompactResult::Ok);
      EXPECT_TRUE(output_.starts_with("\r\n Testi-BBS ")) << output_;
      EXPECT_EQ(output_.find(kVakava), std::string::npos) << output_;
      EXPECT_FALSE(fileExists(data("TEST.INX")));
      // Only 3 of the 10 messages are in the index, so a real compaction must shrink the text
      // while the index keeps its three records.
      EXPECT_LT(read("TEST.MSG").size(), text.size());  // the deleted texts are gone
      EXPECT_EQ(indexEntries(read("TEST.IND")).size(), other.size());
    }
    // The refused cases leave the .INX behind. The board's other files are written anew for each
    // case.
    removeFile(data("TEST.INX"));
  }
}

TEST_F(CompactionTest, LeftoverIndexBesideAMissingIndexIsKeptAndTheIndexReported) {
  test::Board board = test::compactionBoard(6);
  test::writeBoard(dir_, "TEST", "Testi-BBS", board, {4, 2});
  const std::string inx = read("TEST.IND");
  // A good copy of the index, and still it must not be put in the missing one's place: the board
  // is reported and both remaining files stay as they are.
  test::writeFile(data("TEST.INX"), inx);
  ASSERT_TRUE(removeFile(data("TEST.IND")));
  const std::string text = read("TEST.MSG");
  EXPECT_EQ(compact("TEST"), CompactResult::CannotOpen);
  EXPECT_EQ(output_, "\r\n Testi-BBS Virhe! Ei avaa: TEST.IND");
  EXPECT_EQ(read("TEST.MSG"), text);
  EXPECT_EQ(read("TEST.INX"), inx);
}

TEST_F(CompactionTest, LeftoverNewFilesAreReplacedAndLinksNotFollowed) {
  test::Board board = test::compactionBoard(8);
  test::writeBoard(dir_, "TEST", "Testi-BBS", board, {7, 1});
  const std::string outside = dir_ + "outside.txt";
  test::writeFile(outside, "not part of the message base\r\n");
  // Opening .MSX for writing through this link would overwrite a file outside DATA/. The link
  // itself has to be replaced by a new file.
  ASSERT_EQ(::symlink(outside.c_str(), data("TEST.MSX").c_str()), 0);
  test::writeFile(data("TEST.INX"), std::string(1000, 'j'));

  ASSERT_EQ(compact("TEST"), CompactResult::Ok);
  EXPECT_EQ(test::readFile(outside), "not part of the message base\r\n");
  EXPECT_EQ(read("TEST.MSG"), test::compactedText(board, {7, 1}));
  EXPECT_EQ(read("TEST.IND").size(), 2 * IndexRecordSize);
  expectNoNewFiles("TEST");
}

TEST_F(CompactionTest, ReplacedFilesKeepTheirPermissions) {
  test::Board board = test::compactionBoard(4);
  test::writeBoard(dir_, "MODE", "Oikeudet", board, {3, 1});
  // The two modes differ, so each new file must take the mode of the one it replaces. A rename
  // alone would leave the mode the new file was created with.
  ASSERT_EQ(::chmod(data("MODE.MSG").c_str(), 0640), 0);
  ASSERT_EQ(::chmod(data("MODE.IND").c_str(), 0600), 0);
  ASSERT_EQ(compact("MODE"), CompactResult::Ok);
  struct stat text{}, index{};
  ASSERT_EQ(::stat(data("MODE.MSG").c_str(), &text), 0);
  ASSERT_EQ(::stat(data("MODE.IND").c_str(), &index), 0);
  // The mask drops the file type bits that st_mode also holds.
  EXPECT_EQ(text.st_mode & 07777, 0640u);
  EXPECT_EQ(index.st_mode & 07777, 0600u);
}

TEST_F(CompactionTest, NameThatCouldLeaveTheDataDirectoryIsRefused) {
  // DATA/../X.INF leads to this file, so the refusal cannot come from a missing .INF. The empty
  // output shows that the name is turned down before anything is printed.
  test::writeFile(dir_ + "X.INF", "X\r\nUlkona\r\n");
  EXPECT_EQ(compact("../X"), CompactResult::CannotOpen);
  EXPECT_EQ(output_, "");
}

TEST_F(CompactionTest, LowerCaseNameFindsTheUpperCaseFiles) {
  test::Board board = test::compactionBoard(4);
  test::writeBoard(dir_, "MIXED", "Seka", board, {3, 2});
  // File names are case-sensitive on Linux, so the identifier has to be matched to the upper-case
  // names; used as given it would find no mixed.INF.
  EXPECT_EQ(compact("mixed"), CompactResult::Ok);
  EXPECT_EQ(read("MIXED.MSG"), test::compactedText(board, {3, 2}));
}

}  // namespace
}  // namespace kvl
