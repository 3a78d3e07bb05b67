// The reading screen and its dialogs in windows of other sizes than 80 x 25:
// the layouts reach the last row, rows wrap at the width less one, lists fill
// the height, boxes stand centred, and a change of size redraws what is open.
#include <algorithm>
#include <string>

#include "platform/file_io.h"
#include "reader/reading_loop.h"
#include "reader_fixture.h"

namespace kvl::test {
namespace {

using Keys = std::vector<KeyCode>;

struct WindowSize {
  int rows, columns;
};

class WindowSizeTest : public ReaderTest, public ::testing::WithParamInterface<WindowSize> {
 protected:
  // 62 areas of one message each; the first message 100 lines long, the
  // second one line of 60 words.
  void writeBoard() {
    for (int i = 0; i < 62; ++i) board.add(1 + i, 3);
    board.messages[0].body = Board::lines(100);
    std::string words;
    for (int i = 0; i < 60; ++i) words += "sana ";
    board.messages[1].body = {words};
    board.write(dir);
    writeFile(dir + "LUKU.KHL", crlfLines(Board::lines(100, "Ohje ")));
  }
  ReadingLoopResult run(const Keys& keys) {
    for (KeyCode k : keys) terminal.pushKey(k);
    terminal.pushKeys({Key::Esc, Key::Enter});
    ReadingLoopResult result = readingLoop(*session);
    EXPECT_EQ(terminal.keysLeft(), 0u);
    return result;
  }
  // The screen as key `k` was read.
  std::string row(std::size_t k, int r) const { return terminal.keyRows.at(k).at(static_cast<std::size_t>(r - 1)); }
  const Cell& cell(std::size_t k, int r, int c) const {
    return terminal.keyCells.at(k).at(static_cast<std::size_t>(r - 1)).at(static_cast<std::size_t>(c - 1));
  }
  std::string text(std::size_t k, int r, int c, std::size_t n) const {
    return row(k, r).substr(static_cast<std::size_t>(c - 1), n);
  }
};

TEST_P(WindowSizeTest, TheWholeWindowIsUsed) {
  const int R = GetParam().rows, C = GetParam().columns;
  const int rs = R > 25 ? (R - 25) / 2 : 0, cs = (C - 80) / 2;
  terminal.setWindowSize(R, C);
  screen.setVideoMode(VideoMode::Text80x25);
  ASSERT_EQ(screen.rows(), R);
  ASSERT_EQ(screen.columns(), C);
  writeBoard();
  ASSERT_EQ(run({Key::Right, Key::CtrlF12, Key::ShiftF12, Key::F12, Key::F1, Key::Esc, Key::F4, Key::Esc}), ReadingLoopResult::Ended);
  ASSERT_EQ(terminal.keyRows.size(), 10u);
  for (const auto& rows : terminal.keyRows) {
    ASSERT_EQ(static_cast<int>(rows.size()), R);
    ASSERT_EQ(static_cast<int>(rows[0].size()), C);
  }

  // Layout 1: five list rows, the separator on row 6 across the width, the
  // viewer on rows 7 to R (R - 6 rows); number and percentage at the right edge.
  for (int c = 1; c <= C; ++c) ASSERT_EQ(cell(0, 6, c).bg, Colour::Black) << c;
  EXPECT_EQ(cell(0, 1, C).bg, Colour::Magenta);  // the bar reaches the edge
  EXPECT_EQ(text(0, 6, C - 13, 8), "   1/62 ");
  const int percent = (R - 6) * 100 / 100;
  EXPECT_EQ(text(0, 6, C - 3, 4), std::to_string(percent) + "% ");
  EXPECT_EQ(text(0, R, 1, 8), padded("Rivi " + std::to_string(R - 6), 8));
  EXPECT_EQ(text(0, 7, 1, 7), "Rivi 1 ");

  // A long line wraps at the last blank within C - 1 columns.
  const int words = (C - 1) / 5;
  std::string first;
  for (int i = 0; i < words; ++i) first += "sana ";
  EXPECT_EQ(text(1, 7, 1, static_cast<std::size_t>(C - 1)), padded(first, static_cast<std::size_t>(C - 1)));
  EXPECT_EQ(text(1, 8, 1, 5), "sana ");

  // Layout 3: the list fills all but the 4 viewer rows and the separator.
  for (int r = 1; r <= R - 5; ++r) ASSERT_NE(text(2, r, 1, 3), "   ") << r;
  for (int c = 1; c <= C; ++c) ASSERT_EQ(cell(2, R - 4, c).bg, Colour::Black) << c;
  EXPECT_EQ(text(2, R - 4, C - 13, 8), "   2/62 ");

  // Layout 2: one list row, the viewer on rows 3 to R.
  for (int c = 1; c <= C; ++c) ASSERT_EQ(cell(3, 2, c).bg, Colour::Black) << c;
  EXPECT_EQ(cell(3, R, 1).bg, Colour::Blue);
  EXPECT_EQ(text(3, 3, 1, 5), "sana ");

  // The help text on every row but the last, which tells the way out.
  EXPECT_EQ(text(5, 1, 1, 7), "Ohje 1 ");
  EXPECT_EQ(text(5, R - 1, 1, 8), padded("Ohje " + std::to_string(R - 1), 8));
  EXPECT_EQ(text(5, R, 30 + cs, 21), "Esc - poistu ohjeesta");
  EXPECT_EQ(cell(5, R - 1, C).bg, Colour::Blue);

  // The area list from row 2 down to row 22, or R - 3 on a taller window,
  // centred across the width.
  const int lastAreaRow = std::max(22, R - 3);
  EXPECT_EQ(text(7, 2, 13 + cs, 10), " 1   Alue1");
  EXPECT_EQ(cell(7, lastAreaRow, 13 + cs).bg, Colour::Cyan);
  EXPECT_NE(cell(7, lastAreaRow + 1, 13 + cs).bg, Colour::Cyan);

  // The packet update box, centred.
  EXPECT_EQ(text(9, 9 + rs, 24 + cs, 13), "Viestipaketin");
  EXPECT_EQ(cell(9, 8 + rs, 20 + cs).bg, Colour::Cyan);
  EXPECT_NE(cell(9, 8 + rs, 19 + cs).bg, Colour::Cyan);
}

INSTANTIATE_TEST_SUITE_P(Sizes, WindowSizeTest,
                         ::testing::Values(WindowSize{24, 80}, WindowSize{25, 80}, WindowSize{30, 100},
                                           WindowSize{43, 132}, WindowSize{60, 200}),
                         [](const ::testing::TestParamInfo<WindowSize>& size) {
                           return std::to_string(size.param.columns) + "x" + std::to_string(size.param.rows);
                         });

using ResizeTest = WindowSizeTest;

// A change of size redraws the open screen and dialog at once; a window too
// small is waited out, and the screen comes back as it was.
TEST_F(ResizeTest, RedrawsWhatIsOpen) {
  screen.setVideoMode(VideoMode::Text80x25);
  writeBoard();
  terminal.pushKey(Key::Right);
  terminal.pushResize(30, 100);
  terminal.pushKey(Key::Down);
  terminal.pushResize(20, 60);  // too small: the model keeps its size
  terminal.pushResize(25, 80);
  terminal.pushKey(Key::F1);
  terminal.pushResize(43, 132);
  terminal.pushKey(Key::Esc);  // leaves the help
  terminal.pushResize(24, 80);
  terminal.pushKeys({Key::Esc});
  terminal.pushResize(30, 100);
  terminal.pushKeys({Key::Enter});
  ASSERT_EQ(readingLoop(*session), ReadingLoopResult::Ended);
  ASSERT_EQ(terminal.keysLeft(), 0u);
  ASSERT_EQ(terminal.keyRows.size(), 6u);

  // Down read at 100 x 30: the reading screen in its new size.
  EXPECT_EQ(terminal.keyRows[1].size(), 30u);
  EXPECT_EQ(text(1, 6, 87, 8), "   2/62 ");
  std::string wrapped;
  for (int i = 0; i < 19; ++i) wrapped += "sana ";
  EXPECT_EQ(text(1, 7, 1, 99), padded(wrapped, 99));
  // Back at 80 x 25 through a window too small: as before.
  EXPECT_EQ(terminal.keyRows[2].size(), 25u);
  EXPECT_EQ(text(2, 6, 67, 8), "   2/62 ");
  // The help, opened at 80 x 25, redrawn at 132 x 43.
  EXPECT_EQ(terminal.keyRows[3].size(), 43u);
  EXPECT_EQ(text(3, 43, 56, 21), "Esc - poistu ohjeesta");
  EXPECT_EQ(text(3, 42, 1, 8), "Ohje 42 ");
  // The reading screen after the help, at 80 x 24.
  EXPECT_EQ(terminal.keyRows[4].size(), 24u);
  EXPECT_EQ(text(4, 6, 67, 8), "   2/62 ");
  EXPECT_EQ(cell(4, 24, 1).bg, Colour::Blue);
  // The packet update box over the reading screen, both at 100 x 30.
  EXPECT_EQ(terminal.keyRows[5].size(), 30u);
  EXPECT_EQ(text(5, 9 + 2, 24 + 10, 13), "Viestipaketin");
  EXPECT_EQ(text(5, 6, 87, 8), "   2/62 ");
}

// The composer, the save dialog and the search field follow a change of
// size while they are open.
TEST_F(ResizeTest, DialogsFollowTheWindow) {
  screen.setVideoMode(VideoMode::Text80x25);
  writeBoard();
  terminal.pushKey(Key::F5);
  terminal.pushResize(30, 100);
  terminal.pushKeys({Key::Esc, Key::F9});
  terminal.pushResize(43, 132);
  terminal.pushKeys({Key::Esc, '/'});
  terminal.pushResize(24, 80);
  terminal.pushKeys({Key::Esc, Key::Esc, Key::Enter});
  ASSERT_EQ(readingLoop(*session), ReadingLoopResult::Ended);
  ASSERT_EQ(terminal.keysLeft(), 0u);
  ASSERT_EQ(terminal.keyRows.size(), 8u);
  // The composer at 100 x 30: labels at the right edge, the text view down
  // to row 29, the Alt keys on row 30.
  EXPECT_EQ(text(1, 1, 79, 10), "Vastaus # ");
  EXPECT_EQ(text(1, 3, 79, 12), "F10 - Valmis");
  EXPECT_EQ(text(1, 4, 1, 6), ">Rivi ");
  EXPECT_EQ(text(1, 29, 1, 8), ">Rivi 26");
  EXPECT_EQ(text(1, 30, 1, 12), "Alt-2 Kenell");
  // The save box centred on 132 x 43, the field in it.
  EXPECT_EQ(text(3, 10 + 9, 19 + 26 + 1, 25), "Talleta viesti tiedostoon");
  EXPECT_EQ(cell(3, 10 + 9 + 2, 19 + 26 + 1).bg, Colour::Magenta);
  // The search field on the last row of 80 x 24.
  EXPECT_EQ(text(5, 24, 1, 6), "Etsi: ");
  EXPECT_EQ(text(5, 6, 67, 8), "   1/62 ");
}

}  // namespace
}  // namespace kvl::test
