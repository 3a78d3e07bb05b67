// Drawing the screen model on the terminal, and the notice while the terminal is too small.
#include <curses.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>

#include <string>

#include "platform/cp437.h"
#include "platform/stop_request.h"
#include "toolkit/curses_colours.h"
#include "toolkit/curses_terminal.h"

namespace kvl {

using namespace kvl::literals;

namespace {

// For a locale without UTF-8: line and block characters from the terminal's
// alternate character set, other bytes above 0x7E as '?'.
chtype fallbackGlyph(unsigned char b) {
  if (b >= 0x20 && b < 0x7F) return b;
  // Single, double and mixed line characters share one glyph, since the alternate set has a single
  // line style.
  switch (b) {
    case 0xC4: case 0xCD: return ACS_HLINE;
    case 0xB3: case 0xBA: return ACS_VLINE;
    case 0xDA: case 0xC9: case 0xD5: case 0xD6: return ACS_ULCORNER;
    case 0xBF: case 0xBB: case 0xB8: case 0xB7: return ACS_URCORNER;
    case 0xC0: case 0xC8: case 0xD4: case 0xD3: return ACS_LLCORNER;
    case 0xD9: case 0xBC: case 0xBE: case 0xBD: return ACS_LRCORNER;
    case 0xC3: case 0xCC: case 0xC6: case 0xC7: return ACS_LTEE;
    case 0xB4: case 0xB9: case 0xB5: case 0xB6: return ACS_RTEE;
    case 0xC2: case 0xCB: case 0xD1: case 0xD2: return ACS_TTEE;
    case 0xC1: case 0xCA: case 0xCF: case 0xD0: return ACS_BTEE;
    case 0xC5: case 0xCE: case 0xD7: case 0xD8: return ACS_PLUS;
    case 0xB0: case 0xB1: case 0xB2: return ACS_CKBOARD;
    case 0xDB: case 0xDC: case 0xDD: case 0xDE: case 0xDF: return ACS_BLOCK;
    case 0xFE: return ACS_BULLET;
    case 0xF8: return ACS_DEGREE;
    case 0xF1: return ACS_PLMINUS;
    case 0x00: return ' ';
    default: return '?';
  }
}

// The too-small notice without UTF-8 has no line characters: ä and ö
// become a and o, every other byte above 0x7F '?'.
chtype noticeGlyph(unsigned char b) {
  if (b < 0x80) return fallbackGlyph(b);
  return b == 0x84 ? 'a' : b == 0x94 ? 'o' : '?';
}

}  // namespace

bool CursesTerminal::tooSmall() const { return LINES < Screen::MinRows || COLS < Screen::MinColumns; }

void CursesTerminal::drawTooSmall() {
  erase();
  std::string text = terminalTooSmallMessage() + " " + "Suurenna ikkunaa tai paina Esc."_cp.str();
  // Word-wrapped to the width there is.
  int width = COLS > 0 ? COLS : 1;
  int y = 0, x = 0;
  std::size_t i = 0;
  while (i < text.size() && y < LINES) {
    std::size_t end = text.find(' ', i);
    if (end == std::string::npos) end = text.size();
    int len = static_cast<int>(end - i);
    // At width 10 a five-letter word at column 8 would reach 13, so it starts the next row. A word
    // already at column 0 stays there and is cut at the edge by the loop below.
    if (x > 0 && x + len > width) {
      ++y;
      x = 0;
      if (y >= LINES) break;
    }
    for (std::size_t k = i; k < end && x < width; ++k, ++x) {
      const unsigned char b = static_cast<unsigned char>(text[k]);
      if (utf8_) {
        wchar_t wc[2] = {static_cast<wchar_t>(cp437Glyph(b)), 0};
        cchar_t cc;
        setcchar(&cc, wc, A_NORMAL, 0, nullptr);
        mvadd_wchnstr(y, x, &cc, 1);
      } else {
        chtype ch = noticeGlyph(b);
        mvaddchnstr(y, x, &ch, 1);
      }
    }
    if (x < width) ++x;
    i = end + 1;
  }
  curs_set(0);
  // Kept in step with curs_set, so the next drawAll knows the cursor is hidden and can show it
  // again.
  cursorState_ = 0;
  refresh();
  // The notice has overwritten the terminal, so shown_ no longer describes it; the next present()
  // must erase and redraw everything.
  shownValid_ = false;
}

// Writes only the cells that differ from shown_, the copy of what was last drawn, unless force is
// set or the model's size has changed.
void CursesTerminal::drawAll(const Screen& screen, bool force) {
  if (screen.rows() != shownRows_ || screen.columns() != shownColumns_) {
    shownRows_ = screen.rows();
    shownColumns_ = screen.columns();
    shown_.assign(static_cast<std::size_t>(shownRows_ * shownColumns_), Cell{});
    force = true;
  }
  // Until the model follows a window that has just shrunk, what lies
  // outside the window is not drawn.
  const int rows = std::min(shownRows_, LINES), columns = std::min(shownColumns_, COLS);
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= columns; ++c) {
      const Cell& cell = screen.cell(r, c);
      // Model cells count from 1, the copy from 0: row 2, column 3 of 80 columns is index 1 * 80 +
      // 2 = 82.
      Cell& shown = shown_[static_cast<std::size_t>((r - 1) * shownColumns_ + (c - 1))];
      if (!force && shown == cell) continue;
      shown = cell;
      const CellLook look = cursesLook(cell, colourMode_);
      const attr_t attrs = look.attrs;
      const short pair = look.pair;
      if (utf8_) {
        wchar_t wc[2] = {static_cast<wchar_t>(cp437Glyph(cell.ch)), 0};
        cchar_t cc;
        setcchar(&cc, wc, attrs, pair, nullptr);
        mvadd_wchnstr(r - 1, c - 1, &cc, 1);
      } else {
        chtype ch = fallbackGlyph(cell.ch) | attrs | COLOR_PAIR(pair);
        mvaddchnstr(r - 1, c - 1, &ch, 1);
      }
    }
  }
  int visible = cursorShapeVisible(screen.cursorShape()) ? 1 : 0;
  if (visible != cursorState_) {
    curs_set(visible);
    cursorState_ = visible;
  }
  // Clamped to the drawn area, as the model's cursor may lie outside a window that has just
  // shrunk.
  int cr = std::min(screen.cursorScreenRow(), rows), cc = std::min(screen.cursorScreenColumn(), columns);
  move(cr - 1, cc - 1);
  refresh();
}

void CursesTerminal::present(const Screen& screen) {
  // Remembered even while nothing can be drawn, because handleResize() presents it again. Only the
  // pointer is kept, so the screen must outlive its use here.
  last_ = &screen;
  if (!active_ || suspended_) return;
  if (tooSmall()) {
    drawTooSmall();
    return;
  }
  // Clears remains of the notice or of the old window size that lie outside the model's cells.
  if (!shownValid_) erase();
  drawAll(screen, !shownValid_);
  shownValid_ = true;
}

// Redraws the last screen at once, at its old model size, and leaves resized_ set so that the key
// reader or takeWindowChange() can tell the program to lay it out anew.
void CursesTerminal::handleResize() {
  shownValid_ = false;
  resized_ = true;
  if (last_) present(*last_);
}

void CursesTerminal::followWindowSignal() {
  if (!takeWindowChangeSignal() || !active_) return;
  // If the size cannot be read or is zero, curses keeps its present one and the screen is still
  // redrawn.
  struct winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
    resize_term(ws.ws_row, ws.ws_col);
  // Called directly because resize_term, unlike resizeterm, queues no KEY_RESIZE.
  handleResize();
}

void CursesTerminal::windowSize(int& rows, int& columns) const {
  // While curses is not active the caller's values are left as they were.
  if (!active_) return;
  rows = LINES;
  columns = COLS;
}

// Reports a change once: the flag is cleared here, and also by readKey() when it returns
// WindowChanged, so whichever comes first consumes it.
bool CursesTerminal::takeWindowChange() {
  followWindowSignal();
  const bool changed = resized_;
  resized_ = false;
  return changed;
}

}  // namespace kvl
