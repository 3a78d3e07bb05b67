#include "reader/row_note.h"

#include <array>

#include "toolkit/colours.h"

namespace kvl {

void RowNote::show(std::string_view cp437) {
  text_.assign(cp437.substr(0, Screen::Columns - 2));
  // An empty text would read as "no note".
  if (text_.empty()) text_ = " ";
}

KeyCode RowNote::readKey() {
  if (text_.empty()) return screen_.readKey();

  std::array<Cell, Screen::Columns> under;
  for (int c = 1; c <= Screen::Columns; ++c) under[static_cast<std::size_t>(c - 1)] = screen_.cell(Row, c);
  // Drawing must not move the caller's window, cursor or colours.
  const int top = screen_.windowTop(), left = screen_.windowLeft();
  const int bottom = screen_.windowBottom(), right = screen_.windowRight();
  const int row = screen_.positionRow(), column = screen_.positionColumn();
  const int fg = screen_.textColor(), bg = screen_.background();

  std::string line = " " + text_;
  line.resize(Screen::Columns, ' ');
  screen_.setWindow(Row, 1, Row, Screen::Columns);
  screen_.setBackground(Colour::NoteBackground);
  screen_.setTextColor(Colour::NoteText);
  screen_.writeClipped(line);
  text_.clear();

  screen_.setWindow(top, left, bottom, right);
  screen_.setPosition(row, column);
  screen_.setTextColor(fg);
  screen_.setBackground(bg);
  const KeyCode key = screen_.readKey();

  // Back to the owner's cells, each with its own colours.
  screen_.setWindow(Row, 1, Row, Screen::Columns);
  for (int c = 1; c <= Screen::Columns; ++c) {
    const Cell& cell = under[static_cast<std::size_t>(c - 1)];
    screen_.setPosition(1, c);
    screen_.setTextColor(cell.fg);
    screen_.setBackground(cell.bg);
    const char ch = static_cast<char>(cell.ch);
    screen_.writeClipped(std::string_view(&ch, 1));
  }
  screen_.setWindow(top, left, bottom, right);
  screen_.setPosition(row, column);
  screen_.setTextColor(fg);
  screen_.setBackground(bg);
  return key;
}

}  // namespace kvl
