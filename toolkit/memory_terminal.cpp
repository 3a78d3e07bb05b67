#include "toolkit/memory_terminal.h"

#include <algorithm>

namespace kvl {

void MemoryTerminal::pushKey(KeyCode key) {
  if (isExtendedKey(key)) {
    script_.push_back(0);
    script_.push_back(key - ExtendedKeyBase);
  } else {
    script_.push_back(key);
  }
}

void MemoryTerminal::pushKeys(std::initializer_list<KeyCode> keys) {
  for (KeyCode key : keys) pushKey(key);
}

void MemoryTerminal::pushText(std::string_view cp437) {
  for (char c : cp437) script_.push_back(static_cast<unsigned char>(c));
}

void MemoryTerminal::pushRaw(int value) { script_.push_back(value); }

const Cell& MemoryTerminal::presentedCell(int row, int column) const {
  row = std::clamp(row, 1, Screen::Rows);
  column = std::clamp(column, 1, Screen::Columns);
  return shown_[(row - 1) * Screen::Columns + (column - 1)];
}

std::string MemoryTerminal::presentedRow(int row) const {
  std::string text(Screen::Columns, ' ');
  for (int c = 1; c <= Screen::Columns; ++c)
    text[c - 1] = static_cast<char>(presentedCell(row, c).ch);
  return text;
}

void MemoryTerminal::start() {
  started_ = true;
  ++starts_;
}

void MemoryTerminal::stop() {
  started_ = false;
  ++stops_;
}

void MemoryTerminal::present(const Screen& screen) {
  ++presents_;
  for (int r = 1; r <= Screen::Rows; ++r)
    for (int c = 1; c <= Screen::Columns; ++c)
      shown_[(r - 1) * Screen::Columns + (c - 1)] = screen.cell(r, c);
  cursorRow_ = screen.cursorScreenRow();
  cursorColumn_ = screen.cursorScreenColumn();
  cursorVisible_ = cursorShapeVisible(screen.cursorShape());
}

int MemoryTerminal::readRawKey() {
  if (script_.empty()) throw ScriptExhausted();
  int value = script_.front();
  script_.pop_front();
  return value;
}

bool MemoryTerminal::keyWaiting() { return !script_.empty(); }

void MemoryTerminal::tone(unsigned frequency, unsigned tenths) {
  tones_.emplace_back(frequency, tenths);
}

void MemoryTerminal::suspend() {
  suspended_ = true;
  ++suspends_;
}

void MemoryTerminal::resume() {
  suspended_ = false;
  ++resumes_;
}

}  // namespace kvl
