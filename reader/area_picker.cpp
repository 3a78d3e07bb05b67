#include "reader/area_picker.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace kvl {

void AreaPicker::setup(std::int16_t selectedItem, std::int16_t itemCount, std::int16_t itemWidth) {
  selected = selectedItem;
  top = selectedItem;
  count = static_cast<std::int16_t>(std::clamp<int>(itemCount, 0, AreaPickerItems));
  width = itemWidth;
}

void AreaPicker::setItem(int index, std::string_view text) {
  if (index < 0 || index >= AreaPickerItems) return;
  std::size_t n = std::min<std::size_t>(text.size(), AreaPickerItemSize - 1);
  std::memcpy(items[index], text.data(), n);
  items[index][n] = '\0';
}

void AreaPicker::move(std::int16_t step) {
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
    case 1:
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
    case 2:
      if (top + height < count - 1) {
        top = static_cast<std::int16_t>(top + height);
        selected = static_cast<std::int16_t>(std::min(selected + height, count - 1));
      } else {
        selected = static_cast<std::int16_t>(std::max(count - 1, 0));
        top = static_cast<std::int16_t>(std::max(count - height, 0));
      }
      break;
    default:
      break;
  }
  draw();
}

void AreaPicker::draw() {
  screen.setBackground(3);
  screen.setTextColor(15);
  std::string cells;
  for (int i = 0; i < height; ++i) {
    const int k = top + i;
    const bool item = k >= 0 && k < count;
    screen.setPosition(row + i, column);
    cells.clear();
    if (item) cells.assign(items[k], strnlen(items[k], AreaPickerItemSize));
    if (static_cast<int>(cells.size()) < width) cells.append(static_cast<std::size_t>(width) - cells.size(), ' ');
    if (item && k == selected) screen.setBackground(focused ? 5 : 1);
    screen.writeClipped(cells);
    if (item && k == selected) screen.setBackground(3);
  }
}

void AreaPicker::handleKey(KeyCode key) {
  switch (key) {
    case Key::Up: move(-1); break;
    case Key::PgUp: move(-2); break;
    case Key::Down: move(+1); break;
    case Key::PgDn: move(+2); break;
    default: break;
  }
}

}  // namespace kvl
