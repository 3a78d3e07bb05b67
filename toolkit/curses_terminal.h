// The terminal on a real text terminal, through ncursesw.
#pragma once

#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "toolkit/keys.h"
#include "toolkit/screen.h"
#include "toolkit/terminal.h"

namespace kvl {

// True when standard input and standard output are both terminals.
bool haveTerminal();
// Why the screen cannot be used, in Finnish (code page 437); empty when it can:
// no terminal, or a terminal type that the terminal database does not know.
std::string terminalProblem();
// Finnish message for a start without a terminal (code page 437, ends in a line feed).
std::string noTerminalMessage();
// Shown on the terminal while it is smaller than 80 x 24 (code page 437).
std::string terminalTooSmallMessage();

// Thrown by start() when the terminal cannot be taken over; what() is a
// Finnish message in code page 437, without a line end.
class TerminalError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class CursesTerminal : public Terminal {
 public:
  CursesTerminal() = default;
  ~CursesTerminal() override;
  CursesTerminal(const CursesTerminal&) = delete;
  CursesTerminal& operator=(const CursesTerminal&) = delete;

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

  // Decodes one key; -1 when none arrives within `waitMs` (negative waits for ever).
  int nextKey(int waitMs);

  // How colours are shown, chosen at start from the terminal's abilities.
  enum class ColourMode { None, Eight, Sixteen };
  ColourMode colourMode() const { return colourMode_; }

 private:
  void setupColours();
  void drawAll(const Screen& screen, bool force);
  void drawTooSmall();
  bool tooSmall() const;
  void handleResize();
  // A SIGWINCH recorded since the last look: curses told the new size.
  void followWindowSignal();
  // After a failed blocking read: true when the terminal has hung up.
  bool hungUp();
  int decodeCurses(int code);

  void* screen_ = nullptr;  // SCREEN*
  bool active_ = false;
  ColourMode colourMode_ = ColourMode::None;
  bool utf8_ = true;
  bool suspended_ = false;
  int cursorState_ = -1;  // curs_set value in effect, -1 unknown
  std::string savedLocale_;
  std::vector<Cell> shown_;
  int shownRows_ = 0, shownColumns_ = 0;
  bool shownValid_ = false;
  bool resized_ = false;  // a size change not yet reported
  const Screen* last_ = nullptr;
  std::deque<int> keys_;  // decoded keys not yet read
};

}  // namespace kvl
