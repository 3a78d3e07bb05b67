#include "toolkit/screen.h"

#include <algorithm>
#include <utility>

#include "platform/stop_request.h"

namespace kvl {

Terminal::~Terminal() = default;

Screen::Screen(Terminal& terminal) : terminal_(terminal) {}

void Screen::setVideoMode(VideoMode mode) {
  if (mode == VideoMode::Text80x25)
    terminal_.start();
  else
    terminal_.stop();
}

void Screen::setWindow(int top, int left, int bottom, int right) {
  if (bottom < top) std::swap(top, bottom);
  if (right < left) std::swap(left, right);
  top_ = std::clamp(top, 1, Rows);
  bottom_ = std::clamp(bottom, 1, Rows);
  left_ = std::clamp(left, 1, Columns);
  right_ = std::clamp(right, 1, Columns);
  row_ = 1;
  column_ = 1;
}

void Screen::setPosition(int row, int column) {
  if (row < 1 || row > windowHeight() || column < 1 || column > windowWidth()) return;
  row_ = row;
  column_ = column;
}

void Screen::setTextColor(int colour) { fg_ = static_cast<std::uint8_t>(colour & 31); }
void Screen::setBackground(int colour) { bg_ = static_cast<std::uint8_t>(colour & 7); }

void Screen::blankRow(int screenRow) {
  for (int c = left_; c <= right_; ++c) at(screenRow, c) = Cell{' ', fg_, bg_};
}

void Screen::newLine() {
  column_ = 1;
  if (row_ < windowHeight())
    ++row_;
  else
    scrollWindow(+1);
}

void Screen::put(unsigned char ch) {
  at(cursorScreenRow(), cursorScreenColumn()) = Cell{ch, fg_, bg_};
  if (column_ < windowWidth())
    ++column_;
  else
    newLine();
}

void Screen::write(std::string_view cp437) {
  for (char c : cp437) {
    unsigned char ch = static_cast<unsigned char>(c);
    if (ch == '\n')
      newLine();
    else if (ch == '\r')
      column_ = 1;
    else
      put(ch);
  }
}

void Screen::writeClipped(std::string_view cp437) {
  for (char c : cp437) {
    at(cursorScreenRow(), cursorScreenColumn()) = Cell{static_cast<unsigned char>(c), fg_, bg_};
    if (column_ < windowWidth()) {
      ++column_;
    } else {
      // The row is full: the rest is dropped and the cursor stays on the edge.
      break;
    }
  }
}

void Screen::clearScreen() {
  cells_.fill(Cell{' ', fg_, bg_});
  row_ = 1;
  column_ = 1;
}

void Screen::clearWindow() {
  for (int r = top_; r <= bottom_; ++r) blankRow(r);
  row_ = 1;
  column_ = 1;
}

void Screen::openWindow(int top, int left, int bottom, int right, int background) {
  setWindow(top, left, bottom, right);
  setBackground(background);
  clearWindow();
}

void Screen::scrollWindow(int direction) {
  if (direction > 0) {
    for (int r = top_; r < bottom_; ++r)
      for (int c = left_; c <= right_; ++c) at(r, c) = at(r + 1, c);
    blankRow(bottom_);
  } else if (direction < 0) {
    for (int r = bottom_; r > top_; --r)
      for (int c = left_; c <= right_; ++c) at(r, c) = at(r - 1, c);
    blankRow(top_);
  }
}

void Screen::setCursorShape(std::uint16_t shape) { cursorShape_ = shape; }

KeyCode Screen::readKey() {
  // After a stop request every key wait answers Esc, whatever the terminal.
  if (stopRequested()) return Key::Esc;
  terminal_.present(*this);
  int key = terminal_.readRawKey();
  if (key == 0) return static_cast<KeyCode>(ExtendedKeyBase + terminal_.readRawKey());
  return static_cast<KeyCode>(key);
}

bool Screen::keyWaiting() { return terminal_.keyWaiting(); }

void Screen::tone(unsigned frequency, unsigned tenths) {
  terminal_.present(*this);
  terminal_.tone(frequency, tenths);
}

void Screen::suspend() { terminal_.suspend(); }

void Screen::resume() {
  terminal_.resume();
  terminal_.present(*this);
}

const Cell& Screen::cell(int row, int column) const {
  row = std::clamp(row, 1, Rows);
  column = std::clamp(column, 1, Columns);
  return cells_[(row - 1) * Columns + (column - 1)];
}

std::string Screen::rowText(int row) const {
  std::string text(Columns, ' ');
  for (int c = 1; c <= Columns; ++c) text[c - 1] = static_cast<char>(cell(row, c).ch);
  return text;
}

}  // namespace kvl
