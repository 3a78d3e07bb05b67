// The screen's colours as curses colour pairs and attributes.
#pragma once

#include <curses.h>

#include "toolkit/curses_terminal.h"

namespace kvl {

struct CellLook {
  attr_t attrs;
  short pair;
};

// How a cell's colours are shown in the given colour mode: with sixteen
// colours bright text is a colour of its own, with eight it is bold, without
// colours a coloured background is reverse video. Blinking is A_BLINK.
CellLook cursesLook(const Cell& cell, CursesTerminal::ColourMode mode);

}  // namespace kvl
