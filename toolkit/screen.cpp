/*
 * Keeps the text screen as a grid of cells and sends it whole to the terminal before a key is read
 * or a tone sounds. Writes go through one shared state: a window in screen coordinates, a cursor
 * relative to it and the current colours. A change of the window's size reaches followWindowSize
 * from readKey or waitForKey, which rebuilds the grid and runs the registered redraws before the
 * next present.
 */
#include "toolkit/screen.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "platform/stop_request.h"

namespace kvl {

Terminal::~Terminal() = default;

Screen::Screen(Terminal& terminal)
    : terminal_(terminal), cells_(static_cast<std::size_t>(Rows * Columns)) {}

void Screen::setVideoMode(VideoMode mode) {
  if (mode == VideoMode::Text80x25) {
    terminal_.start();
    int rows = Rows, columns = Columns;
    terminal_.windowSize(rows, columns);
    // A window too small keeps the last size; the terminal shows its notice.
    if (rows >= MinRows && columns >= MinColumns) resize(rows, columns);
  } else {
    terminal_.stop();
  }
}

// Bounds are raised to the minimum first: 10 x 200 becomes 24 x 200. The new size is stored before
// setFullWindow, because setWindow clamps to rows_ and columns_. The old contents are lost.
bool Screen::resize(int rows, int columns) {
  rows = std::max(rows, static_cast<int>(MinRows));
  columns = std::max(columns, static_cast<int>(MinColumns));
  if (rows == rows_ && columns == columns_) return false;
  rows_ = rows;
  columns_ = columns;
  cells_.assign(static_cast<std::size_t>(rows_ * columns_), Cell{' ', fg_, bg_});
  setFullWindow();
  return true;
}

Screen::RedrawScope::RedrawScope(Screen& screen, std::function<void()> redraw) : screen_(screen) {
  screen_.redraws_.push_back(std::move(redraw));
}

// Takes off the newest entry, whichever scope ends, so scopes must end in the reverse order of
// their making.
Screen::RedrawScope::~RedrawScope() { screen_.redraws_.pop_back(); }

void Screen::followWindowSize() {
  int rows = rows_, columns = columns_;
  terminal_.windowSize(rows, columns);
  if (rows < MinRows || columns < MinColumns) return;  // the terminal's notice covers it
  resize(rows, columns);
  // Also at an unchanged size: the window was too small in between, or the
  // terminal has lost what it showed.
  setFullWindow();
  // Set before clearing, because clearScreen fills with the current background. Window, cursor and
  // colours are afterwards as the last redraw left them.
  setBackground(Colour::Black);
  clearScreen();
  for (std::size_t i = 0; i < redraws_.size(); ++i) redraws_[i]();
}

// Swapping comes before clamping, so the window holds at least one cell: rows 30 to 20 on a 25-row
// screen become 20 to 25.
void Screen::setWindow(int top, int left, int bottom, int right) {
  if (bottom < top) std::swap(top, bottom);
  if (right < left) std::swap(left, right);
  top_ = std::clamp(top, 1, rows_);
  bottom_ = std::clamp(bottom, 1, rows_);
  left_ = std::clamp(left, 1, columns_);
  right_ = std::clamp(right, 1, columns_);
  row_ = 1;
  column_ = 1;
}

void Screen::setPosition(int row, int column) {
  if (row < 1 || row > windowHeight() || column < 1 || column > windowWidth()) return;
  row_ = row;
  column_ = column;
}

// Higher bits are dropped, not clamped: 33 becomes 1.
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

// The cursor moves on after the cell is stored, so it stays inside the window; a byte in the
// bottom right corner scrolls at once.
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
  std::fill(cells_.begin(), cells_.end(), Cell{' ', fg_, bg_});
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

// Rows are copied starting at the edge they move towards, so each is read before it is
// overwritten. In the other order one row would be repeated through the window. Only the sign of
// the direction counts.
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

// A resize is handled here and never returned; the loop then checks for a stop again and presents
// the redrawn grid before waiting.
KeyCode Screen::readKey() {
  // After a stop request every key wait answers Esc, whatever the terminal.
  for (;;) {
    if (stopRequested()) return Key::Esc;
    terminal_.present(*this);
    int key = terminal_.readKey();
    if (key == Terminal::WindowChanged) {
      followWindowSize();
      continue;
    }
    return static_cast<KeyCode>(key);
  }
}

// With a code of ExtendedKeyBase + 59 the first call returns 0 and the next 59, without touching
// the terminal. -1 means that no second half is pending.
int Screen::readDosKey() {
  if (pendingScanCode_ >= 0) {
    const int scan = pendingScanCode_;
    pendingScanCode_ = -1;
    return scan;
  }
  const KeyCode key = readKey();
  if (!isExtendedKey(key)) return key;
  pendingScanCode_ = key - ExtendedKeyBase;
  return 0;
}

bool Screen::keyWaiting() { return terminal_.keyWaiting(); }

// Polls every 20 ms. The size change is taken before present, so what is shown already fits the
// new window.
void Screen::waitForKey() {
  for (;;) {
    if (stopRequested()) return;
    if (terminal_.takeWindowChange()) followWindowSize();
    terminal_.present(*this);
    if (terminal_.keyWaiting()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// The terminal's tone returns only when it has ended, so the grid is shown first; otherwise the
// old picture would stand while it sounds.
void Screen::tone(unsigned frequency, unsigned tenths) {
  terminal_.present(*this);
  terminal_.tone(frequency, tenths);
}

void Screen::suspend() { terminal_.suspend(); }

void Screen::resume() {
  terminal_.resume();
  terminal_.present(*this);
}

// Coordinates outside the screen give the nearest edge cell. Cells lie row by row: row 2, column 1
// at 80 columns is index 80.
const Cell& Screen::cell(int row, int column) const {
  row = std::clamp(row, 1, rows_);
  column = std::clamp(column, 1, columns_);
  return cells_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))];
}

std::string Screen::rowText(int row) const {
  std::string text(static_cast<std::size_t>(columns_), ' ');
  for (int c = 1; c <= columns_; ++c) text[static_cast<std::size_t>(c - 1)] = static_cast<char>(cell(row, c).ch);
  return text;
}

}  // namespace kvl
