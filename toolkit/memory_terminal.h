// A terminal in memory for tests: keys from a script, tones recorded.
#pragma once

#include <deque>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "toolkit/keys.h"
#include "toolkit/screen.h"
#include "toolkit/terminal.h"

namespace kvl {

// Thrown when a key is read after the script has run out, so that a test
// fails at once instead of waiting for a key that never comes.
class ScriptExhausted : public std::runtime_error {
 public:
  ScriptExhausted() : std::runtime_error("key script exhausted") {}
};

class MemoryTerminal : public Terminal {
 public:
  // Keys read in this order, each whole.
  void pushKey(KeyCode key);
  void pushKeys(std::initializer_list<KeyCode> keys);
  // Each byte one key.
  void pushText(std::string_view cp437);
  // The window's size (80 x 25 at first); setWindowSize changes it at once,
  // pushResize when the script reaches that point, as a window resized
  // between two keys.
  void setWindowSize(int rows, int columns);
  void pushResize(int rows, int columns);
  // True when the next read reports a change of size rather than a key.
  bool resizeWaiting() const;

  // Every tone as (frequency, tenths), in order.
  const std::vector<std::pair<unsigned, unsigned>>& tones() const { return tones_; }
  void clearTones() { tones_.clear(); }
  int presents() const { return presents_; }
  bool started() const { return started_; }
  int starts() const { return starts_; }
  int stops() const { return stops_; }
  int suspends() const { return suspends_; }
  int resumes() const { return resumes_; }
  bool suspended() const { return suspended_; }
  std::size_t keysLeft() const { return script_.size(); }

  // What the last present showed (screen coordinates, 1-based), and its size.
  const Cell& presentedCell(int row, int column) const;
  std::string presentedRow(int row) const;
  int presentedRows() const { return shownRows_; }
  int presentedColumns() const { return shownColumns_; }
  // Cursor of the last present: screen position and whether it was visible.
  int presentedCursorRow() const { return cursorRow_; }
  int presentedCursorColumn() const { return cursorColumn_; }
  bool presentedCursorVisible() const { return cursorVisible_; }

  void start() override;
  void stop() override;
  void present(const Screen& screen) override;
  int readKey() override;
  bool keyWaiting() override;
  void tone(unsigned frequency, unsigned tenths) override;
  void suspend() override;
  void resume() override;
  void windowSize(int& rows, int& columns) const override;
  bool takeWindowChange() override;

 private:
  // Applies the resizes at the front of the script.
  void takeResizes();

  std::deque<int> script_;
  std::deque<std::pair<int, int>> resizes_;  // one per ResizeMark in the script
  int rows_ = Screen::Rows, columns_ = Screen::Columns;
  bool changed_ = false;
  int shownRows_ = Screen::Rows, shownColumns_ = Screen::Columns;
  std::vector<std::pair<unsigned, unsigned>> tones_;
  std::vector<Cell> shown_ = std::vector<Cell>(Screen::Rows * Screen::Columns);
  int presents_ = 0;
  bool started_ = false;
  int starts_ = 0, stops_ = 0, suspends_ = 0, resumes_ = 0;
  bool suspended_ = false;
  int cursorRow_ = 1, cursorColumn_ = 1;
  bool cursorVisible_ = true;
};

}  // namespace kvl
