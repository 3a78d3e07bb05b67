#include "toolkit/list_box.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace kvl {

void ListBox::setup(std::int16_t selectedIndex, std::int16_t itemCount, std::int16_t itemWidth) {
  selected = selectedIndex;
  top = selectedIndex;
  count = itemCount;
  width = itemWidth;
}

void ListBox::move(std::int16_t step) {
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
        if (selected >= top + height) ++top;
      }
      break;
    case -2:
      if (selected > height) {
        selected = static_cast<std::int16_t>(selected - height);
        top = static_cast<std::int16_t>(std::max(top - height, 0));
      } else {
        selected = 0;
        top = 0;
      }
      break;
    case +2:
      if (top + height < count - 1) {
        top = static_cast<std::int16_t>(top + height);
        selected = static_cast<std::int16_t>(std::min(selected + height, count - 1));
      } else {
        selected = static_cast<std::int16_t>(count - 1);
        top = static_cast<std::int16_t>(std::max(count - height, 0));
      }
      break;
    default:
      break;
  }
  draw();
}

void ListBox::draw() {
  screen.setBackground(3);
  screen.setTextColor(15);
  for (int i = 0; i < height; ++i) {
    int k = top + i;
    screen.setPosition(row + i, column);
    std::string cells;
    bool bar = k >= 0 && k < count && k < MaxItems;
    if (bar) cells.assign(items[k], strnlen(items[k], ItemSize));
    // An item as long as the width or longer gets no spaces after it.
    if (static_cast<int>(cells.size()) < width) cells.append(width - cells.size(), ' ');
    if (bar && k == selected) screen.setBackground(focused ? 5 : 1);
    // A long item overwrites the cells to its right, but only up to the
    // window's right edge: it never wraps onto the next row.
    screen.writeClipped(cells);
    if (bar && k == selected) screen.setBackground(3);
  }
}

void ListBox::handleKey(KeyCode key) {
  switch (key) {
    case Key::Up: move(-1); break;
    case Key::PgUp: move(-2); break;
    case Key::Down: move(+1); break;
    case Key::PgDn: move(+2); break;
    default: break;
  }
}

}  // namespace kvl
