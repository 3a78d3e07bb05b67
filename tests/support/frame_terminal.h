// Terminals for the tests: an in-memory terminal that keeps the screen at
// every present and as it stood at every key read, and helpers to read a
// kept frame.
#pragma once

#include <string>
#include <vector>

#include "toolkit/memory_terminal.h"
#include "toolkit/screen.h"

namespace kvl::test {

class FrameTerminal : public MemoryTerminal {
 public:
  using Frame = std::vector<Cell>;  // 25 x 80, row-major
  void present(const Screen& screen) override {
    MemoryTerminal::present(screen);
    lastRows_.clear();
    lastCells_.clear();
    // The rows kept at a key read are as many and as wide as the screen's.
    for (int r = 1; r <= screen.rows(); ++r) {
      lastRows_.push_back(screen.rowText(r));
      std::vector<Cell> line;
      for (int c = 1; c <= screen.columns(); ++c) line.push_back(screen.cell(r, c));
      lastCells_.push_back(std::move(line));
    }
    if (!recording) return;
    Frame f(Screen::Rows * Screen::Columns);
    for (int r = 1; r <= Screen::Rows; ++r)
      for (int c = 1; c <= Screen::Columns; ++c) f[(r - 1) * Screen::Columns + (c - 1)] = screen.cell(r, c);
    frames.push_back(std::move(f));
  }
  // A key read keeps the screen last presented (a read that reports a
  // change of the window's size adds nothing; a present not followed by a
  // key read, as after the editor, adds no key frame).
  int readKey() override {
    if (!resizeWaiting()) {
      keyRows.push_back(lastRows_);
      keyCells.push_back(lastCells_);
    }
    return MemoryTerminal::readKey();
  }


  // Every present, while recording.
  bool recording = true;
  std::vector<Frame> frames;
  // keyRows[i][row - 1], keyCells[i][row - 1][column - 1]: the screen as
  // it stood when key i was read.
  std::vector<std::vector<std::string>> keyRows;
  std::vector<std::vector<std::vector<Cell>>> keyCells;

 private:
  std::vector<std::string> lastRows_;
  std::vector<std::vector<Cell>> lastCells_;
};

inline const Cell& frameCell(const FrameTerminal::Frame& f, int row, int column) {
  return f[static_cast<std::size_t>((row - 1) * Screen::Columns + (column - 1))];
}
inline std::string frameText(const FrameTerminal::Frame& f, int row, int column, std::size_t length) {
  std::string out;
  for (std::size_t i = 0; i < length; ++i) out += static_cast<char>(frameCell(f, row, column + static_cast<int>(i)).ch);
  return out;
}

// The text of every recorded frame, a line per row: for finding a message
// that was on the screen at some point.
inline std::string framesText(const FrameTerminal& terminal) {
  std::string out;
  for (const FrameTerminal::Frame& f : terminal.frames)
    for (int r = 1; r <= Screen::Rows; ++r) out += frameText(f, r, 1, Screen::Columns) + "\n";
  return out;
}

}  // namespace kvl::test
