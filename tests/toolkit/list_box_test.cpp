/*
 * Drives a ListBox with keys and direct calls, and compares its selection, its top index and the
 * drawn cells with expected values. The box draws through a Screen onto an in-memory terminal, so
 * no real console is needed. Paging rules are checked by a table of key sequences, drawing and
 * capacity limits by single tests, and the two choice loops by keys queued on the terminal. Item
 * indexes count from 0, while screen rows and columns count from 1.
 */
#include "toolkit/list_box.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "toolkit/memory_terminal.h"

namespace kvl {
namespace {

class ListBoxTest : public ::testing::Test {
 protected:
  // Nothing here calls draw(): the box appears because focus() paints it, and tests that compare
  // rows() straight after make() rely on that. The loop runs to the count passed in, not to
  // box.count, so count must not exceed ListBox::MaxItems.
  void make(int count, int height, int width = 20, int column = 5, int row = 3) {
    box.setup(0, static_cast<std::int16_t>(count), static_cast<std::int16_t>(width));
    box.column = static_cast<std::int16_t>(column);
    box.row = static_cast<std::int16_t>(row);
    box.height = static_cast<std::int16_t>(height);
    for (int i = 0; i < count; ++i) std::snprintf(box.items[i], sizeof box.items[i], "item %d", i);
    box.focus();
  }
  void press(const std::vector<KeyCode>& keys) {
    for (KeyCode k : keys) box.handleKey(k);
  }
  // Holds text only, so two equal snapshots say nothing about colours.
  std::vector<std::string> rows() const {
    std::vector<std::string> out;
    for (int r = 1; r <= Screen::Rows; ++r) out.push_back(screen.rowText(r));
    return out;
  }

  // Members are built in declaration order: screen needs term, and box needs screen.
  MemoryTerminal term;
  Screen screen{term};
  ListBox box{screen};
};

// One paging scenario: a list of count items shown in height rows, the keys pressed, and the
// selected and top indexes expected after the last key.
struct PagingCase {
  const char* name;
  int count, height;
  std::vector<KeyCode> keys;
  int selected, top;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PagingCase.
void PrintTo(const PagingCase& c, std::ostream* os) { *os << c.name; }


class ListBoxPaging : public ListBoxTest, public ::testing::WithParamInterface<PagingCase> {};

TEST_P(ListBoxPaging, SelectedAndTop) {
  const PagingCase& c = GetParam();
  make(c.count, c.height);
  press(c.keys);
  EXPECT_EQ(box.selected, c.selected);
  EXPECT_EQ(box.top, c.top);
  // Whatever the case, the selection must lie on a visible row.
  EXPECT_LE(box.top, box.selected);
  EXPECT_LE(box.selected, box.top + box.height - 1);
}

using K = std::vector<KeyCode>;
const KeyCode D = Key::Down, U = Key::Up, PD = Key::PgDn, PU = Key::PgUp;

// A step moves the view just enough to show the bar: eleven Downs in ten rows give top 11 - 10 + 1
// = 2. A page moves both values by the height: from 21 and 20, PgUp gives 11 and 10. Near the end,
// top may leave blank rows: 12 items page to top 10, showing two. With 21 items the second page
// gives top 11 = 21 - 10, not 20. The case names become test names, so they must be unique and use
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListBoxPaging,
    ::testing::Values(
        PagingCase{"three_down_stops_at_last", 3, 3, K{D, D, D}, 2, 0},
        PagingCase{"three_pgdn", 3, 3, K{PD}, 2, 0},
        PagingCase{"three_pgdn_pgup", 3, 3, K{PD, PU}, 0, 0},
        PagingCase{"thirty_pgdn", 30, 10, K{PD}, 10, 10},
        PagingCase{"thirty_pgdn_twice", 30, 10, K{PD, PD}, 20, 20},
        PagingCase{"thirty_pgdn_thrice", 30, 10, K{PD, PD, PD}, 29, 20},
        PagingCase{"thirty_eleven_down", 30, 10, K{D, D, D, D, D, D, D, D, D, D, D}, 11, 2},
        PagingCase{"thirty_eleven_down_pgup", 30, 10, K{D, D, D, D, D, D, D, D, D, D, D, PU}, 1, 0},
        PagingCase{"up_at_first", 30, 10, K{U}, 0, 0},
        PagingCase{"down_then_up_past_top", 30, 10, K{PD, U}, 9, 9},
        PagingCase{"short_list_pgdn", 4, 10, K{PD}, 3, 0},
        PagingCase{"pgup_from_middle", 30, 10, K{PD, PD, D, PU}, 11, 10},
        PagingCase{"pgup_at_start", 30, 10, K{PU}, 0, 0},
        PagingCase{"pgdn_at_end_stays", 30, 10, K{PD, PD, PD, PD}, 29, 20},
        PagingCase{"pgup_from_height_goes_to_start", 30, 10, K{D, D, D, D, D, D, D, D, D, D, PU}, 0, 0},
        PagingCase{"pgdn_last_page_short", 21, 10, K{PD, PD}, 20, 11},
        PagingCase{"pgdn_selection_capped", 25, 10, K{PD, D, D, D, D, D, PD}, 24, 20},
        PagingCase{"pgdn_rows_past_the_end", 12, 10, K{PD}, 10, 10},
        PagingCase{"pgdn_pgup_back_from_end", 30, 10, K{PD, PD, PD, PU, PU, PU}, 0, 0}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ListBoxTest, DrawColoursAndPadding) {
  box.setup(1, 3, 12);
  EXPECT_EQ(box.top, 1);
  // Only top is reset; the selection stays on item 1, so the bar is expected on row 4.
  box.top = 0;  // show the whole list
  box.column = 5;
  box.row = 3;
  box.height = 4;
  std::strcpy(box.items[0], "one");
  std::strcpy(box.items[1], "two");
  std::strcpy(box.items[2], "exactly12chr");
  box.draw();
  // Unfocused: the bar is blue.
  EXPECT_EQ(screen.rowText(3).substr(4, 12), "one         ");
  EXPECT_EQ(screen.cell(3, 5).bg, Colour::Cyan);
  EXPECT_EQ(screen.cell(3, 5).fg, Colour::White);
  // The bar covers the full width of 12, columns 5 to 16, although "two" has three characters.
  for (int c = 5; c <= 16; ++c) EXPECT_EQ(screen.cell(4, c).bg, Colour::Blue) << c;
  EXPECT_EQ(screen.cell(4, 17).bg, Colour::Black);
  EXPECT_EQ(screen.rowText(5).substr(4, 13), "exactly12chr ");
  EXPECT_EQ(screen.cell(5, 17).bg, Colour::Black);  // no space after an item of the full width
  // The empty fourth row is cyan.
  EXPECT_EQ(screen.rowText(6).substr(4, 12), std::string(12, ' '));
  EXPECT_EQ(screen.cell(6, 16).bg, Colour::Cyan);
  box.focus();
  for (int c = 5; c <= 16; ++c) EXPECT_EQ(screen.cell(4, c).bg, Colour::Magenta) << c;
  EXPECT_EQ(screen.cell(3, 5).bg, Colour::Cyan);
}

// From column 60 only 21 columns remain, so 21 of the 30 characters appear, although the list is
// 10 wide. The x row above would move up if the write wrapped at the bottom corner.
TEST_F(ListBoxTest, LongItemOverwritesToTheRightButStopsAtTheEdge) {
  box.setup(0, 2, 10);
  box.column = 60;
  box.row = 25;
  box.height = 1;
  screen.setPosition(24, 1);
  screen.write(std::string(80, 'x'));  // ends at row 25, column 1
  std::strcpy(box.items[0], "A long item of thirty chars...");
  box.draw();
  EXPECT_EQ(screen.rowText(25).substr(59), "A long item of thirty");
  EXPECT_EQ(screen.rowText(24), std::string(80, 'x'));  // nothing scrolled
  EXPECT_EQ(screen.cell(25, 80).bg, Colour::Blue);
}

TEST_F(ListBoxTest, LongItemInsideAWindow) {
  screen.setWindow(5, 10, 10, 30);
  box.setup(0, 1, 5);
  box.column = 2;
  box.row = 1;
  box.height = 1;
  std::strcpy(box.items[0], "abcdefgh");
  box.draw();
  // Column 2 of a window starting at column 10 is screen column 11, which is index 10 in the row
  // text.
  EXPECT_EQ(screen.rowText(5).substr(10, 9), "abcdefgh ");
}

TEST_F(ListBoxTest, EdgeMovesRedrawTheSameAndOtherKeysDoNotDraw) {
  make(5, 5);
  auto before = rows();
  box.handleKey(Key::Up);
  EXPECT_EQ(rows(), before);
  // Draw over the control: a key that is not a movement must not repaint it.
  screen.setPosition(3, 5);
  screen.write("#####");
  box.handleKey(Key::Enter);
  box.handleKey('a');
  box.handleKey(Key::Left);
  EXPECT_EQ(screen.rowText(3).substr(4, 5), "#####");
  // PgUp at the start changes neither index but still repaints, which removes the marks.
  box.handleKey(Key::PgUp);
  EXPECT_EQ(rows(), before);
  for (int i = 0; i < 4; ++i) box.handleKey(Key::Down);
  auto atEnd = rows();
  box.handleKey(Key::Down);
  EXPECT_EQ(rows(), atEnd);
  EXPECT_EQ(box.selected, 4);
}

TEST_F(ListBoxTest, SetupPutsTheGivenItemOnTheFirstRow) {
  make(30, 10);
  // The item texts survive a second setup(), which is why "item 5" can be drawn without filling
  // the list again.
  box.setup(5, 30, 20);
  box.draw();
  EXPECT_EQ(box.top, 5);
  EXPECT_EQ(screen.rowText(3).substr(4, 6), "item 5");
  EXPECT_EQ(screen.cell(3, 5).bg, Colour::Magenta);  // still focused: the bar is magenta
  // A step of +2 is a page down, 5 + 10 = 15; a step of -1 is one line up, and top follows the bar
  // to 14.
  box.move(+2);
  EXPECT_EQ(box.top, 15);
  EXPECT_EQ(box.selected, 15);
  box.move(-1);
  EXPECT_EQ(box.top, 14);
  EXPECT_EQ(box.selected, 14);
  EXPECT_EQ(screen.rowText(3).substr(4, 7), "item 14");
}

TEST_F(ListBoxTest, MoveWithOtherStepOnlyRedraws) {
  make(5, 3);
  screen.clearScreen();
  box.move(7);
  EXPECT_EQ(box.selected, 0);
  EXPECT_EQ(screen.rowText(3).substr(4, 6), "item 0");
}

// More items than the list holds: the bar stops at the last one it holds.
TEST_F(ListBoxTest, CountBeyondTheCapacityStopsAtTheLastItem) {
  box.setup(0, ListBox::MaxItems + 10, 20);
  EXPECT_EQ(box.count, ListBox::MaxItems);
  box.height = 10;
  // Eight pages of ten rows move the bar by at most 80, so a larger MaxItems may need more rounds
  // here.
  for (int i = 0; i < 8; ++i) box.move(+2);
  EXPECT_EQ(box.selected, ListBox::MaxItems - 1);
  box.setup(0, -3, 20);
  EXPECT_EQ(box.count, 0);
}

TEST_F(ListBoxTest, SetItemCutsAt49CharactersAndIgnoresIndexesOutside) {
  box.setItem(0, std::string(60, 'x'));
  EXPECT_EQ(std::string(box.items[0]), std::string(49, 'x'));
  box.setItem(1, "short");
  EXPECT_STREQ(box.items[1], "short");
  box.setItem(-1, "no");
  box.setItem(ListBox::MaxItems, "no");
  EXPECT_STREQ(box.items[ListBox::MaxItems - 1], "");
}

// A dialog's choice: moves and other keys, Esc among them, go to the list;
// Enter ends it on the item selected, and no key after it is read.
TEST_F(ListBoxTest, ChooseUntilEnterAnswersTheItemSelectedAtEnter) {
  make(4, 4);
  term.pushKeys({Key::Down, Key::Down, Key::Esc, 'x', Key::Up, Key::Enter, 'y'});
  EXPECT_EQ(box.chooseUntilEnter(), 1);
  EXPECT_EQ(box.selected, 1);
  EXPECT_EQ(term.keysLeft(), 1u);
  // The queue now holds 'y', PgDn and Enter. The second choice starts from item 1, ignores 'y',
  // and PgDn stops at the last item, 3.
  term.pushKeys({Key::PgDn, Key::Enter});
  EXPECT_EQ(box.chooseUntilEnter(), 3);
}

// A choice that may be cancelled: Esc answers -1 wherever the bar is, Enter
// the item selected, and an empty list gives -1 for Enter too; no key after
// the answer is read.
TEST_F(ListBoxTest, ChooseOrCancelAnswersTheItemAtEnterAndMinusOneAtEsc) {
  make(4, 4);
  term.pushKeys({Key::Down, Key::Down, 'x', Key::Up, Key::Enter});
  EXPECT_EQ(box.chooseOrCancel(), 1);
  // The bar goes from 1 to 2 before Esc; the answer is -1, but the selection is not put back.
  term.pushKeys({Key::Down, Key::Esc, Key::Enter});
  EXPECT_EQ(box.chooseOrCancel(), -1);
  EXPECT_EQ(box.selected, 2);
  EXPECT_EQ(term.keysLeft(), 1u);
  // The Enter left over, on an empty list.
  make(0, 4);
  EXPECT_EQ(box.chooseOrCancel(), -1);
  EXPECT_EQ(term.keysLeft(), 0u);
}

}  // namespace
}  // namespace kvl
