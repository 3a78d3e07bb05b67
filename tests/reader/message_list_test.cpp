/*
 * Checks the message list's movement, colours and column layout by drawing it on an in-memory
 * screen and reading the cells back. make() fills the session's table with read messages of area 1
 * and sets up list and screen; a test then changes entries, places the current row and top row,
 * and calls move(), draw() or handleKey(). The list and the session share the position: the
 * current entry is in the session, the top row in the list. Tests that need wide area numbers call
 * setLoaded() again after changing them.
 */
#include "reader/message_list.h"

#include "platform/cp437.h"
#include "reader_fixture.h"

namespace kvl::test {
namespace {

using namespace literals;

// The list alone on the screen, over entries made in memory.
class MessageListTest : public ReaderTest {
 protected:
  // The default height of 5 is what the page steps and top rows expected by the ListMoves cases
  // are worked out from.
  void make(int count, int height = 5) {
    for (int i = 0; i < count; ++i) {
      MessageEntry& e = entry(i);
      e = MessageEntry{};
      e.flags = MessageFlag::Present | MessageFlag::Read;
      setField(e.from, padded("Lähettäjä "_cp.str() + std::to_string(i), 25));
      setField(e.to, padded("Vastaanottaja", 25));
      setField(e.subject, padded("Aihe " + std::to_string(i), 25));
      setField(e.date, "15.01.97");
      e.area = 1;
    }
    list->setLoaded(count);
    list->height = static_cast<std::int16_t>(height);
    // A black screen, so a cell the list does not write can be told from its blue rows.
    screen.setBackground(0);
    screen.clearScreen();
  }
  // Sets the position directly, without the checks of move() and without drawing.
  void at(int current, int top) {
    session->current = current;
    list->topIndex = top;
  }
  const Cell& cell(int row, int column) const { return screen.cell(row, column); }
  // Rows and columns count from 1 as on the screen. Column 0 would wrap around in the subtraction
  // and make substr throw.
  std::string text(int row, int column, std::size_t n) const { return screen.rowText(row).substr(column - 1, n); }
};

struct MoveCase {
  const char* name;
  int count;
  int current, top;
  std::vector<int> deleted;
  // A step of 1 or -1 goes to the next or previous entry, 2 or -2 a page down or up.
  int step;
  int wantCurrent, wantTop;
};

class ListMoves : public MessageListTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(ListMoves, KeepTheCurrentEntryVisible) {
  const MoveCase& c = GetParam();
  make(c.count);
  // An entry without the Present bit is a deleted one, which moving passes over.
  for (int d : c.deleted) entry(d).flags = MessageFlag::Read;
  at(c.current, c.top);
  list->move(c.step);
  EXPECT_EQ(session->current, c.wantCurrent);
  EXPECT_EQ(list->topIndex, c.wantTop);
}

// With five rows, NextSkipsDeleted goes from 3 past 4-7 to 8, and the top becomes 8 - 4 = 4, which
// puts 8 on the last row. PageUpOntoDeleted goes from 13 to 8, finds 8 and 7 deleted and stops on
// 6. NextStopsOnDeletedLast finds nothing present up to the end and stays on the last entry, 5,
// although it is deleted.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListMoves,
    ::testing::Values(MoveCase{"PageDownClampsToLast", 12, 9, 5, {}, 2, 11, 10},
                      MoveCase{"PageDownToLastPage", 12, 7, 6, {}, 2, 11, 7},
                      MoveCase{"PageDownShortList", 3, 0, 0, {}, 2, 2, 0},
                      MoveCase{"PageUpShortList", 3, 2, 0, {}, -2, 0, 0},
                      MoveCase{"PageUp", 20, 14, 12, {}, -2, 9, 7},
                      MoveCase{"PageUpNearStart", 20, 8, 5, {}, -2, 0, 0},
                      MoveCase{"NextSkipsDeleted", 12, 3, 0, {4, 5, 6, 7}, 1, 8, 4},
                      MoveCase{"PreviousSkipsDeleted", 12, 8, 4, {4, 5, 6, 7}, -1, 3, 3},
                      MoveCase{"NextStopsOnDeletedLast", 6, 2, 0, {3, 4, 5}, 1, 5, 1},
                      MoveCase{"PreviousAtStart", 6, 0, 0, {}, -1, 0, 0},
                      MoveCase{"NextAtEnd", 6, 5, 1, {}, 1, 5, 1},
                      MoveCase{"PageDownOntoDeleted", 20, 2, 0, {7, 8}, 2, 9, 5},
                      MoveCase{"PageUpOntoDeleted", 20, 13, 11, {8, 7}, -2, 6, 6},
                      MoveCase{"EmptyTable", 0, 0, 0, {}, 2, 0, 0}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(MessageListTest, ReadRowIsExactly80ColumnsInItsColours) {
  make(3);
  entry(0).area = 6;
  entry(0).flags = MessageFlag::Present | MessageFlag::Read | MessageFlag::Personal | MessageFlag::MarkF7 | MessageFlag::MarkF8 | MessageFlag::Replied;
  at(1, 0);
  list->draw();
  std::string row = listRow(screen, 1);
  // Area 4 columns, date 5 and a blank make 10. The sender takes 11-29, the addressee 31-49, the
  // subject 51-75, with blanks between. Column 77 is empty because the message is read; 78, 79 and
  // 80 hold the F7, F8 and replied markers.
  EXPECT_EQ(row, "6   15.01 " + padded("Lähettäjä 0"_cp, 19) + " " + padded("Vastaanottaja", 19) + " " + padded("Aihe 0", 25) +
                     " " + " \xfe" + "\xfe\xfe");
  // Area 6 is green (6 modulo 4 = 2), the addressee blinks.
  EXPECT_EQ(cell(1, 1).fg, Colour::Green);
  EXPECT_EQ(cell(1, 5).fg, Colour::Green);
  EXPECT_EQ(cell(1, 11).fg, Colour::LightGreen);
  // Green is 2, and the added 16 is the blink.
  EXPECT_EQ(cell(1, 31).fg, 2 + 16);
  EXPECT_EQ(cell(1, 51).fg, Colour::White);
  EXPECT_EQ(cell(1, 78).fg, Colour::LightRed + Colour::Blink);
  EXPECT_EQ(cell(1, 79).fg, Colour::LightCyan);
  EXPECT_EQ(cell(1, 80).fg, Colour::Green);
  EXPECT_EQ(cell(1, 80).bg, Colour::Blue);
  // The current row is on magenta, the others on blue.
  for (int c = 1; c <= 80; ++c) EXPECT_EQ(cell(2, c).bg, Colour::Magenta) << c;
  EXPECT_EQ(cell(3, 40).bg, Colour::Blue);
}

// A board with areas numbered 1000 or more: every row's area column is six
// wide and the sender seventeen characters, so the markers keep columns
// 77-80 and the columns line up across areas.
TEST_F(MessageListTest, WideAreaNumbersKeepTheRowAt80Columns) {
  make(3);
  entry(0).area = 0;
  entry(1).area = 2001;
  entry(2).area = 32767;
  for (int i = 0; i < 3; ++i)
    entry(i).flags = MessageFlag::Present | MessageFlag::Read | MessageFlag::MarkF7 | MessageFlag::MarkF8 | MessageFlag::Replied;
  // The areas were changed after make() had called setLoaded, so it is called again before
  // drawing. The area column gains two columns and the sender loses two, 6 + 17 = 4 + 19, and
  // everything from column 30 on stays in place.
  list->setLoaded(3);
  list->draw();
  const char* areas[] = {"0     ", "2001  ", "32767 "};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(listRow(screen, i + 1), std::string(areas[i]) + "15.01 " + padded("Lähettäjä "_cp.str() + std::to_string(i), 17) +
                                         " " + padded("Vastaanottaja", 19) + " " + padded("Aihe " + std::to_string(i), 25) +
                                         " " + " \xfe" + "\xfe\xfe")
        << i;
    EXPECT_EQ(cell(i + 1, 13).fg, Colour::LightGreen) << i;  // the sender starts after the wider area column
    EXPECT_EQ(cell(i + 1, 80).fg, Colour::Green) << i;   // the replied marker is still in column 80
  }
  // A board without such areas keeps the narrow column.
  entry(1).area = 999;
  entry(2).area = 7;
  list->setLoaded(3);
  list->draw();
  EXPECT_EQ(listRow(screen, 2).substr(0, 10), "999 15.01 ");
}

TEST_F(MessageListTest, UnreadRowIsCutAtColumn80) {
  make(1, 1);
  entry(0).flags = MessageFlag::Present | MessageFlag::MarkF8;
  entry(0).area = 13;
  // With a height of 1 the list owns only row 1, so the X is lost only if the row runs over into
  // the next one.
  screen.setPosition(2, 1);
  screen.write("X");
  list->draw();
  // The unread marker in column 77 pushes the others one to the right: the F8 marker, in column 79
  // on a read row, is now in 80.
  EXPECT_EQ(text(1, 76, 5), " \xfe  \xfe");
  EXPECT_EQ(cell(1, 77).fg, Colour::Yellow);
  EXPECT_EQ(cell(1, 80).fg, Colour::LightCyan);
  EXPECT_EQ(cell(1, 1).fg, Colour::LightMagenta);  // area 13: light magenta
  EXPECT_EQ(cell(2, 1).ch, 'X');
}

TEST_F(MessageListTest, DeletedRowIsLightBlue) {
  make(2);
  entry(1).flags = MessageFlag::Read | MessageFlag::Personal;
  list->draw();
  for (int c : {1, 5, 11, 51}) EXPECT_EQ(cell(2, c).fg, Colour::LightBlue) << c;
  // Light blue is 9; a personal message's addressee still blinks when it is deleted.
  EXPECT_EQ(cell(2, 31).fg, 9 + 16);
}

TEST_F(MessageListTest, AreaColours) {
  make(4);
  // Indexed by the area number modulo 4; areas 4 to 7 give 0 to 3.
  const int colours[4] = {Colour::LightCyan, Colour::LightMagenta, Colour::Green, Colour::LightRed};
  for (int i = 0; i < 4; ++i) entry(i).area = static_cast<std::int16_t>(i + 4);
  list->draw();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(cell(i + 1, 1).fg, colours[i]);
}

TEST_F(MessageListTest, RowsPastTheTableAreBlankBlue) {
  make(2);
  list->draw();
  EXPECT_EQ(listRow(screen, 3).substr(0, 79), std::string(79, ' '));
  EXPECT_EQ(cell(3, 79).bg, Colour::Blue);
  EXPECT_EQ(cell(3, 80).bg, Colour::Black);  // column 80 is not the list's
}

TEST_F(MessageListTest, FieldsCannotMoveTheCursor) {
  make(2);
  // A line feed or carriage return written as it is would move the cursor and spoil this row or
  // the next, so both must come out as blanks.
  setField(entry(0).from, padded("Rivin\nvaihto\r", 25));
  list->draw();
  EXPECT_EQ(text(1, 11, 14), "Rivin vaihto  ");
  EXPECT_EQ(text(2, 11, 11), "Lähettäjä 1"_cp.str());
}

TEST_F(MessageListTest, KeysMoveTheList) {
  make(12);
  // From 0 the page goes to 5, then Down 6, Up 5, Up 4, and a page up from there stops at 0. F7 is
  // not a movement key and leaves the position alone.
  list->handleKey(Key::PgDn);
  EXPECT_EQ(session->current, 5);
  list->handleKey(Key::Down);
  list->handleKey(Key::Up);
  list->handleKey(Key::Up);
  EXPECT_EQ(session->current, 4);
  list->handleKey(Key::PgUp);
  EXPECT_EQ(session->current, 0);
  list->handleKey(Key::F7);
  EXPECT_EQ(session->current, 0);
}

}  // namespace
}  // namespace kvl::test
