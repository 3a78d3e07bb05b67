/*
 * Fills the long list box with items and steps its bar: setup and setItem store the contents, move
 * changes the position and redraws, and handleKey turns keys into moves.
 */
#include "reader/area_picker.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "toolkit/list_rows.h"

namespace kvl {

void AreaPicker::setup(std::int16_t selectedItem, std::int16_t itemCount, std::int16_t itemWidth) {
  selected = selectedItem;
  top = selectedItem;
  // A count past the 650 slots is cut to 650, a negative one to 0.
  count = static_cast<std::int16_t>(std::clamp<int>(itemCount, 0, AreaPickerItems));
  width = itemWidth;
}

void AreaPicker::setItem(int index, std::string_view text) {
  if (index < 0 || index >= AreaPickerItems) return;
  // Longer text is cut to leave room for the terminating zero.
  std::size_t n = std::min<std::size_t>(text.size(), AreaPickerItemSize - 1);
  std::memcpy(items[index], text.data(), n);
  items[index][n] = '\0';
}

void AreaPicker::move(std::int16_t step) {
  moveListBar(step, selected, top, count, height);
  draw();
}

void AreaPicker::draw() {
  drawListRows(screen, *this, &items[0][0], AreaPickerItemSize, AreaPickerItems, count, top, selected);
}

void AreaPicker::handleKey(KeyCode key) {
  if (int step = moveStepForKey(key)) move(static_cast<std::int16_t>(step));
}

}  // namespace kvl
