/*
 * Holds the scrolling and drawing shared by lists with a highlight bar. The caller owns the
 * selected index and the top row; moving changes both by reference, and drawing reads them to pick
 * the visible items.
 */
#include "toolkit/list_rows.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "toolkit/control.h"
#include "toolkit/screen.h"

namespace kvl {

void moveListBar(std::int16_t step, std::int16_t& selected, std::int16_t& top, std::int16_t count,
                 std::int16_t height) {
  switch (step) {
    case -1:
      if (selected > 0) {
        --selected;
        if (selected < top) --top;
      } else {
        selected = 0;
        top = 0;
      }
      break;
    case +1:
      if (selected < count - 1) {
        ++selected;
        // The bar has left the last visible row, so the view follows by one line.
        if (selected >= top + height) ++top;
      }
      break;
    case -2:
      // With height 5, selected 7 and top 5 become 2 and 0; a selected index of 5 or less goes
      // straight to the first item.
      if (selected > height) {
        selected = static_cast<std::int16_t>(selected - height);
        top = static_cast<std::int16_t>(std::max(top - height, 0));
      } else {
        selected = 0;
        top = 0;
      }
      break;
    case +2:
      // With 20 items and height 5, top 0 and selected 2 become 5 and 7. From top 15 no further
      // page exists, so the bar goes to item 19 and top stays 15.
      if (top + height < count - 1) {
        top = static_cast<std::int16_t>(top + height);
        selected = static_cast<std::int16_t>(std::min(selected + height, count - 1));
      } else {
        // An empty list would give -1 here; the floor keeps it at 0.
        selected = static_cast<std::int16_t>(std::max(count - 1, 0));
        top = static_cast<std::int16_t>(std::max(count - height, 0));
      }
      break;
    default:
      break;
  }
}

void drawListRows(Screen& screen, const Control& list, const char* items, std::size_t itemSize, int capacity,
                  std::int16_t count, std::int16_t top, std::int16_t selected) {
  screen.setBackground(Colour::Cyan);
  screen.setTextColor(Colour::White);
  std::string cells;
  for (int i = 0; i < list.height; ++i) {
    const int k = top + i;
    // Rows past the last item are still drawn, as blanks, so old text does not remain.
    const bool item = k >= 0 && k < count && k < capacity;
    screen.setPosition(list.row + i, list.column);
    cells.clear();
    if (item) {
      const char* text = items + static_cast<std::size_t>(k) * itemSize;
      cells.assign(text, strnlen(text, itemSize));
    }
    // An item as long as the width or longer gets no spaces after it.
    if (static_cast<int>(cells.size()) < list.width) cells.append(static_cast<std::size_t>(list.width) - cells.size(), ' ');
    if (item && k == selected) screen.setBackground(list.focused ? Colour::Magenta : Colour::Blue);
    // A long item overwrites the cells to its right, but only up to the
    // window's right edge: it never wraps onto the next row.
    screen.writeClipped(cells);
    // Back to cyan, or the rows below would take the bar's colour.
    if (item && k == selected) screen.setBackground(Colour::Cyan);
  }
}

}  // namespace kvl
