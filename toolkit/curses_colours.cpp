/*
 * Turns the model's text-mode colours into curses pairs and attributes. Setup picks a colour mode
 * from what the terminal offers and fills the pair table. The look of a cell is then computed with
 * the same pair formula, so the two must change together.
 */
#include "toolkit/curses_colours.h"

namespace kvl {

namespace {

// Text colours in palette order (blue before green, red after cyan) as curses colours.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN, COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

}  // namespace

void CursesTerminal::setupColours() {
  colourMode_ = ColourMode::None;
  if (!has_colors() || start_color() != OK) return;
  // Pair 0 is black on black, like the first entry of the pair table below.
  assume_default_colors(COLOR_BLACK, COLOR_BLACK);
  // Eight backgrounds times sixteen text colours need 128 pairs; the smaller table needs 8 * 8 =
  // 64.
  if (COLORS >= 16 && COLOR_PAIRS >= 128) {
    colourMode_ = ColourMode::Sixteen;
    for (short bg = 0; bg < 8; ++bg)
      for (short fg = 0; fg < 16; ++fg)
        if (bg || fg) init_pair(static_cast<short>(bg * 16 + fg), fg, bg);
  } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
    colourMode_ = ColourMode::Eight;
    for (short bg = 0; bg < 8; ++bg)
      for (short fg = 0; fg < 8; ++fg)
        if (bg || fg) init_pair(static_cast<short>(bg * 8 + fg), fg, bg);
  }
}

CellLook cursesLook(const Cell& cell, CursesTerminal::ColourMode mode) {
  attr_t attrs = A_NORMAL;
  short pair = 0;
  short fg = kCursesColour[cell.fg & 7];
  short bg = kCursesColour[cell.bg & 7];
  bool bright = (cell.fg & Colour::Bright) != 0;
  if (cell.fg & Colour::Blink) attrs |= A_BLINK;
  switch (mode) {
    case CursesTerminal::ColourMode::Sixteen:
      // Yellow (14) on Blue (1): 14 & 7 is 6, curses yellow 3, plus 8 for bright is 11; blue is
      // curses 4, so the pair is 4 * 16 + 11 = 75.
      pair = static_cast<short>(bg * 16 + fg + (bright ? 8 : 0));
      break;
    case CursesTerminal::ColourMode::Eight:
      pair = static_cast<short>(bg * 8 + fg);
      if (bright) attrs |= A_BOLD;
      break;
    case CursesTerminal::ColourMode::None:
      if (bright) attrs |= A_BOLD;
      if (cell.bg != Colour::Black) attrs |= A_REVERSE;
      break;
  }
  return {attrs, pair};
}

}  // namespace kvl
