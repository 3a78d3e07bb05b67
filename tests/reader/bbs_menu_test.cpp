/*
 * Runs the reader's board menu on a memory terminal and checks the screens it recorded. A screen
 * test writes its .INF files, if it has any, queues its keys, lets runReader go to its end and
 * then looks at the frames, where frame n is the screen standing when key n, counted from 0, is
 * taken. What becomes of long names and short or empty files is checked on the items themselves,
 * through collectMenuItems and readMenuItem.
 */
#include "reader/bbs_menu.h"

#include <algorithm>

#include "platform/cp437.h"
#include "reader/reader_program.h"
#include "reader_fixture.h"

namespace kvl::test {
namespace {

using namespace literals;

class BbsMenuTest : public ReaderTest {
 protected:
  void writeInf(const std::string& file, const std::vector<std::string>& lines) {
    writeFile(dir + "DATA/" + file, crlfLines(lines));
  }
  // Runs the whole program on the memory terminal with `keys`.
  int runProgram(const std::vector<KeyCode>& keys) {
    // The whole key list goes in first, because runReader returns only when the program has ended;
    // the list has to lead to that end itself.
    for (KeyCode k : keys) terminal.pushKey(k);
    Config config;
    config.version = "2.1";
    return runReader(screen, config);
  }
  // Rows and columns count from 1 here, while the raw keyRows and keyCells count from 0: row 4,
  // column 27 is index 3 and offset 26 there.
  std::string text(std::size_t f, int row, int column, std::size_t n) const {
    return frameText(frame(f), row, column, n);
  }
  const Cell& cell(std::size_t f, int row, int column) const { return frameCell(frame(f), row, column); }
};

TEST_F(BbsMenuTest, TitleScreenAndOneItem) {
  board.name = "Kuvelon testilauta";
  board.add(1, 2);
  board.write(dir);
  EXPECT_EQ(runProgram({Key::Up, Key::Down, Key::Esc}), 0);
  const std::size_t f = 0;
  EXPECT_EQ(text(f, 4, 5, 15), std::string(15, ' '));
  EXPECT_EQ(text(f, 5, 5, 15), "  K U V E L O  ");
  EXPECT_EQ(text(f, 6, 5, 15), "     2.1       ");
  EXPECT_EQ(text(f, 7, 5, 15), "   Qwk-lukija  ");
  EXPECT_EQ(text(f, 8, 5, 15), std::string(15, ' '));
  for (int r = 4; r <= 8; ++r) {
    EXPECT_EQ(cell(f, r, 5).bg, Colour::Magenta);
    EXPECT_EQ(cell(f, r, 19).bg, Colour::Magenta);
    EXPECT_EQ(cell(f, r, 5).fg, Colour::White);
  }
  // The shadow lies one column right of the box and one row below it. The half blocks, 0xDC at the
  // top and 0xDF at the bottom, make it start and end in mid-row, and column 5 of row 9 stays
  // blank.
  EXPECT_EQ(text(f, 4, 20, 1), "\xdc");
  for (int r = 5; r <= 8; ++r) EXPECT_EQ(text(f, r, 20, 1), "\xdb");
  EXPECT_EQ(text(f, 9, 6, 15), std::string(15, '\xdf'));
  EXPECT_EQ(cell(f, 9, 6).fg, Colour::Cyan);
  EXPECT_EQ(cell(f, 9, 6).bg, Colour::Blue);
  EXPECT_EQ(text(f, 9, 5, 1), " ");
  EXPECT_EQ(text(f, 2, 38, 23), "Valitse BBS-järjestelmä"_cp.str());
  EXPECT_EQ(text(f, 22, 4, 16), "Enter -  Valitse");
  EXPECT_EQ(text(f, 23, 4, 15), "Esc   -  Poistu");
  EXPECT_EQ(cell(f, 22, 4).fg, Colour::White);
  // The help key of a terminal that keeps F1 to itself is named beside it.
  EXPECT_EQ(text(f, 20, 6, 19), "Ohje: F1/? lukiessa");
  // Notices at their places, each ending before the list's column 27.
  for (auto [row, column] : {std::pair{10, 11}, {11, 5}, {12, 11}, {14, 8}, {16, 4}, {17, 5}, {18, 4}, {19, 5}, {20, 6}}) {
    EXPECT_NE(text(f, row, column, 1), " ") << row;
    EXPECT_EQ(text(f, row, column - 1, 1), " ") << row;
    EXPECT_EQ(text(f, row, 26, 1), " ") << row;
  }
  // The one item, selected, at row 4 column 27; rows below empty cyan.
  EXPECT_EQ(text(f, 4, 27, 49), padded("Kuvelon testilauta", 40) + " 15.01.97");
  EXPECT_EQ(cell(f, 4, 27).bg, Colour::Magenta);
  EXPECT_EQ(cell(f, 4, 75).bg, Colour::Magenta);
  EXPECT_EQ(cell(f, 5, 27).bg, Colour::Cyan);
  EXPECT_EQ(text(f, 23, 27, 49), std::string(49, ' '));
  EXPECT_EQ(cell(f, 23, 75).bg, Colour::Cyan);
  EXPECT_EQ(cell(f, 24, 27).bg, Colour::Blue);
  // Up and Down change nothing; Esc ends with the terminal given back.
  EXPECT_EQ(terminal.frames[1], terminal.frames[0]);
  EXPECT_EQ(terminal.frames[2], terminal.frames[0]);
  EXPECT_FALSE(terminal.started());
  EXPECT_EQ(screen.cursorShape(), CursorUnderline);
}

TEST_F(BbsMenuTest, ItemsFromInfFiles) {
  writeInf("A.INF", {"VERYLONGNAME", std::string(45, 'N'), "Sysop", "Lukija", "01-15-1997,21:45:02", "3", "1"});
  writeInf("B.INF", {"LYHYT", "Lyhyt", "s", "u", "12-31-2001,00:00:00"});
  writeInf("C.INF", {"KESKEN", "Vain kaksi riviä"_cp.str()});
  writeFile(dir + "DATA/D.INF", "");
  // The items come in file name order. Eight characters of the identifier and 40 of the name are
  // kept, the date turns from month-day-year into day.month.year, and a file that stops before its
  // date shows " ..". An empty file still gives an item; a missing one does not.
  std::vector<MenuItem> items = collectMenuItems();
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].bbsId, "VERYLONG");
  EXPECT_EQ(items[0].text, std::string(40, 'N') + " 15.01.97");
  EXPECT_EQ(items[1].text, padded("Lyhyt", 40) + " 31.12.01");
  EXPECT_EQ(items[1].text.size(), 49u);
  EXPECT_EQ(items[2].text, padded("Vain kaksi riviä"_cp, 40) + " ..");
  EXPECT_EQ(items[3].bbsId, "");
  MenuItem item;
  EXPECT_FALSE(readMenuItem(dir + "DATA/PUUTTUU.INF", item));
}

TEST_F(BbsMenuTest, AtMostFiftyItems) {
  for (int i = 0; i < 51; ++i) {
    char name[16];
    // Two digits keep name order and number order the same: B02 sorts before B10.
    std::snprintf(name, sizeof name, "B%02d.INF", i);
    writeInf(name, {"B" + std::to_string(i), "Lauta " + std::to_string(i), "", "", "01-15-1997,21:45:02"});
  }
  EXPECT_EQ(collectMenuItems().size(), 50u);
  // 49 Downs reach the fiftieth item; the other 11 change nothing, so the frames before and after
  // the last Down are equal.
  std::vector<KeyCode> keys(60, Key::Down);
  keys.push_back(Key::Esc);
  EXPECT_EQ(runProgram(keys), 0);
  // The last item reachable is the fiftieth, on the list's bottom row.
  EXPECT_EQ(text(60, 23, 27, 8), "Lauta 49");
  EXPECT_EQ(cell(60, 23, 27).bg, Colour::Magenta);
  EXPECT_EQ(terminal.frames[59], terminal.frames[60]);
}

// The list fills the window from row 4 to the row two above the last, and
// keeps rows 4-23 of the standard screen on 24 rows.
TEST_F(BbsMenuTest, TheListFillsTheWindow) {
  for (int i = 0; i < 50; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "B%02d.INF", i);
    writeInf(name, {"B" + std::to_string(i), "Lauta " + std::to_string(i), "", "", "01-15-1997,21:45:02"});
  }
  for (auto [rows, columns] : {std::pair{24, 80}, {30, 100}, {43, 132}}) {
    SCOPED_TRACE(rows);
    // The terminal goes on recording from run to run, so without clearing, at(0) and at(60) would
    // still show the first window size.
    terminal.keyRows.clear();
    terminal.keyCells.clear();
    terminal.setWindowSize(rows, columns);
    std::vector<KeyCode> keys(60, Key::Down);
    keys.push_back(Key::Esc);
    EXPECT_EQ(runProgram(keys), 0);
    const auto& shown = terminal.keyCells.at(60);
    ASSERT_EQ(static_cast<int>(shown.size()), rows);
    // 24 rows give max(23, 22) = 23, 30 give 28 and 43 give 41. The first screen ends with item
    // lastRow - 4, so 30 rows show Lauta 0 to Lauta 24.
    const int lastRow = std::max(23, rows - 2);
    const std::size_t last = static_cast<std::size_t>(lastRow - 1);
    EXPECT_EQ(terminal.keyRows.at(60)[last].substr(26, 8), "Lauta 49");
    EXPECT_EQ(shown[last][26].bg, Colour::Magenta);
    EXPECT_EQ(terminal.keyRows.at(0)[3].substr(26, 8), "Lauta 0 ");
    EXPECT_EQ(terminal.keyRows.at(0)[last].substr(26, 8), padded("Lauta " + std::to_string(lastRow - 4), 8));
    EXPECT_EQ(shown[last + 1][26].bg, Colour::Blue);
  }
}

TEST_F(BbsMenuTest, NoPacketsNoticeLeavesTheKeyWaiting) {
  terminal.pushKey('x');
  EXPECT_EQ(runProgram({}), 0);
  // The notice asks for a key, but the program ends without taking it, so the queued 'x' is still
  // there.
  EXPECT_EQ(terminal.keysLeft(), 1u);
  EXPECT_EQ(terminal.presentedRow(12).substr(29, 35), "Yhtään viestipakettia ei ole avattu"_cp.str());
  EXPECT_EQ(terminal.presentedRow(13).substr(29, 34), "Paina jotain näppäinta jatkaaksesi"_cp.str());
  EXPECT_EQ(terminal.presentedCell(12, 30).fg, Colour::White);
  EXPECT_EQ(terminal.presentedCell(12, 30).bg, Colour::Blue);
  EXPECT_FALSE(terminal.started());
  EXPECT_EQ(screen.cursorShape(), CursorUnderline);
}

TEST_F(BbsMenuTest, ChosenBoardIsReadAndTheMenuComesBack) {
  board.add(1, 2);
  board.add(1, 2);
  board.write(dir);
  writeInf("Z.INF", {"TOINEN", "Toinen lauta", "", "", "02-01-1997,10:00:00"});
  // Enter opens TESTBBS (first in name order), Right, Esc, first choice;
  // the menu again, Esc ends.
  EXPECT_EQ(runProgram({Key::Enter, Key::Right, Key::Esc, Key::Enter, Key::Esc}), 0);
  // Frame 1 is the opened board and frame 4 the menu after the board was left. Right moved on to
  // the second message, which is why its entry is marked read below.
  EXPECT_EQ(text(1, 6, 67, 7), "   1/2 ");
  EXPECT_EQ(text(4, 5, 27, 12), padded("Toinen lauta", 12));
  EXPECT_EQ(text(4, 2, 38, 7), "Valitse");
  std::vector<MessageEntry> written = readIndex(dataFile(".IND"));
  ASSERT_EQ(written.size(), 2u);
  EXPECT_TRUE(written[1].flags & MessageFlag::Read);
  EXPECT_FALSE(terminal.started());
  EXPECT_GE(terminal.stops(), 1);
}

TEST_F(BbsMenuTest, RefusedIdentifierOrAreaFileBringsTheMenuBack) {
  // The identifier becomes part of file names such as DATA/NOLLA.BBS, so one with a path in it is
  // refused. NOLLA passes as an identifier, but its area file holds no areas.
  writeInf("A.INF", {"../X", "Huono tunnus", "", "", "02-01-1997,10:00:00"});
  writeInf("B.INF", {"NOLLA", "Nolla aluetta", "", "", "02-01-1997,10:00:00"});
  writeFile(dir + "DATA/NOLLA.BBS", crlfLines({"0", "", "", "0"}));
  writeFile(dir + "DATA/NOLLA.IND", "");
  EXPECT_EQ(runProgram({Key::Enter, Key::Down, Key::Enter, Key::Esc}), 0);
  // Each Enter gave the title screen and the menu again.
  EXPECT_EQ(text(1, 5, 5, 15), "  K U V E L O  ");
  EXPECT_EQ(cell(1, 4, 27).bg, Colour::Magenta);
  EXPECT_EQ(text(3, 5, 27, 13), "Nolla aluetta");
  EXPECT_EQ(cell(3, 4, 27).bg, Colour::Magenta);  // the menu starts on the first item again
  EXPECT_EQ(readFile(dir + "DATA/NOLLA.BBS"), crlfLines({"0", "", "", "0"}));
}

}  // namespace
}  // namespace kvl::test
