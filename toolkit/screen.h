// The in-memory text screen; every screen of the reader writes only through it.
// It is 80 x 25 until the terminal is taken over, then as large as the window.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/colours.h"
#include "toolkit/keys.h"
#include "toolkit/terminal.h"

namespace kvl {

// One character cell: a code page 437 byte, text colour 0-31 (16 and up blink)
// and background 0-7.
struct Cell {
  unsigned char ch = ' ';
  std::uint8_t fg = Colour::LightGray;
  std::uint8_t bg = Colour::Black;
  bool operator==(const Cell&) const = default;
};

// Cursor shapes: start scan line high byte, end scan line low byte, bit 13 hides.
inline constexpr std::uint16_t CursorUnderline = 0x0707, CursorHidden = 0x2000;
constexpr bool cursorShapeVisible(std::uint16_t shape) { return (shape & 0x2000) == 0; }

enum class VideoMode { Text80x25, StartupMode };

class Screen {
 public:
  // The standard screen, and the smallest window the screens are laid out for.
  static constexpr int Rows = 25, Columns = 80;
  static constexpr int MinRows = 24, MinColumns = 80;

  explicit Screen(Terminal& terminal);

  // Text80x25 takes over the terminal and takes its window's size,
  // StartupMode gives it back.
  void setVideoMode(VideoMode mode);

  // The model's size: the window's when it is at least 80 x 24.
  int rows() const { return rows_; }
  int columns() const { return columns_; }
  // Half of what the window has over 80 x 25: a box keeps its place on the
  // standard screen and stands centred on a larger one.
  int rowShift() const { return rows_ > Rows ? (rows_ - Rows) / 2 : 0; }
  int columnShift() const { return (columns_ - Columns) / 2; }
  // Makes the model `rows` x `columns` (at least 80 x 24), blank, with the
  // whole screen as the window. False when the size was already that.
  bool resize(int rows, int columns);
  // Sets the window to the whole screen.
  void setFullWindow() { setWindow(1, 1, rows_, columns_); }
  // A screen of its own: the whole screen as the window, cleared in `background`.
  void openFullWindow(int background) { openWindow(1, 1, rows_, columns_, background); }

  // What is open draws itself again after the window has changed size: each
  // screen and dialog registers while it is open, and after a change every
  // one registered is called, the oldest first, on the blank model.
  class RedrawScope {
   public:
    RedrawScope(Screen& screen, std::function<void()> redraw);
    ~RedrawScope();
    RedrawScope(const RedrawScope&) = delete;
    RedrawScope& operator=(const RedrawScope&) = delete;

   private:
    Screen& screen_;
  };
  // Puts the window, the cursor's place and the colours back as they were
  // when it was made: at restore() and at its end, unless released (after a
  // change of the window's size, when the owner has drawn anew).
  class DrawStateScope {
   public:
    explicit DrawStateScope(Screen& screen)
        : screen_(screen),
          top_(screen.windowTop()),
          left_(screen.windowLeft()),
          bottom_(screen.windowBottom()),
          right_(screen.windowRight()),
          row_(screen.positionRow()),
          column_(screen.positionColumn()),
          fg_(screen.textColor()),
          bg_(screen.background()) {}
    ~DrawStateScope() {
      if (!released_) restore();
    }
    DrawStateScope(const DrawStateScope&) = delete;
    DrawStateScope& operator=(const DrawStateScope&) = delete;

    void restore() {
      screen_.setWindow(top_, left_, bottom_, right_);
      screen_.setPosition(row_, column_);
      screen_.setTextColor(fg_);
      screen_.setBackground(bg_);
    }
    void release() { released_ = true; }

   private:
    Screen& screen_;
    int top_, left_, bottom_, right_, row_, column_, fg_, bg_;
    bool released_ = false;
  };
  // Takes the terminal's window size and, when it changed, redraws what is
  // open. Called by readKey when the terminal reports a change.
  void followWindowSize();

  // Screen coordinates, 1-based; reversed bounds are swapped, bounds outside
  // the screen are brought onto it. The cursor goes to (1, 1) of the window.
  void setWindow(int top, int left, int bottom, int right);
  int windowTop() const { return top_; }
  int windowLeft() const { return left_; }
  int windowBottom() const { return bottom_; }
  int windowRight() const { return right_; }
  int windowHeight() const { return bottom_ - top_ + 1; }
  int windowWidth() const { return right_ - left_ + 1; }

  // Window-relative, 1-based. A position outside the window is ignored.
  void setPosition(int row, int column);
  int positionRow() const { return row_; }
  int positionColumn() const { return column_; }
  // The cursor in screen coordinates.
  int cursorScreenRow() const { return top_ + row_ - 1; }
  int cursorScreenColumn() const { return left_ + column_ - 1; }

  void setTextColor(int colour);   // 0-31
  void setBackground(int colour);  // 0-7
  int textColor() const { return fg_; }
  int background() const { return bg_; }

  // Writes at the cursor. Writing into the window's rightmost column moves
  // the cursor to column 1 of the next row, scrolling the window up when that
  // row would lie below it. '\n' moves to column 1 of the next row the same
  // way, '\r' to column 1 of the same row.
  void write(std::string_view cp437);
  // Writes within the current row only, every byte one cell (line feed and
  // carriage return included): bytes that would pass the window's right edge
  // are dropped, nothing wraps or scrolls. The cursor stays on the window's
  // last column once that column is written.
  void writeClipped(std::string_view cp437);

  void clearScreen();  // every cell of the screen; cursor to (1, 1) of the window
  void clearWindow();  // every cell of the window; cursor to (1, 1)
  // setWindow, then the window cleared in `background`: how a box or a
  // screen of its own opens.
  void openWindow(int top, int left, int bottom, int right, int background);
  // +1 moves the window's contents up a line, -1 down; the cursor stays.
  void scrollWindow(int direction);

  void setCursorShape(std::uint16_t shape);
  std::uint16_t cursorShape() const { return cursorShape_; }

  // Shows the model now, for output that must be seen before the next key
  // read (a message during a long operation).
  void present() { terminal_.present(*this); }
  // Presents the model, then reads a key; an extended key comes as one code.
  KeyCode readKey();
  // readKey in the DOS keyboard's form: a character code 1-255, or 0 and
  // then, at the next call, the extended key's scan code.
  int readDosKey();
  bool keyWaiting();
  // Until a key can be read (it stays waiting) or a stop is requested;
  // follows the window's size meanwhile.
  void waitForKey();
  void tone(unsigned frequency, unsigned tenths);
  // The tone of a key or command that is refused: 880 Hz for 0.2 s.
  void refuseKey() { tone(880, 2); }
  // Around a child program; resume redraws everything.
  void suspend();
  void resume();

  // Screen coordinates, 1-based.
  const Cell& cell(int row, int column) const;
  // The bytes of a screen row, columns() of them.
  std::string rowText(int row) const;

  Terminal& terminal() { return terminal_; }

 private:
  Cell& at(int row, int column) {
    return cells_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))];
  }
  void blankRow(int screenRow);
  void put(unsigned char ch);
  void newLine();

  Terminal& terminal_;
  int rows_ = Rows, columns_ = Columns;
  std::vector<Cell> cells_;
  std::vector<std::function<void()>> redraws_;
  int top_ = 1, left_ = 1, bottom_ = Rows, right_ = Columns;
  int row_ = 1, column_ = 1;
  std::uint8_t fg_ = Colour::LightGray, bg_ = Colour::Black;
  std::uint16_t cursorShape_ = CursorUnderline;
  int pendingScanCode_ = -1;  // readDosKey's second half
};

}  // namespace kvl
