/*
 * Loads small text files into a TextViewer and checks the stored entries, the rows drawn and the
 * tones sounded at either end of the text. Files are written to a temporary directory, and the
 * view is drawn through a Screen onto an in-memory terminal. load() splits the text and draws the
 * first page; keys or scroll() then move top, the 0-based entry on the view's first row. In these
 * tests lineCount is the index of the last entry, and a final line break leaves an empty entry
 * after the text, which shapes the scroll limits expected here.
 */
#include "toolkit/text_viewer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/padded.h"
#include "tests/support/temp_dir_test.h"
#include "toolkit/memory_terminal.h"

namespace kvl {
namespace {

class TextViewerTest : public test::TempDirTest {
 protected:
  TextViewerTest() : TempDirTest("kvl-viewer") {}

  // Every call writes the same path, so a second file in one test replaces the first.
  std::string writeFile(const std::string& bytes) {
    std::string path = dir_ + "TEXT.TXT";
    // The qualifier is needed: an unqualified call would find the one-argument member and not
    // compile.
    test::writeFile(path, bytes);
    return path;
  }
  // Lines "line 1" .. "line n", each ended by CR LF.
  std::string numbered(int n) {
    std::string bytes;
    for (int i = 1; i <= n; ++i) bytes += "line " + std::to_string(i) + "\r\n";
    return writeFile(bytes);
  }
  // row and height must be set before load(), which draws the page at once.
  std::unique_ptr<TextViewer> make(int row, int height) {
    auto v = std::make_unique<TextViewer>(screen);
    v->row = static_cast<std::int16_t>(row);
    v->height = static_cast<std::int16_t>(height);
    return v;
  }
  // A whole screen row.
  static std::string padded(std::string_view s) { return test::padded(s, Screen::Columns); }
  // The row a view shows for line n (1-based), or a blank row.
  static std::string lineRow(int n) { return padded(n > 0 ? "line " + std::to_string(n) : ""); }
  // Checks text only, over the full 80 columns; rows past lastLine must be blank.
  void expectView(int row, int height, int firstLine, int lastLine) {
    for (int i = 0; i < height; ++i) {
      int n = firstLine + i;
      EXPECT_EQ(screen.rowText(row + i), lineRow(n <= lastLine ? n : 0)) << "row " << row + i;
    }
  }

  MemoryTerminal term;
  Screen screen{term};
};

TEST_F(TextViewerTest, TenLinesInTwentyFourRows) {
  auto v = make(1, 24);
  ASSERT_EQ(v->load(numbered(10)), TextViewer::LoadResult::Loaded);
  // Ten lines fill entries 0 to 9, and the empty entry after the last CR LF is number 10.
  EXPECT_EQ(v->lineCount, 10);
  expectView(1, 24, 1, 10);
  for (int r = 1; r <= 24; ++r) EXPECT_EQ(screen.cell(r, 80).bg, Colour::Blue) << r;
  EXPECT_EQ(screen.cell(11, 1).fg, Colour::LightGray);
  auto before = screen.rowText(1);
  v->handleKey(Key::Down);
  v->handleKey(Key::Up);
  // With the whole text in view neither line key can move, so each sounds a tone. The list keeps
  // growing through a test; PgDn at the end stays silent.
  EXPECT_EQ(term.tones(), (std::vector<std::pair<unsigned, unsigned>>{{880, 2}, {880, 2}}));
  v->handleKey(Key::PgDn);
  EXPECT_EQ(v->top, 0);
  expectView(1, 24, 1, 10);
}

TEST_F(TextViewerTest, ThirtyLinesPageAndLineMoves) {
  auto v = make(1, 24);
  ASSERT_EQ(v->load(numbered(30)), TextViewer::LoadResult::Loaded);
  v->scroll(+2);
  EXPECT_EQ(v->top, 6);
  expectView(1, 24, 7, 30);

  ASSERT_EQ(v->load(numbered(30)), TextViewer::LoadResult::Loaded);
  EXPECT_EQ(v->top, 0);
  // Single lines go one entry further than pages, to top 7, where the empty entry 30 takes the
  // last row. The eighth Down cannot move and sounds the tone.
  for (int i = 0; i < 7; ++i) v->handleKey(Key::Down);
  EXPECT_TRUE(term.tones().empty());
  EXPECT_EQ(v->top, 7);
  expectView(1, 24, 8, 30);  // one blank row under the last line
  EXPECT_EQ(screen.cell(24, 1).bg, Colour::Blue);
  v->handleKey(Key::Down);
  EXPECT_EQ(term.tones().size(), 1u);
  EXPECT_EQ(v->top, 7);
  v->handleKey(Key::Up);
  expectView(1, 24, 7, 30);
}

TEST_F(TextViewerTest, HundredLinesInTwentyOneRowsByPages) {
  screen.setPosition(1, 1);
  screen.write("title row");
  auto v = make(4, 21);
  ASSERT_EQ(v->load(numbered(100)), TextViewer::LoadResult::Loaded);
  const int down[] = {22, 43, 64, 80};
  for (int first : down) {
    v->handleKey(Key::PgDn);
    EXPECT_EQ(v->top + 1, first);
    expectView(4, 21, first, 100);
  }
  v->handleKey(Key::PgDn);
  EXPECT_EQ(v->top + 1, 80);
  const int up[] = {59, 38, 17, 1};
  for (int first : up) {
    v->handleKey(Key::PgUp);
    EXPECT_EQ(v->top + 1, first);
    expectView(4, 21, first, 100);
  }
  EXPECT_TRUE(term.tones().empty());
  // The rows above and below the view are not touched, and the window is whole again.
  EXPECT_EQ(screen.rowText(1), padded("title row"));
  EXPECT_EQ(screen.rowText(25), padded(""));
  v->handleKey(Key::Down);
  v->handleKey(Key::Down);
  v->handleKey(Key::Up);
  expectView(4, 21, 2, 100);
  // Positions are relative to the window, so one left set after a line scroll would shift whatever
  // the caller draws next.
  EXPECT_EQ(screen.windowTop(), 1);
  EXPECT_EQ(screen.windowBottom(), 25);
  EXPECT_EQ(screen.rowText(1), padded("title row"));
  EXPECT_EQ(screen.rowText(25), padded(""));
}

TEST_F(TextViewerTest, MoreThanFourHundredLinesKeepsTheFirstFourHundred) {
  auto v = make(1, 24);
  ASSERT_EQ(v->load(numbered(401)), TextViewer::LoadResult::Loaded);
  // Entries 0 to 399 are all in use, so here the last index belongs to a real line and not to an
  // empty entry.
  EXPECT_EQ(v->lineCount, 399);
  EXPECT_STREQ(v->lines[399], "line 400");
  for (int i = 0; i < 20; ++i) v->handleKey(Key::PgDn);
  EXPECT_EQ(v->top, 399 - 24);
  expectView(1, 24, 376, 399);  // entry 399 (line 400) lies just under the view
  v->handleKey(Key::Down);
  expectView(1, 24, 377, 400);
  v->handleKey(Key::Down);
  EXPECT_EQ(term.tones().size(), 1u);
}

TEST_F(TextViewerTest, LineRuleColours) {
  auto v = make(1, 24);
  // The \xFE byte at the start of a line marks it: it is not shown, and the line is drawn in
  // yellow. A '>' as first or third character gives white, but as fifth it has no effect. Keep a
  // character that is not a hex digit after \xFE, or the compiler reads it as part of the escape.
  std::string text = "\xFEmarked\r\n>quoted\r\nab>third\r\nabcd>fifth\r\n\xFE\r\nplain\r\n";
  ASSERT_EQ(v->load(writeFile(text)), TextViewer::LoadResult::Loaded);
  EXPECT_EQ(screen.rowText(1), padded("marked"));
  EXPECT_EQ(screen.cell(1, 1).fg, Colour::Yellow);
  EXPECT_EQ(screen.cell(2, 1).fg, Colour::White);
  EXPECT_EQ(screen.cell(3, 1).fg, Colour::White);
  EXPECT_EQ(screen.cell(4, 1).fg, Colour::LightGray);
  EXPECT_EQ(screen.rowText(5), padded(""));
  // A line holding nothing but the mark is blank, yet its cells still have the marked colour.
  EXPECT_EQ(screen.cell(5, 1).fg, Colour::Yellow);
  EXPECT_EQ(screen.cell(6, 1).fg, Colour::LightGray);
  for (int r = 1; r <= 6; ++r) EXPECT_EQ(screen.cell(r, 40).bg, Colour::Blue);
}

TEST_F(TextViewerTest, LineScrollDrawsTheNewLineByTheRule) {
  std::string text;
  for (int i = 1; i <= 5; ++i) text += "line " + std::to_string(i) + "\r\n";
  text += "\xFEmarked\r\n";
  auto v = make(2, 5);
  ASSERT_EQ(v->load(writeFile(text)), TextViewer::LoadResult::Loaded);
  // The view covers rows 2 to 6, so the sixth line comes in on row 6, while rows 1 and 7 must keep
  // their black background.
  v->scroll(+1);
  EXPECT_EQ(screen.rowText(6), padded("marked"));
  EXPECT_EQ(screen.cell(6, 1).fg, Colour::Yellow);
  EXPECT_EQ(screen.cell(6, 80).bg, Colour::Blue);
  EXPECT_EQ(screen.rowText(1), padded(""));
  EXPECT_EQ(screen.cell(1, 1).bg, Colour::Black);
  EXPECT_EQ(screen.cell(7, 1).bg, Colour::Black);
}

TEST_F(TextViewerTest, LineScrollsMoveTheRowsAndDrawOnlyTheNewOne) {
  auto v = make(3, 4);
  ASSERT_EQ(v->load(numbered(10)), TextViewer::LoadResult::Loaded);
  // Marks on the view's rows: a scroll carries them along, a redraw would
  // paint over them.
  screen.setPosition(4, 70);
  screen.write("#");
  screen.setPosition(6, 70);
  screen.write("%");
  v->handleKey(Key::Down);
  EXPECT_EQ(screen.rowText(3), padded("line 2").replace(69, 1, "#"));
  EXPECT_EQ(screen.rowText(5), padded("line 4").replace(69, 1, "%"));
  EXPECT_EQ(screen.rowText(6), padded("line 5"));
  EXPECT_EQ(screen.cell(6, 80).bg, Colour::Blue);
  v->handleKey(Key::Up);
  EXPECT_EQ(screen.rowText(3), padded("line 1"));
  EXPECT_EQ(screen.rowText(4), padded("line 2").replace(69, 1, "#"));
  EXPECT_EQ(screen.rowText(6), padded("line 4").replace(69, 1, "%"));
  EXPECT_EQ(screen.cell(3, 80).bg, Colour::Blue);
  EXPECT_EQ(screen.rowText(2), padded(""));
  EXPECT_EQ(screen.rowText(7), padded(""));
  EXPECT_TRUE(term.tones().empty());
  v->handleKey(Key::Up);
  EXPECT_EQ(term.tones().size(), 1u);
}

TEST_F(TextViewerTest, ALineWithACarriageReturnLooksTheSameScrolledIn) {
  // A lone CR byte is part of the line, one cell like any other byte, on a
  // page redraw and on a line scroll alike.
  std::string text = "one\r\ntwo\r\nab\rXY\r\n";
  auto v = make(1, 2);
  ASSERT_EQ(v->load(writeFile(text)), TextViewer::LoadResult::Loaded);
  v->handleKey(Key::Down);
  std::string scrolled = screen.rowText(2);
  // top is already at the page limit, 3 - 2 = 1, so this key repaints the page without moving it,
  // and the row drawn by the line scroll can be compared with a full redraw.
  v->handleKey(Key::PgDn);
  EXPECT_EQ(v->top, 1);
  EXPECT_EQ(screen.rowText(2), scrolled);
  EXPECT_EQ(scrolled, padded("ab\rXY"));
  v->handleKey(Key::Up);
  v->handleKey(Key::Down);
  EXPECT_EQ(screen.rowText(2), padded("ab\rXY"));
}

TEST_F(TextViewerTest, FourHundredLinesOfSeventyNine) {
  // The full capacity: a line of exactly 79 characters is one entry, its
  // line break taken with it.
  std::string bytes;
  for (int i = 1; i <= 400; ++i) {
    std::string line = "L" + std::to_string(i);
    line.resize(79, static_cast<char>('a' + i % 26));
    bytes += line + "\r\n";
  }
  auto v = make(1, 24);
  ASSERT_EQ(v->load(writeFile(bytes)), TextViewer::LoadResult::Loaded);
  EXPECT_EQ(v->lineCount, 399);
  EXPECT_EQ(std::string(v->lines[0]).substr(0, 3), "L1b");
  EXPECT_EQ(std::strlen(v->lines[0]), 79u);
  EXPECT_EQ(std::string(v->lines[399]).substr(0, 5), "L400k");
  EXPECT_EQ(std::strlen(v->lines[399]), 79u);
  v->handleKey(Key::PgDn);
  EXPECT_EQ(v->top, 24);
  for (int i = 0; i < 20; ++i) v->handleKey(Key::PgDn);
  EXPECT_EQ(v->top, 375);
  EXPECT_EQ(screen.rowText(24).substr(0, 5), "L399j");
  // An entry holds at most 79 characters, so column 80 stays blank even beside a full line.
  EXPECT_EQ(screen.rowText(24)[79], ' ');
  v->handleKey(Key::Down);
  EXPECT_EQ(screen.rowText(24).substr(0, 5), "L400k");
  EXPECT_EQ(screen.rowText(24).substr(79), " ");
  EXPECT_EQ(screen.rowText(23).substr(0, 5), "L399j");
  v->handleKey(Key::Down);
  EXPECT_EQ(term.tones().size(), 1u);
  for (int i = 0; i < 20; ++i) v->handleKey(Key::PgUp);
  EXPECT_EQ(v->top, 0);
  EXPECT_EQ(screen.rowText(1).substr(0, 3), "L1b");
  v->handleKey(Key::Up);
  EXPECT_EQ(term.tones().size(), 2u);
}

TEST_F(TextViewerTest, ViewOnTheBottomRowDoesNotScrollTheScreen) {
  screen.setPosition(1, 1);
  screen.write("title row");
  // Rows 2 to 25 include the bottom right cell. If drawing there wrapped, the screen would scroll
  // and the title would leave row 1.
  auto v = make(2, 24);
  ASSERT_EQ(v->load(numbered(40)), TextViewer::LoadResult::Loaded);
  EXPECT_EQ(screen.rowText(1), padded("title row"));
  expectView(2, 24, 1, 40);
  v->handleKey(Key::PgDn);
  expectView(2, 24, 17, 40);
  EXPECT_EQ(screen.rowText(1), padded("title row"));
}

TEST_F(TextViewerTest, LongLineTakesTwoEntries) {
  auto v = make(1, 24);
  std::string longLine(79, 'a');
  longLine += std::string(21, 'b');
  ASSERT_EQ(v->load(writeFile(longLine + "\r\nnext\r\n")), TextViewer::LoadResult::Loaded);
  // The 100 characters are cut after 79, and the other 21 become an entry of their own. "next"
  // moves to entry 2, and the empty entry after it makes lineCount 3.
  EXPECT_EQ(std::string(v->lines[0]), std::string(79, 'a'));
  EXPECT_EQ(std::string(v->lines[1]), std::string(21, 'b'));
  EXPECT_STREQ(v->lines[2], "next");
  EXPECT_EQ(v->lineCount, 3);
}

TEST_F(TextViewerTest, LastLineWithoutLineBreakIsShown) {
  auto v = make(1, 24);
  ASSERT_EQ(v->load(writeFile("one\r\ntwo")), TextViewer::LoadResult::Loaded);
  // Without a final line break no empty entry follows, so the last index is that of "two".
  EXPECT_EQ(v->lineCount, 1);
  EXPECT_EQ(screen.rowText(2), padded("two"));
}

TEST_F(TextViewerTest, ShortLoadClearsAnEarlierLongerText) {
  auto v = make(1, 24);
  ASSERT_EQ(v->load(numbered(30)), TextViewer::LoadResult::Loaded);
  ASSERT_EQ(v->load(numbered(3)), TextViewer::LoadResult::Loaded);
  // Rows 4 to 24 must be blank again, so a load has to clear the whole view and not just the rows
  // it fills.
  expectView(1, 24, 1, 3);
}

TEST_F(TextViewerTest, MissingFileReturnsOneAndDrawsNothing) {
  auto v = make(1, 24);
  int before = 0;
  for (int r = 1; r <= 25; ++r) before += screen.rowText(r) == padded("") ? 1 : 0;
  EXPECT_EQ(v->load(dir_ + "NOFILE.TXT"), TextViewer::LoadResult::CannotOpen);
  // A drawn view would be blue; black shows that the failed load left the screen alone.
  EXPECT_EQ(screen.cell(1, 1).bg, Colour::Black);
  EXPECT_EQ(before, 25);
  EXPECT_EQ(v->lineCount, 0);
  // With nothing loaded there is nowhere to move, so the key only sounds the tone.
  v->handleKey(Key::Down);
  EXPECT_EQ(term.tones().size(), 1u);
}

}  // namespace
}  // namespace kvl
