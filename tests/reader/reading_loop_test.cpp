#include "reader/reading_loop.h"

#include <algorithm>

#include "platform/cp437.h"
#include "platform/file_io.h"
#include "reader/loaded_bbs.h"
#include "reader_fixture.h"
#include "tests/platform/rename_fault.h"
#include "tests/support/large_board.h"
#include "toolkit/colours.h"

namespace kvl::test {
namespace {

using namespace literals;
using Keys = std::vector<KeyCode>;
constexpr ReadingLoopResult Ended = ReadingLoopResult::Ended;

class ReadingLoopTest : public ReaderTest {
 protected:
  // Runs the loop with `keys`, then Esc and the update dialog's first
  // choice. Frame i is the screen on which key i was read.
  ReadingLoopResult run(const Keys& keys, bool writeBoard = true) {
    if (writeBoard) board.write(dir);
    for (KeyCode k : keys) terminal.pushKey(k);
    terminal.pushKeys({Key::Esc, Key::Enter});
    ReadingLoopResult result = readingLoop(*session);
    EXPECT_EQ(terminal.keysLeft(), 0u);
    return result;
  }
  std::string text(std::size_t f, int row, int column, std::size_t n) const {
    return frameText(frame(f), row, column, n);
  }
  const Cell& cell(std::size_t f, int row, int column) const { return frameCell(frame(f), row, column); }
  // The separator row's place in the list: "   9/1305 ".
  std::string number(std::size_t f, int separator = FirstSeparatorRow) const {
    return positionField(frame(f), separator);
  }
  std::map<int, std::string> writtenAreas() const { return areaLines(readFile(dataFile(".BBS"))); }
  // The viewer holding a text of another board, as after reading it.
  void loadOldText() {
    writeFile(dir + "DATA/VANHA.MSG", crlfLines({"   77 01.01.97 10.00", "(1:Vanha alue) Aihe", "vanha", ""}));
    ASSERT_EQ(viewer->loadMessage("VANHA", 0, 1), MessageViewer::LoadResult::Loaded);
    ASSERT_EQ(screen.rowText(7).substr(0, 5), "vanha");
  }
};

TEST_F(ReadingLoopTest, StartsInTheFirstLayout) {
  board.add(1, 3);
  board.add(1, 25).flags2 = 2 | 4;
  board.add(2, 1);
  ASSERT_EQ(run({Key::Right}), Ended);
  // List rows 1-5, separator 6, viewer 7-25.
  EXPECT_EQ(listRow(frame(0), 1).substr(0, 4), "1   ");
  EXPECT_EQ(cell(0, 1, 1).bg, Colour::Magenta);
  EXPECT_EQ(cell(0, 2, 1).bg, Colour::Blue);
  // Drawn before the message was marked shown: still the unread marker.
  EXPECT_EQ(listRow(frame(0), 1).substr(75, 2), " \xfe");
  EXPECT_EQ(listRow(frame(0), 4).substr(0, 79), std::string(79, ' '));
  for (int c = 1; c <= 80; ++c) ASSERT_EQ(cell(0, FirstSeparatorRow, c).bg, Colour::Black) << c;
  EXPECT_EQ(areaField(frame(0)), padded("Alue1", 21));
  EXPECT_EQ(cell(0, FirstSeparatorRow, 1).fg, Colour::Yellow);  // first of its area
  EXPECT_EQ(cell(0, FirstSeparatorRow, 10).fg, Colour::White);
  EXPECT_EQ(numberAndDateField(frame(0)), " 1000    15.01.97 21.05");
  EXPECT_EQ(number(0), "   1/3    ");
  EXPECT_EQ(viewerRow(frame(0), 1).substr(0, 7), "Rivi 1 ");
  EXPECT_EQ(cell(0, FirstSeparatorRow + 1, 1).bg, Colour::Blue);
  EXPECT_EQ(percentField(frame(0)), "    ");

  // The second message: not first in its area, flags P and F, 25 lines.
  EXPECT_EQ(cell(1, FirstSeparatorRow, 1).fg, Colour::White);
  EXPECT_EQ(flagsField(frame(1)), "   PF");
  EXPECT_EQ(cell(1, FirstSeparatorRow, 64).fg, Colour::Yellow);
  EXPECT_EQ(number(1), "   2/3    ");
  EXPECT_EQ(percentField(frame(1)), "76% ");
  EXPECT_EQ(listRow(frame(1), 1).substr(75, 1), " ");  // the first row redrawn: read now
  EXPECT_EQ(writtenAreas()[1], "1 2 0 0 0 0 Alue1");
}

TEST_F(ReadingLoopTest, EnterPagesThroughAMessageThenMovesOn) {
  board.add(1, 50);
  board.add(1, 4);
  ASSERT_EQ(run({Key::Enter, Key::Enter, Key::Enter}), Ended);
  EXPECT_EQ(viewerRow(frame(1), 1).substr(0, 8), "Rivi 20 ");
  EXPECT_EQ(percentField(frame(1)), "76% ");
  EXPECT_EQ(viewerRow(frame(2), 1).substr(0, 8), "Rivi 32 ");
  EXPECT_EQ(viewerRow(frame(2), 19).substr(0, 8), "Rivi 50 ");
  EXPECT_EQ(percentField(frame(2)), "100%");
  EXPECT_EQ(number(3), "   2/2    ");
  EXPECT_EQ(viewerRow(frame(3), 1).substr(0, 8), "Rivi 1  ");
  EXPECT_EQ(percentField(frame(3)), "    ");
}

TEST_F(ReadingLoopTest, EnterOnTheLastMessageShowsItAgain) {
  board.add(1, 3);
  board.add(1, 25);
  ASSERT_EQ(run({Key::Right, Key::PgDn, Key::Enter}), Ended);
  EXPECT_EQ(viewerRow(frame(2), 1).substr(0, 7), "Rivi 7 ");
  EXPECT_EQ(viewerRow(frame(3), 1).substr(0, 7), "Rivi 1 ");
  EXPECT_EQ(number(3), "   2/2    ");
}

// Areas 1 (entries 0-2), 3 (3-6), 5 (7-8) and 8 (9-10).
class AreaJumps : public ReadingLoopTest {
 protected:
  void SetUp() override {
    ReadingLoopTest::SetUp();
    for (int a : {1, 3, 5, 8})
      for (int i = 0; i < (a == 1 ? 3 : a == 3 ? 4 : 2); ++i) board.add(a, 2);
  }
};

TEST_F(AreaJumps, MinusGoesToTheStartOfTheAreaThenTheOneBefore) {
  ASSERT_EQ(run({Key::Minus, Key::Right, Key::Right, Key::Right, Key::Right, Key::Right, Key::Minus, Key::Minus}),
            Ended);
  EXPECT_EQ(number(1), "   1/11   ");  // - on the first message: nothing
  EXPECT_EQ(number(6), "   6/11   ");
  EXPECT_EQ(number(7), "   4/11   ");
  EXPECT_EQ(listRow(frame(7), 1).substr(0, 2), "3 ");  // shown in the first list row
  EXPECT_EQ(cell(7, 1, 1).bg, Colour::Magenta);
  EXPECT_EQ(listRow(frame(7), 1).substr(75, 1), " ");  // marked read before the list was drawn
  EXPECT_EQ(number(8), "   1/11   ");
}

TEST_F(AreaJumps, PlusLandsOnTheNextAreaAlsoWhenItsFirstMessageIsDeleted) {
  Keys keys(7, Key::Right);  // to entry 7, the first of area 5
  keys.insert(keys.end(), {Key::Del, Key::Left, Key::Left, Key::Plus});
  ASSERT_EQ(run(keys), Ended);
  EXPECT_EQ(number(7), "   8/11   ");
  EXPECT_EQ(number(8), "   9/11   ");  // Del moved on
  EXPECT_EQ(number(9), "   7/11   ");  // Left skipped the deleted one
  EXPECT_EQ(number(11), "   8/11   ");
  EXPECT_EQ(cell(11, 1, 1).fg, Colour::LightBlue);
  EXPECT_EQ(cell(11, 6, 1).fg, Colour::Yellow);
}

TEST_F(AreaJumps, PlusOnTheLastAreaDoesNothing) {
  Keys keys(9, Key::Right);
  keys.insert(keys.end(), {Key::Plus, Key::Right, Key::Plus});
  ASSERT_EQ(run(keys), Ended);
  EXPECT_EQ(number(10), "  10/11   ");
  EXPECT_EQ(number(12), "  11/11   ");
}

TEST_F(ReadingLoopTest, MarksAndTheirCounters) {
  board.add(4, 1);
  board.add(4, 1);
  board.add(4, 1);
  ASSERT_EQ(run({Key::F7, Key::F7, Key::Right, Key::F7, Key::Right, Key::F8, Key::F8, Key::F8}), Ended);
  // A read row: F7 marker at 77-78, F8 at 79.
  EXPECT_EQ(listRow(frame(1), 1).substr(76, 2), " \xfe");
  EXPECT_EQ(cell(1, 1, 78).fg, Colour::LightRed + Colour::Blink);
  EXPECT_EQ(listRow(frame(2), 1).substr(76, 2), "  ");
  EXPECT_EQ(listRow(frame(6), 3).substr(78, 1), "\xfe");
  EXPECT_EQ(cell(6, 3, 79).fg, Colour::LightCyan);
  EXPECT_EQ(listRow(frame(7), 3).substr(78, 1), " ");
  std::vector<MessageEntry> written = readIndex(dataFile(".IND"));
  ASSERT_EQ(written.size(), 3u);
  EXPECT_EQ(written[0].flags, MessageFlag::Present | MessageFlag::Read | MessageFlag::FirstInArea);
  EXPECT_EQ(written[1].flags, MessageFlag::Present | MessageFlag::Read | MessageFlag::MarkF7);
  EXPECT_EQ(written[2].flags, MessageFlag::Present | MessageFlag::Read | MessageFlag::MarkF8);
  EXPECT_EQ(writtenAreas()[4], "4 3 0 0 1 0 Alue4");
}

TEST_F(ReadingLoopTest, DelOfAPersonalMarkedMessage) {
  board.add(6, 1);
  board.add(6, 1, MessageFlag::Present | MessageFlag::Personal | MessageFlag::MarkF7);
  board.add(6, 1);
  board.add(6, 1);
  board.add(7, 1);
  ASSERT_EQ(run({Key::Right, Key::Del}), Ended);
  EXPECT_EQ(number(2), "   3/5    ");
  EXPECT_EQ(cell(2, 2, 1).fg, Colour::LightBlue);
  EXPECT_EQ(listRow(frame(2), 2).substr(75, 5), "     ");  // Read, marks gone
  // Total, personal and marked down by one; the fourth stays unread.
  EXPECT_EQ(writtenAreas()[6], "6 3 1 0 0 0 Alue6");
  std::vector<MessageEntry> written = readIndex(dataFile(".IND"));
  ASSERT_EQ(written.size(), 4u);
  EXPECT_EQ(std::string(fieldText(written[1].subject)), padded("Aihe 3", 25));
}

TEST_F(ReadingLoopTest, DelOnTheLastMessageKeepsItCurrent) {
  board.add(1, 2);
  board.add(1, 2);
  ASSERT_EQ(run({Key::Right, Key::Del, Key::Del}), Ended);
  EXPECT_EQ(number(2), "   2/2    ");
  EXPECT_EQ(cell(2, 2, 1).fg, Colour::LightBlue);
  EXPECT_EQ(cell(2, 2, 1).bg, Colour::Magenta);
  EXPECT_EQ(viewerRow(frame(2), 1).substr(0, 6), "Rivi 1");
  EXPECT_EQ(writtenAreas()[1], "1 1 0 0 0 0 Alue1");
}

TEST_F(ReadingLoopTest, MarkOnADeletedMessageIsNotCounted) {
  board.add(2, 1);
  board.add(2, 1);
  // Del on the last message keeps it current; F7 then marks a message
  // that is not written back.
  ASSERT_EQ(run({Key::Right, Key::Del, Key::F7, Key::F7, Key::F7}), Ended);
  EXPECT_EQ(listRow(frame(3), 2).substr(76, 2), " \xfe");
  EXPECT_EQ(listRow(frame(4), 2).substr(76, 2), "  ");
  EXPECT_EQ(readIndex(dataFile(".IND")).size(), 1u);
  EXPECT_EQ(writtenAreas()[2], "2 1 0 0 0 0 Alue2");
}

TEST_F(ReadingLoopTest, Layouts) {
  for (int i = 0; i < 30; ++i) board.add(1 + i / 10, 30);
  Keys keys(7, Key::Right);
  keys.insert(keys.end(), {Key::CtrlF12, Key::ShiftF12, Key::F12});
  ASSERT_EQ(run(keys), Ended);
  // Before: entry 7 on the last of 5 rows.
  EXPECT_EQ(cell(7, 5, 1).bg, Colour::Magenta);
  // Ctrl-F12: 20 list rows, separator 21, viewer 22-25.
  EXPECT_EQ(cell(8, 1, 1).bg, Colour::Magenta);
  EXPECT_EQ(listRow(frame(8), 20).substr(0, 1), "3");  // entry 26
  for (int c = 1; c <= 80; ++c) ASSERT_EQ(cell(8, 21, c).bg, Colour::Black);
  EXPECT_EQ(number(8, 21), "   8/30   ");
  EXPECT_EQ(viewerRow(frame(8), 1, 21).substr(0, 7), "Rivi 1 ");
  EXPECT_EQ(viewerRow(frame(8), 4, 21).substr(0, 7), "Rivi 4 ");
  EXPECT_EQ(percentField(frame(8), 21), "13% ");
  // Shift-F12: one list row, separator 2, viewer 3-25.
  EXPECT_EQ(cell(9, 1, 1).bg, Colour::Magenta);
  EXPECT_EQ(number(9, 2), "   8/30   ");
  EXPECT_EQ(viewerRow(frame(9), 1, 2).substr(0, 7), "Rivi 1 ");
  EXPECT_EQ(viewerRow(frame(9), 23, 2).substr(0, 8), "Rivi 23 ");
  EXPECT_EQ(percentField(frame(9), 2), "76% ");
  // F12: back to the first layout, the current message on the first row.
  EXPECT_EQ(cell(10, 1, 1).bg, Colour::Magenta);
  EXPECT_EQ(cell(10, 2, 1).bg, Colour::Blue);
  EXPECT_EQ(number(10), "   8/30   ");
  EXPECT_EQ(viewerRow(frame(10), 1).substr(0, 7), "Rivi 1 ");
}

TEST_F(ReadingLoopTest, LineUpInATallerWindowShowsThePercentage) {
  board.add(1, 20);
  ASSERT_EQ(run({Key::Down, Key::ShiftF12, Key::Up}), Ended);
  EXPECT_EQ(percentField(frame(1)), "100%");
  // The 20 lines fit the 23 rows: no percentage after the redraw ...
  EXPECT_EQ(percentField(frame(2), 2), "    ");
  EXPECT_EQ(viewerRow(frame(2), 1, 2).substr(0, 7), "Rivi 2 ");
  // ... but the line move back to the first line shows it.
  EXPECT_EQ(viewerRow(frame(3), 1, 2).substr(0, 7), "Rivi 1 ");
  EXPECT_EQ(percentField(frame(3), 2), "100%");
  EXPECT_EQ(cell(3, 2, 77).fg, Colour::LightGreen);
}

TEST_F(ReadingLoopTest, LayoutChangeKeepsTheViewerPosition) {
  board.add(1, 30);
  ASSERT_EQ(run({Key::PgDn, Key::ShiftF12, Key::Up}), Ended);
  EXPECT_EQ(viewerRow(frame(2), 1, 2).substr(0, 8), "Rivi 12 ");
  EXPECT_EQ(viewerRow(frame(2), 19, 2).substr(0, 8), "Rivi 30 ");
  EXPECT_EQ(viewerRow(frame(2), 20, 2).substr(0, 79), std::string(79, ' '));
  EXPECT_EQ(viewerRow(frame(3), 1, 2).substr(0, 8), "Rivi 11 ");
}

TEST_F(ReadingLoopTest, StatusLineOfMessagesNineAndTenOf1305) {
  for (int i = 0; i < 1305; ++i) board.add(i < 1304 ? 0 : 1, 1);
  Keys keys(9, Key::Right);
  keys.insert(keys.end(), {Key::Plus, Key::F7, Key::Del});
  ASSERT_EQ(run(keys), Ended);
  EXPECT_EQ(number(8), "   9/1305 ");
  EXPECT_EQ(number(9), "  10/1305 ");
  // The last entry is shown, marked and deleted like the first.
  EXPECT_EQ(number(10), "1305/1305 ");
  EXPECT_EQ(listRow(frame(11), 1).substr(76, 2), " \xfe");
  EXPECT_EQ(cell(12, 1, 1).fg, Colour::LightBlue);
  EXPECT_EQ(readIndex(dataFile(".IND")).size(), 1304u);
  EXPECT_EQ(writtenAreas()[1], "1 0 0 0 0 1304 Alue1");
  EXPECT_EQ(writtenAreas()[0], "0 1304 1294 0 0 0 Alue0");
}

TEST_F(ReadingLoopTest, StatusLineOfALargeBoardGrowsToTheLeft) {
  LargeBoard big;
  big.id = board.id;
  big.messages = 123456;
  big.ownBlocks = false;
  ASSERT_TRUE(writeLargeBoard(dir, big));
  ASSERT_EQ(run({Key::Right}, false), ReadingLoopResult::Ended);
  // Six digits: the number from column 63 to 76, the flag letters just
  // left of it (60-62), the header whole before them.
  EXPECT_EQ(text(1, FirstSeparatorRow, 63, 14), "     2/123456 ");
  EXPECT_EQ(cell(1, FirstSeparatorRow, 63).fg, Colour::White);
  EXPECT_EQ(text(1, FirstSeparatorRow, 37, 26), " 1       20.12.26 21.05   ");
  for (int c = 60; c <= 62; ++c) EXPECT_EQ(cell(1, FirstSeparatorRow, c).fg, Colour::Yellow) << c;
  for (int c = 37; c <= 76; ++c) EXPECT_EQ(cell(1, FirstSeparatorRow, c).bg, Colour::Black) << c;
}

TEST_F(ReadingLoopTest, AreasNumberedFrom1000OnAreListedAndJumpedTo) {
  board.add(0, 1);
  board.add(1001, 2);
  board.add(2001, 3);
  board.add(32767, 1);
  board.areas[2001] = "Verkkoalue jonka nimi on pitk\x84";
  // + twice, - once, then F4 down to 32767 and Enter.
  ASSERT_EQ(run({Key::Plus, Key::Plus, Key::Minus, Key::F4, Key::Down, Key::Down, Key::Down, Key::Enter}), Ended);
  EXPECT_EQ(number(1), "   2/4    ");
  EXPECT_EQ(number(2), "   3/4    ");
  EXPECT_EQ(text(2, 6, 1, 21), padded("Verkkoalue jonka nim", 21));
  EXPECT_EQ(number(3), "   2/4    ");
  // The number takes 6 columns and the name 23, so the counts keep their columns.
  const std::string items[] = {" 0     " + padded("Alue0", 23) + "  1   0   0   0",
                               " 1001  " + padded("Alue1001", 23) + "  1   0   0   0",
                               " 2001  " + padded("Verkkoalue jonka nimi on pitk\x84", 23) + "  1   0   0   0",
                               " 32767 " + padded("Alue32767", 23) + "  1   1   0   0"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(text(4, 2 + i, 13, 50), padded(items[i], 50)) << i;
  EXPECT_EQ(number(8), "   4/4    ");
  EXPECT_EQ(text(8, 7, 1, 7), "Rivi 1 ");
  EXPECT_EQ(writtenAreas()[32767], "32767 1 0 0 0 3 Alue32767");
}

// 1000 areas, as many as a board holds; area 0 holds entries 0-339, area
// 12 entries 340-341.
class AreaPickerDialog : public ReadingLoopTest {
 protected:
  void SetUp() override {
    ReadingLoopTest::SetUp();
    for (int k = 0; k < MaxAreas; ++k) board.areas[k] = "Alue" + std::to_string(k);
    for (int i = 0; i < 340; ++i) board.add(0, 1);
    board.add(12, 3);
    board.add(12, 3);
  }
};

TEST_F(AreaPickerDialog, ListsEveryAreaOfTheBoard) {
  Keys keys = {Key::F4};
  keys.insert(keys.end(), 50, Key::PgDn);
  keys.push_back(Key::Esc);
  ASSERT_EQ(run(keys), Ended);
  // Row 2, column 13, 50 wide, cyan with a magenta bar.
  EXPECT_EQ(text(1, 2, 13, 50), padded(" 0   " + padded("Alue0", 25) + "  340 339 0   0", 50));
  EXPECT_EQ(cell(1, 2, 13).bg, Colour::Magenta);
  EXPECT_EQ(cell(1, 2, 62).bg, Colour::Magenta);
  EXPECT_EQ(cell(1, 3, 13).bg, Colour::Cyan);
  EXPECT_EQ(cell(1, 3, 13).fg, Colour::White);
  EXPECT_EQ(text(1, 3, 13, 6), " 1   A");
  EXPECT_EQ(text(1, 22, 13, 9), " 20  Alue");
  // Past the 650th area; the last page ends with area 999.
  EXPECT_EQ(text(32, 22, 13, 12), " 671 Alue671");
  EXPECT_EQ(text(51, 22, 13, 12), " 999 Alue999");
  EXPECT_EQ(cell(51, 22, 13).bg, Colour::Magenta);
  EXPECT_EQ(text(51, 21, 13, 12), " 998 Alue998");
  // Esc: a full redraw with nothing changed.
  EXPECT_EQ(number(52), "   1/342  ");
  EXPECT_EQ(text(52, 2, 1, 4), "0   ");
  EXPECT_EQ(cell(52, 2, 13).bg, Colour::Blue);
}

TEST_F(AreaPickerDialog, EnterOnTheLastOfAThousandAreasJumpsToIt) {
  board.add(999, 2).body = {"Viimeisen alueen viesti", "toinen rivi"};
  Keys keys = {Key::F4};
  keys.insert(keys.end(), 50, Key::PgDn);
  keys.push_back(Key::Enter);
  ASSERT_EQ(run(keys), Ended);
  const std::size_t after = keys.size();
  EXPECT_EQ(number(after), " 343/343  ");
  EXPECT_EQ(listRow(frame(after), 1).substr(0, 4), "999 ");
  EXPECT_EQ(viewerRow(frame(after), 1).substr(0, 23), "Viimeisen alueen viesti");
  EXPECT_EQ(areaField(frame(after)).substr(0, 8), "Alue999 ");
}

TEST_F(AreaPickerDialog, EnterJumpsToTheAreasFirstMessage) {
  Keys keys = {Key::F4};
  keys.insert(keys.end(), 12, Key::Down);
  keys.push_back(Key::Enter);
  ASSERT_EQ(run(keys), Ended);
  EXPECT_EQ(text(13, 14, 13, 12), " 12  Alue12 ");
  EXPECT_EQ(cell(13, 14, 13).bg, Colour::Magenta);
  const std::size_t after = keys.size();
  EXPECT_EQ(number(after), " 341/342  ");
  EXPECT_EQ(listRow(frame(after), 1).substr(0, 4), "12  ");
  EXPECT_EQ(cell(after, 1, 1).bg, Colour::Magenta);
  EXPECT_EQ(listRow(frame(after), 1).substr(75, 1), " ");
  EXPECT_EQ(viewerRow(frame(after), 1).substr(0, 7), "Rivi 1 ");
  EXPECT_EQ(areaField(frame(after)).substr(0, 7), "Alue12 ");
  std::vector<MessageEntry> written = readIndex(dataFile(".IND"));
  EXPECT_TRUE(written[340].flags & MessageFlag::Read);
  EXPECT_FALSE(written[341].flags & MessageFlag::Read);
}

TEST_F(ReadingLoopTest, KShowsAndHidesKludgeLinesForEveryMessage) {
  board.add(1, 0).body = {"@MSGID: 1:2/3 a", "Hei,", "\x01Via: b", "loppu"};
  board.add(1, 0).body = {"@MSGID: 1:2/3 c", "Toinen"};
  ASSERT_EQ(run({'k', Key::Right, 'K', Key::Left}), Ended);
  EXPECT_EQ(text(0, 7, 1, 6), "Hei,  ");
  EXPECT_EQ(text(0, 8, 1, 6), "loppu ");
  EXPECT_EQ(text(1, 7, 1, 16), "@MSGID: 1:2/3 a ");
  EXPECT_EQ(text(1, 9, 1, 9), "\x01Via: b  ");
  EXPECT_EQ(cell(1, 7, 1).fg, Colour::LightGray);
  EXPECT_EQ(text(2, 7, 1, 16), "@MSGID: 1:2/3 c ");  // still shown on the next message
  EXPECT_EQ(text(3, 7, 1, 7), "Toinen ");
  EXPECT_EQ(text(4, 7, 1, 6), "Hei,  ");
}

TEST_F(ReadingLoopTest, BaseOfTheOlderLayoutIsReadAndWrittenBackByteForByte) {
  const std::uint8_t read = MessageFlag::Present | MessageFlag::Read;
  board.add(0, 2, read);
  board.add(12, 0, read).body = {std::string(200, 'a'), "@MSGID: x"};
  board.add(999, 3, read | MessageFlag::Personal);
  board.write(dir);
  // The area file as every earlier build wrote it.
  ASSERT_EQ(readFile(dataFile(".BBS")),
            crlfLines({"3", "", "", "0 1 0 0 0 0 Alue0", "12 1 0 0 0 1 Alue12", "999 1 0 1 0 2 Alue999", "3"}));
  const std::string ind = readFile(dataFile(".IND")), bbs = readFile(dataFile(".BBS")),
                    msg = readFile(dataFile(".MSG"));
  ASSERT_EQ(run({Key::Right, 'k', Key::Down, Key::Right, Key::Plus, Key::Minus, Key::F4, Key::Esc}, false), Ended);
  EXPECT_EQ(readFile(dataFile(".IND")), ind);
  EXPECT_EQ(readFile(dataFile(".BBS")), bbs);
  EXPECT_EQ(readFile(dataFile(".MSG")), msg);
}

TEST_F(ReadingLoopTest, BoardWithoutIndexShowsBlankRowsAndChangesNothing) {
  board.add(1, 2);
  board.write(dir);
  const std::string bbs = readFile(dataFile(".BBS"));
  ::unlink(dataFile(".IND").c_str());
  // A text from an earlier board must not show.
  loadOldText();
  ASSERT_EQ(run({Key::F7, Key::F8, Key::Del, Key::Right, Key::Enter, Key::Plus, Key::F4, Key::Enter}, false), Ended);
  for (int r = 1; r <= 5; ++r) EXPECT_EQ(listRow(frame(0), r).substr(0, 79), std::string(79, ' ')) << r;
  EXPECT_EQ(viewerRow(frame(0), 1).substr(0, 79), std::string(79, ' '));
  EXPECT_EQ(number(0), "   0/0    ");
  EXPECT_EQ(number(8), "   0/0    ");
  // The missing index is not replaced by an empty one.
  EXPECT_FALSE(fileExists(dataFile(".IND")));
  EXPECT_EQ(readFile(dataFile(".BBS")), bbs);
}

TEST_F(ReadingLoopTest, UnreadableTextDoesNotShowTheLastBoards) {
  board.add(1, 2);
  board.write(dir);
  ::unlink(dataFile(".MSG").c_str());
  loadOldText();
  ASSERT_EQ(run({Key::Down, Key::F12}, false), Ended);
  for (std::size_t f : {0u, 2u}) {
    EXPECT_EQ(viewerRow(frame(f), 1).substr(0, 79), std::string(79, ' ')) << f;
    EXPECT_EQ(separatorRow(frame(f)).substr(0, 62), std::string(62, ' ')) << f;
    EXPECT_EQ(number(f), "   1/1    ") << f;
  }
}

TEST_F(ReadingLoopTest, BoardWhoseAreaFileCannotBeLoadedIsNotShown) {
  board.add(1, 2);
  board.write(dir);
  writeFile(dataFile(".BBS"), crlfLines({"0", "", "", "0"}));
  EXPECT_EQ(readingLoop(*session), ReadingLoopResult::NoAreas);
  EXPECT_EQ(terminal.presents(), 0);
  EXPECT_EQ(screen.rowText(1), std::string(80, ' '));
  EXPECT_EQ(screen.cell(1, 1).bg, Colour::Black);
}

// Each letter of the reading screen does what its key does: the same
// screens, the same files afterwards, in either case of the letter.
class LetterCommands : public ReadingLoopTest {
 protected:
  struct Outcome {
    std::vector<FrameTerminal::Frame> frames;
    std::string index, areas;
    std::vector<std::string> replyFiles;
  };
  // Where two runs' screens first differ, for the failure message.
  static std::string firstDifference(const std::vector<FrameTerminal::Frame>& a,
                                     const std::vector<FrameTerminal::Frame>& b) {
    if (a.size() != b.size()) return std::to_string(a.size()) + " frames against " + std::to_string(b.size());
    for (std::size_t f = 0; f < a.size(); ++f)
      for (int r = 1; r <= Screen::Rows; ++r)
        if (frameText(a[f], r, 1, 80) != frameText(b[f], r, 1, 80) ||
            !std::equal(a[f].begin() + (r - 1) * 80, a[f].begin() + r * 80, b[f].begin() + (r - 1) * 80))
          return "frame " + std::to_string(f) + " row " + std::to_string(r) + ": '" + frameText(a[f], r, 1, 80) +
                 "' against '" + frameText(b[f], r, 1, 80) + "'";
    return {};
  }
  // A few cells no screen draws keep what the run before left there; one
  // run first, so that every compared run starts from the same screen.
  void warmUp() { runOnce({}); }
  Outcome runOnce(const Keys& keys) {
    for (int i = 0; i < 12; ++i) board.add(1 + i / 6, 8);
    writeFile(dir + "LUKU.KHL", "Ohje\r\nRivi 2\r\n");
    terminal.frames.clear();
    EXPECT_EQ(run(keys), ReadingLoopResult::Ended);
    Outcome out{terminal.frames, readFile(dataFile(".IND")), readFile(dataFile(".BBS")), entryNames(dir + "REPLY")};
    std::sort(out.replyFiles.begin(), out.replyFiles.end());
    // A fresh installation and session for the next run.
    TearDown();
    board.messages.clear();
    SetUp();
    return out;
  }
};

TEST_F(LetterCommands, EachLetterIsItsKey) {
  warmUp();
  const Keys thenEsc = {Key::Esc};
  const struct {
    KeyCode letter;
    KeyCode key;
    Keys after;  // what leaves the screen the key opens
  } rows[] = {
      {'?', Key::F1, thenEsc},       {'a', Key::F4, thenEsc},  {'A', Key::F4, thenEsc},
      {'v', Key::F5, thenEsc},       {'V', Key::F5, thenEsc},  {'e', Key::ShiftF5, thenEsc},
      {'m', Key::F7, {}},            {'M', Key::F7, {}},       {'b', Key::F8, {}},
      {'t', Key::F9, thenEsc},       {'u', Key::Ins, thenEsc}, {'U', Key::Ins, thenEsc},
      {'p', Key::Del, {}},           {'P', Key::Del, {}},      {'1', Key::F12, {}},
      {'2', Key::ShiftF12, {}},      {'3', Key::CtrlF12, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(1, static_cast<char>(row.letter)));
    // A move first, so that a layout key or a mark has something to show.
    Keys byKey = {Key::Right, Key::Right, Key::CtrlF12, row.key};
    Keys byLetter = {Key::Right, Key::Right, Key::CtrlF12, row.letter};
    byKey.insert(byKey.end(), row.after.begin(), row.after.end());
    byLetter.insert(byLetter.end(), row.after.begin(), row.after.end());
    byKey.push_back(Key::Right);
    byLetter.push_back(Key::Right);
    Outcome withKey = runOnce(byKey);
    Outcome withLetter = runOnce(byLetter);
    EXPECT_EQ(firstDifference(withKey.frames, withLetter.frames), "");
    EXPECT_EQ(withKey.index, withLetter.index);
    EXPECT_EQ(withKey.areas, withLetter.areas);
    EXPECT_EQ(withKey.replyFiles, withLetter.replyFiles);
  }
}

// Letters without a command, and the ones other commands keep, change nothing.
TEST_F(LetterCommands, OtherLettersDoNothing) {
  warmUp();
  Outcome quiet = runOnce({Key::Right});
  for (KeyCode letter : {KeyCode('x'), KeyCode('q'), KeyCode('4'), KeyCode('0'), KeyCode('!')}) {
    SCOPED_TRACE(std::string(1, static_cast<char>(letter)));
    Outcome typed = runOnce({letter, Key::Right});
    ASSERT_EQ(typed.frames.size(), quiet.frames.size() + 1);
    EXPECT_EQ(firstDifference({typed.frames.back()}, {quiet.frames.back()}), "");
    EXPECT_EQ(typed.index, quiet.index);
  }
}

}  // namespace
}  // namespace kvl::test

namespace kvl::test {
namespace {

using namespace literals;
using Keys = std::vector<KeyCode>;

std::map<int, std::string> areaLinesOf(const std::string& path) { return areaLines(readFile(path)); }

// A write-back that fails is told on the last row with the choice: Enter
// tries again, Esc leaves the board without its changes.
class WriteBackFailureTest : public ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    for (int i = 0; i < 3; ++i) board.add(1, 2);
    board.write(dir);
    before = readFile(dataFile(".IND"));
  }
  // Del on the first message, Esc, the update dialog's first choice, then
  // `answers` to the failure note.
  void leaveDeletingTheFirst(const Keys& answers) {
    terminal.pushKeys({Key::Del, Key::Esc, Key::Enter});
    for (KeyCode k : answers) terminal.pushKey(k);
    EXPECT_EQ(readingLoop(*session), ReadingLoopResult::Ended);
    EXPECT_EQ(terminal.keysLeft(), 0u);
  }
  // The note row as it stood when key `k` was read.
  void expectTold(std::size_t k) {
    ASSERT_LT(k, terminal.keyRows.size());
    EXPECT_EQ(terminal.keyRows[k][24],
              padded(" Tallennus ei onnistu: DATA/TESTBBS.IND. Enter yrittää uudelleen, Esc poistuu"_cp.str(), 80));
    for (int c = 1; c <= 80; ++c) {
      EXPECT_EQ(terminal.keyCells[k][24][c - 1].fg, Colour::NoteText) << c;
      EXPECT_EQ(terminal.keyCells[k][24][c - 1].bg, Colour::NoteBackground) << c;
    }
  }
  std::string before;
};

TEST_F(WriteBackFailureTest, EnterTriesAgainAndTheChangesAreWritten) {
  RenameFaultOn fault(".IND", 0, 2);
  // Told twice (the second try fails too), written at the third.
  leaveDeletingTheFirst({Key::Enter, 'x', Key::Enter});
  EXPECT_EQ(fault.failed(), 2);
  expectTold(3);
  expectTold(4);  // another key leaves the note up, with the refused-key tone
  expectTold(5);
  EXPECT_EQ(terminal.tones().size(), 1u);
  EXPECT_EQ(readIndexFile(dataFile(".IND")).size(), 2u);
  EXPECT_EQ(areaLinesOf(dataFile(".BBS"))[1].substr(0, 4), "1 2 ");
  EXPECT_FALSE(fileExists(dir + "DATA/TESTBBS.JRN"));
}

TEST_F(WriteBackFailureTest, EscLeavesTheOldBoard) {
  RenameFaultOn fault(".IND");
  leaveDeletingTheFirst({Key::Esc});
  expectTold(3);
  EXPECT_EQ(readFile(dataFile(".IND")), before);
  EXPECT_FALSE(fileExists(dir + "DATA/TESTBBS.JRN"));
}

}  // namespace
}  // namespace kvl::test
