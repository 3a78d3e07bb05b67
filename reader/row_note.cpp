#include "reader/row_note.h"

#include <vector>

#include "toolkit/colours.h"

namespace kvl {

void RowNote::show(std::string_view cp437) {
  text_.assign(cp437);
  // An empty text would read as "no note".
  if (text_.empty()) text_ = " ";
}

KeyCode RowNote::readKey() {
  if (text_.empty()) return screen_.readKey();

  // The screen's last row, as wide as the screen.
  const int Row = screen_.rows(), Columns = screen_.columns();
  std::vector<Cell> under(static_cast<std::size_t>(Columns));
  for (int c = 1; c <= Columns; ++c) under[static_cast<std::size_t>(c - 1)] = screen_.cell(Row, c);
  // Drawing must not move the caller's window, cursor or colours.
  Screen::DrawStateScope callers(screen_);

  std::string line = " " + text_.substr(0, static_cast<std::size_t>(Columns - 2));
  line.resize(static_cast<std::size_t>(Columns), ' ');
  screen_.setWindow(Row, 1, Row, Columns);
  screen_.setBackground(Colour::NoteBackground);
  screen_.setTextColor(Colour::NoteText);
  screen_.writeClipped(line);
  text_.clear();

  callers.restore();
  const KeyCode key = screen_.readKey();

  // Back to the owner's cells, each with its own colours; after a change of
  // the window's size the owner has drawn the row anew.
  if (screen_.rows() != Row || screen_.columns() != Columns) {
    callers.release();
    return key;
  }
  screen_.setWindow(Row, 1, Row, Columns);
  for (int c = 1; c <= Columns; ++c) {
    const Cell& cell = under[static_cast<std::size_t>(c - 1)];
    screen_.setPosition(1, c);
    screen_.setTextColor(cell.fg);
    screen_.setBackground(cell.bg);
    const char ch = static_cast<char>(cell.ch);
    screen_.writeClipped(std::string_view(&ch, 1));
  }
  return key;
}

}  // namespace kvl
