#include "reader/row_note.h"

#include "reader/message_viewer.h"
#include "reader_fixture.h"

namespace kvl::test {
namespace {

// The note over the viewer of the first layout (rows 7-25), a 40-line text.
class RowNoteTest : public ::testing::Test {
 protected:
  RowNoteTest() : screen(terminal), viewer(screen), note(screen) {}
  void SetUp() override {
    viewer.row = 7;
    viewer.height = 19;
    viewer.statusRow = 6;
    viewer.lines.resize(40);
    for (int i = 0; i < 40; ++i)
      viewer.lines[static_cast<std::size_t>(i)] = (i % 3 == 0 ? "> Lainaus " : "Rivi ") + std::to_string(i + 1);
    viewer.takeLines(40);
    screen.setBackground(Colour::Black);
    screen.clearScreen();
    // The rows come from the lines: showing and hiding the kludge lines
    // (none here) makes them.
    viewer.toggleKludges();
    viewer.toggleKludges();
    viewer.topRow = 0;
    viewer.draw();
  }
  std::vector<Cell> row(int r) const {
    std::vector<Cell> out;
    for (int c = 1; c <= Screen::Columns; ++c) out.push_back(screen.cell(r, c));
    return out;
  }
  FrameTerminal terminal;
  Screen screen;
  MessageViewer viewer;
  RowNote note;
};

TEST_F(RowNoteTest, ShownAtTheKeyReadThenTheRowIsTheViewersAgain) {
  const std::vector<Cell> before = row(25);
  note.show("Tallennettu: VIESTI.TXT");
  EXPECT_TRUE(note.pending());
  EXPECT_EQ(row(25), before) << "drawn only at the key read";

  terminal.pushKey(Key::F12);
  EXPECT_EQ(note.readKey(), Key::F12);
  const auto& shown = terminal.frames.back();
  EXPECT_EQ(frameText(shown, 25, 1, 80), padded(" Tallennettu: VIESTI.TXT", 80));
  for (int c : {1, 2, 40, 80}) {
    EXPECT_EQ(frameCell(shown, 25, c).fg, Colour::NoteText) << c;
    EXPECT_EQ(frameCell(shown, 25, c).bg, Colour::NoteBackground) << c;
  }
  for (int r = 7; r <= 24; ++r) EXPECT_EQ(frameText(shown, r, 1, 79), padded(viewer.lines[static_cast<std::size_t>(r - 7)], 79)) << r;

  // Every cell back with its own colours (column 80 is not the viewer's).
  EXPECT_EQ(row(25), before);
  EXPECT_FALSE(note.pending());

  // The next key shows the row as it is.
  terminal.pushKey(Key::Down);
  note.readKey();
  EXPECT_EQ(frameText(terminal.frames.back(), 25, 1, 80), screen.rowText(25));
}

TEST_F(RowNoteTest, AScrollAfterTheNoteDoesNotCarryIt) {
  note.show("Tiedostoa ei voi kirjoittaa");
  terminal.pushKeys({Key::Down, Key::Up});
  for (int step : {+1, -1}) {
    viewer.scroll(moveStepForKey(note.readKey()));
    for (int r = 7; r <= 25; ++r) {
      const std::string& line = viewer.lines[static_cast<std::size_t>(viewer.topRow + r - 7)];
      EXPECT_EQ(screen.rowText(r).substr(0, line.size()), line) << step << " row " << r;
      EXPECT_EQ(screen.cell(r, 1).bg, Colour::Blue) << step << " row " << r;
      EXPECT_EQ(screen.cell(r, 1).fg, quoteColour(line)) << step << " row " << r;
    }
  }
}

TEST_F(RowNoteTest, KeepsTheCallersWindowCursorAndColours) {
  screen.setWindow(8, 20, 17, 60);
  screen.setPosition(3, 5);
  screen.setTextColor(Colour::Yellow);
  screen.setBackground(Colour::Cyan);
  // A later note replaces an earlier one; a long one is cut to the row.
  note.show("ensimmäinen");
  note.show(std::string(100, 'x'));
  terminal.pushKey(Key::Esc);
  note.readKey();
  EXPECT_EQ(frameText(terminal.frames.back(), 25, 1, 80), " " + std::string(78, 'x') + " ");
  EXPECT_EQ(terminal.presentedCursorRow(), 10);
  EXPECT_EQ(terminal.presentedCursorColumn(), 24);
  EXPECT_EQ(screen.windowTop(), 8);
  EXPECT_EQ(screen.windowRight(), 60);
  EXPECT_EQ(screen.positionRow(), 3);
  EXPECT_EQ(screen.positionColumn(), 5);
  EXPECT_EQ(screen.textColor(), Colour::Yellow);
  EXPECT_EQ(screen.background(), Colour::Cyan);
}

}  // namespace
}  // namespace kvl::test
