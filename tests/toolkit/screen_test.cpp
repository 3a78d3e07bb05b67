/*
 * Checks how Screen turns positions, windows, colours and writes into cells, and how it passes
 * keys, tones and start or stop requests to its terminal. Each test works on a fresh Screen over
 * an in-memory terminal and reads the result back through cell() and rowText(). Many tests first
 * give each row its own letter, A to Y, so that a scroll shows up as a shifted letter. Positions
 * are relative to the current window, while cell() and rowText() take screen coordinates, so
 * expected values often add the window's offset.
 */
#include "toolkit/screen.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/cp437.h"
#include "tests/support/padded.h"
#include "toolkit/memory_terminal.h"

namespace kvl {
namespace {

using namespace kvl::literals;

// A whole screen row.
std::string padded(std::string_view s) { return test::padded(s, Screen::Columns); }

class ScreenTest : public ::testing::Test {
 protected:
  // Fills every row with its own letter so that moved rows can be told apart.
  void fillRows() {
    // Call this before setWindow(), since the positions set here are window-relative. The clipped
    // write matters on row 25, where a plain write of 80 characters would wrap and scroll the rows
    // just filled.
    for (int r = 1; r <= Screen::Rows; ++r) {
      screen.setPosition(r, 1);
      screen.writeClipped(std::string(Screen::Columns, static_cast<char>('A' + r - 1)));
    }
  }
  // Looks at column 1 only, so it cannot show changes in a window that starts further right.
  char rowLetter(int r) const { return screen.rowText(r)[0]; }

  // Must stay above screen, which is constructed from it.
  MemoryTerminal term;
  Screen screen{term};
};

// One write of length characters from a given start. The end position is window-relative, but the
// probe is a screen cell, chosen so that its letter tells a scrolled window from one that stayed
// put.
struct WrapCase {
  const char* name;
  int top, left, bottom, right;  // window
  int row, column;               // start position, window-relative
  int length;                    // characters '*' written
  int endRow, endColumn;         // position afterwards
  int probeRow, probeColumn;     // a screen cell that shows whether the window moved
  char probe;
};
void PrintTo(const WrapCase& c, std::ostream* os) { *os << c.name; }


class WrapTest : public ScreenTest, public ::testing::WithParamInterface<WrapCase> {};

// The position wraps as soon as the last column is written, without waiting for another character.
// Hence 80 characters on row 25 scroll at once, and 79 leave the position on column 80 with
// nothing moved.
TEST_P(WrapTest, CursorAndScroll) {
  const WrapCase& c = GetParam();
  fillRows();
  screen.setWindow(c.top, c.left, c.bottom, c.right);
  screen.setPosition(c.row, c.column);
  screen.write(std::string(c.length, '*'));
  EXPECT_EQ(screen.positionRow(), c.endRow);
  EXPECT_EQ(screen.positionColumn(), c.endColumn);
  EXPECT_EQ(screen.cell(c.probeRow, c.probeColumn).ch, c.probe);
  // Rows outside the window never change.
  for (int r = 1; r <= Screen::Rows; ++r)
    if (r < c.top || r > c.bottom) {
      EXPECT_EQ(screen.rowText(r), std::string(80, 'A' + r - 1)) << r;
    }
}

// In window_two_scrolls the window is ten columns wide and the write starts at column 5 of its
// last row: six characters fill the row and scroll it, the other ten fill the next row and scroll
// again. Screen row 5 therefore ends with the letter of row 7, 'G'. In single_row_window the
// scroll wipes the only row, so the stars just written are gone.
INSTANTIATE_TEST_SUITE_P(
    Cases, WrapTest,
    ::testing::Values(
        WrapCase{"row24_80", 1, 1, 25, 80, 24, 1, 80, 25, 1, 25, 1, 'Y'},
        WrapCase{"row25_80", 1, 1, 25, 80, 25, 1, 80, 25, 1, 1, 1, 'B'},
        WrapCase{"row25_79", 1, 1, 25, 80, 25, 1, 79, 25, 80, 1, 1, 'A'},
        WrapCase{"row1_81", 1, 1, 25, 80, 1, 1, 81, 2, 2, 2, 2, 'B'},
        WrapCase{"window_edge", 5, 10, 8, 19, 1, 1, 10, 2, 1, 6, 10, 'F'},
        WrapCase{"window_last_row_edge", 5, 10, 8, 19, 4, 1, 10, 4, 1, 5, 10, 'F'},
        WrapCase{"window_two_scrolls", 5, 10, 8, 19, 4, 5, 16, 4, 1, 5, 10, 'G'},
        WrapCase{"single_row_window", 10, 1, 10, 80, 1, 1, 80, 1, 1, 10, 1, ' '}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ScreenTest, FullRowOnRow24ChangesOnlyThatRow) {
  fillRows();
  screen.setPosition(24, 1);
  screen.setTextColor(14);
  screen.write(std::string(80, '='));
  for (int r = 1; r <= 25; ++r)
    EXPECT_EQ(screen.rowText(r), std::string(80, r == 24 ? '=' : static_cast<char>('A' + r - 1)));
}

TEST_F(ScreenTest, FullRowOnRow25ScrollsTheWholeScreen) {
  fillRows();
  screen.setBackground(2);
  screen.setPosition(25, 1);
  screen.write(std::string(80, '='));
  // After one scroll, row r shows the letter that row r + 1 had.
  for (int r = 1; r <= 23; ++r) EXPECT_EQ(rowLetter(r), 'A' + r) << r;
  EXPECT_EQ(screen.rowText(24), std::string(80, '='));
  EXPECT_EQ(screen.rowText(25), std::string(80, ' '));
  EXPECT_EQ(screen.cell(25, 1).bg, Colour::Green);  // scrolled in with the current background
}

TEST_F(ScreenTest, WrapStaysInsideTheWindowColumns) {
  fillRows();
  screen.setWindow(3, 10, 6, 14);
  screen.write("12345678");
  // The window is five columns wide, so "678" continues at column 10 of the next row and the
  // letters on both sides stay.
  EXPECT_EQ(screen.rowText(3), padded(std::string(9, 'C') + "12345" + std::string(66, 'C')));
  EXPECT_EQ(screen.rowText(4), padded(std::string(9, 'D') + "678" + std::string(68, 'D')));
}

TEST_F(ScreenTest, LineFeedAndCarriageReturn) {
  screen.setWindow(2, 5, 4, 20);
  screen.setPosition(1, 4);
  // The line feed also returns to the window's first column: 'c' lands on screen column 5, and
  // after the carriage return 'X' replaces it, leaving 'd' beside it.
  screen.write("ab\ncd\rX");
  EXPECT_EQ(screen.cell(2, 8).ch, 'a');
  EXPECT_EQ(screen.cell(3, 5).ch, 'X');
  EXPECT_EQ(screen.cell(3, 6).ch, 'd');
  EXPECT_EQ(screen.positionRow(), 2);
  EXPECT_EQ(screen.positionColumn(), 2);
  // A line feed on the window's last row scrolls it.
  screen.setPosition(3, 1);
  screen.write("\n");
  EXPECT_EQ(screen.positionRow(), 3);
  EXPECT_EQ(screen.cell(2, 5).ch, 'X');
  EXPECT_EQ(screen.cell(4, 5).ch, ' ');
}

TEST_F(ScreenTest, ClippedWriteStopsAtTheWindowEdge) {
  fillRows();
  screen.setWindow(3, 10, 5, 19);
  screen.setPosition(3, 5);
  screen.writeClipped("0123456789");
  // Window column 5 is screen column 14, so six characters fit up to column 19. The position then
  // rests on the last column, 10, instead of wrapping.
  EXPECT_EQ(screen.rowText(5), std::string(13, 'E') + "012345" + std::string(61, 'E'));
  EXPECT_EQ(screen.positionRow(), 3);
  EXPECT_EQ(screen.positionColumn(), 10);
  EXPECT_EQ(screen.rowText(3)[9], 'C');  // nothing scrolled
  screen.setPosition(1, 1);
  screen.writeClipped("a\nb");
  // A clipped write gives the line feed byte a cell of its own; it does not move to a new row.
  EXPECT_EQ(screen.rowText(3).substr(9, 3), "a\nb");
  EXPECT_EQ(screen.positionColumn(), 4);
}

TEST_F(ScreenTest, ReversedWindowBoundsAreSwapped) {
  screen.setWindow(20, 70, 3, 10);
  EXPECT_EQ(screen.windowTop(), 3);
  EXPECT_EQ(screen.windowLeft(), 10);
  EXPECT_EQ(screen.windowBottom(), 20);
  EXPECT_EQ(screen.windowRight(), 70);
  // With the bounds put in order the window starts at row 3, column 10, so this position is screen
  // row 4, column 12.
  screen.setPosition(2, 3);
  screen.write("x");
  EXPECT_EQ(screen.cell(4, 12).ch, 'x');
}

TEST_F(ScreenTest, PositionOutsideTheWindowIsIgnored) {
  screen.setWindow(5, 5, 10, 30);
  screen.setPosition(3, 4);
  // The window has 6 rows and 26 columns, so row 7 here and column 27 below are each just outside.
  // Such a call keeps the old position; it does not clamp to the edge.
  screen.setPosition(7, 1);
  EXPECT_EQ(screen.positionRow(), 3);
  EXPECT_EQ(screen.positionColumn(), 4);
  screen.setPosition(1, 27);
  EXPECT_EQ(screen.positionColumn(), 4);
}

TEST_F(ScreenTest, ColoursAreStoredPerCell) {
  screen.setTextColor(30);
  // 13 is 8 + 5, and 5 is what the cell keeps. Text colours have a wider range: 30 is stored
  // unchanged, while 47 = 32 + 15 becomes 15.
  screen.setBackground(13);  // only 0-7
  screen.write("Q");
  EXPECT_EQ(screen.cell(1, 1), (Cell{'Q', 30, 5}));
  screen.setTextColor(47);
  EXPECT_EQ(screen.textColor(), 15);
}

TEST_F(ScreenTest, ScrollInMiddleWindowLeavesOtherRows) {
  fillRows();
  screen.setWindow(3, 1, 20, 80);
  screen.setPosition(4, 6);
  screen.setBackground(1);
  // A positive step moves the contents up. The position stays where it was, and the freed row
  // takes the current background.
  screen.scrollWindow(+1);
  EXPECT_EQ(screen.positionRow(), 4);
  EXPECT_EQ(screen.positionColumn(), 6);
  for (int r = 1; r <= 25; ++r) {
    if (r < 3 || r > 20) {
      EXPECT_EQ(rowLetter(r), 'A' + r - 1) << r;
    } else if (r < 20) {
      EXPECT_EQ(rowLetter(r), 'A' + r) << r;
    }
  }
  EXPECT_EQ(screen.rowText(20), std::string(80, ' '));
  EXPECT_EQ(screen.cell(20, 40).bg, Colour::Blue);

  screen.scrollWindow(-1);
  EXPECT_EQ(screen.rowText(3), std::string(80, ' '));
  // Scrolling back does not restore the lost row: 'C' left the window in the first scroll, so row
  // 3 is blank and 'D' is on row 4 again.
  EXPECT_EQ(rowLetter(4), 'D');
  EXPECT_EQ(rowLetter(19), 'S');
  EXPECT_EQ(rowLetter(21), 'U');
}

TEST_F(ScreenTest, ScrollOfNarrowWindowKeepsColumnsOutside) {
  fillRows();
  screen.setWindow(2, 3, 4, 5);
  screen.scrollWindow(+1);
  // Only columns 3 to 5 move; the letters of rows 2 and 4 outside them stay.
  EXPECT_EQ(screen.rowText(2).substr(0, 6), "BBCCCB");
  EXPECT_EQ(screen.rowText(4).substr(0, 6), "DD   D");
}

TEST_F(ScreenTest, ClearWindowAndClearScreen) {
  fillRows();
  screen.setWindow(10, 20, 12, 30);
  screen.setBackground(4);
  screen.setPosition(2, 2);
  screen.clearWindow();
  EXPECT_EQ(screen.positionRow(), 1);
  EXPECT_EQ(screen.positionColumn(), 1);
  EXPECT_EQ(screen.rowText(11), padded(std::string(19, 'K') + std::string(11, ' ') + std::string(50, 'K')));
  EXPECT_EQ(screen.cell(11, 20).bg, Colour::Red);
  EXPECT_EQ(screen.cell(11, 19).bg, Colour::Black);
  EXPECT_EQ(rowLetter(9), 'I');

  screen.setBackground(2);
  screen.setPosition(3, 3);
  // The small window is still set, yet all 25 rows are cleared, unlike clearWindow() above.
  screen.clearScreen();
  EXPECT_EQ(screen.positionRow(), 1);
  EXPECT_EQ(screen.positionColumn(), 1);
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(screen.rowText(r), std::string(80, ' '));
  EXPECT_EQ(screen.cell(1, 1).bg, Colour::Green);
  EXPECT_EQ(screen.cell(25, 80).bg, Colour::Green);
}

TEST_F(ScreenTest, ExtendedKeyIsOneKeyCode) {
  term.pushKeys({Key::Up, 'a', 132, Key::CtrlF12});
  // An extended key is 1000 plus its scan code, 72 for the up arrow, which keeps it apart from
  // byte characters such as 132.
  EXPECT_EQ(screen.readKey(), 1072);
  EXPECT_EQ(screen.readKey(), 'a');
  EXPECT_EQ(screen.readKey(), 132);  // ä is a character, not an extended key
  EXPECT_EQ(screen.keyWaiting(), true);
  EXPECT_EQ(screen.readKey(), 1138);
  EXPECT_FALSE(screen.keyWaiting());
  // With the script used up, a read throws, so a test that reads too many keys fails instead of
  // waiting.
  EXPECT_THROW(screen.readKey(), ScriptExhausted);
}

TEST_F(ScreenTest, DosKeysFollowTheKeyboardConvention) {
  term.pushKey(Key::PgDn);
  term.pushText("ä"_cp);
  // An extended key takes two reads, first 0 and then the scan code; a character takes one. Three
  // reads thus use two keys and present the screen twice.
  EXPECT_EQ(screen.readDosKey(), 0);
  EXPECT_EQ(screen.readDosKey(), 81);
  EXPECT_EQ(screen.readDosKey(), 0x84);
  EXPECT_EQ(term.presents(), 2) << "the scan code is no key read of its own";
}

TEST_F(ScreenTest, ReadKeyPresentsFirst) {
  screen.setCursorShape(CursorHidden);
  screen.setPosition(3, 7);
  screen.write("hi");
  term.pushKey('x');
  EXPECT_EQ(term.presents(), 0);
  // The drawing reaches the terminal only at this read, so a user sees the current screen before
  // being asked for a key. The cursor is at 7 + 2 = 9.
  screen.readKey();
  EXPECT_EQ(term.presents(), 1);
  EXPECT_EQ(term.presentedRow(3), padded("      hi"));
  EXPECT_FALSE(term.presentedCursorVisible());
  EXPECT_EQ(term.presentedCursorColumn(), 9);
}

TEST_F(ScreenTest, VideoModeSuspendAndTone) {
  screen.setVideoMode(VideoMode::Text80x25);
  EXPECT_TRUE(term.started());
  screen.suspend();
  EXPECT_TRUE(term.suspended());
  // Taken while suspended, so that the difference counts only what resume() presents.
  int before = term.presents();
  screen.resume();
  EXPECT_FALSE(term.suspended());
  EXPECT_EQ(term.presents(), before + 1);  // everything drawn again
  screen.tone(880, 2);
  ASSERT_EQ(term.tones().size(), 1u);
  EXPECT_EQ(term.tones()[0], (std::pair<unsigned, unsigned>(880, 2)));
  screen.setVideoMode(VideoMode::StartupMode);
  EXPECT_FALSE(term.started());
  EXPECT_EQ(term.stops(), 1);
}

TEST_F(ScreenTest, CursorShape) {
  EXPECT_EQ(screen.cursorShape(), CursorUnderline);
  screen.setCursorShape(CursorHidden);
  EXPECT_EQ(screen.cursorShape(), 0x2000);
  EXPECT_FALSE(cursorShapeVisible(screen.cursorShape()));
}

}  // namespace
}  // namespace kvl
