/*
 * Stands in for a real terminal with everything held in memory. Keys and size changes are queued
 * in one script and come out in order through reading, while presented screens, tones and calls
 * are recorded for later inspection. A size change takes effect only when it reaches the front of
 * the script.
 */
#include "toolkit/memory_terminal.h"

#include <algorithm>

namespace kvl {

void MemoryTerminal::pushKey(KeyCode key) { script_.push_back(key); }

void MemoryTerminal::pushKeys(std::initializer_list<KeyCode> keys) {
  for (KeyCode key : keys) pushKey(key);
}

void MemoryTerminal::pushText(std::string_view cp437) {
  // Without the unsigned step a character above 127 could turn negative, 132 becoming -124.
  for (char c : cp437) script_.push_back(static_cast<unsigned char>(c));
}

namespace {
// In the script: the window changes size here.
constexpr int ResizeMark = -1000;
}  // namespace

void MemoryTerminal::setWindowSize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
}

void MemoryTerminal::pushResize(int rows, int columns) {
  // Each mark in the script has its size in resizes_, in the same order; the two queues must grow
  // and shrink together.
  script_.push_back(ResizeMark);
  resizes_.emplace_back(rows, columns);
}

void MemoryTerminal::windowSize(int& rows, int& columns) const {
  rows = rows_;
  columns = columns_;
}

void MemoryTerminal::takeResizes() {
  // Several marks in a row collapse into one reported change, with the last size in effect.
  while (!script_.empty() && script_.front() == ResizeMark) {
    script_.pop_front();
    setWindowSize(resizes_.front().first, resizes_.front().second);
    resizes_.pop_front();
    changed_ = true;
  }
}

bool MemoryTerminal::resizeWaiting() const {
  return changed_ || (!script_.empty() && script_.front() == ResizeMark);
}

bool MemoryTerminal::takeWindowChange() {
  takeResizes();
  const bool changed = changed_;
  changed_ = false;
  return changed;
}

const Cell& MemoryTerminal::presentedCell(int row, int column) const {
  row = std::clamp(row, 1, shownRows_);
  column = std::clamp(column, 1, shownColumns_);
  // Cells lie row by row from 1-based positions: at 80 columns, row 2 column 3 is index 82.
  return shown_[static_cast<std::size_t>((row - 1) * shownColumns_ + (column - 1))];
}

std::string MemoryTerminal::presentedRow(int row) const {
  std::string text(static_cast<std::size_t>(shownColumns_), ' ');
  for (int c = 1; c <= shownColumns_; ++c)
    text[static_cast<std::size_t>(c - 1)] = static_cast<char>(presentedCell(row, c).ch);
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
  shownRows_ = screen.rows();
  shownColumns_ = screen.columns();
  shown_.resize(static_cast<std::size_t>(shownRows_ * shownColumns_));
  for (int r = 1; r <= shownRows_; ++r)
    for (int c = 1; c <= shownColumns_; ++c)
      shown_[static_cast<std::size_t>((r - 1) * shownColumns_ + (c - 1))] = screen.cell(r, c);
  cursorRow_ = screen.cursorScreenRow();
  cursorColumn_ = screen.cursorScreenColumn();
  cursorVisible_ = cursorShapeVisible(screen.cursorShape());
}

int MemoryTerminal::readKey() {
  takeResizes();
  // The change is reported before the next key. Clearing the flag here means takeWindowChange()
  // will not report it again.
  if (changed_) {
    changed_ = false;
    return WindowChanged;
  }
  if (script_.empty()) throw ScriptExhausted();
  int value = script_.front();
  script_.pop_front();
  return value;
}

bool MemoryTerminal::keyWaiting() {
  takeResizes();
  // Leading marks are already taken, so what remains starts with a key; a size change alone does
  // not count as one.
  return !script_.empty();
}

void MemoryTerminal::tone(unsigned frequency, unsigned tenths) {
  // Only recorded: no sound and no wait.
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
