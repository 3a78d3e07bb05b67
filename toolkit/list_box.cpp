/*
 * Connects a list's keys to its rows: a key becomes a step, the step moves the bar by the shared
 * paging rule, and the rows are then redrawn.
 */
#include "toolkit/list_box.h"

#include "toolkit/list_rows.h"

namespace kvl {

void ListBox::setup(std::int16_t selectedIndex, std::int16_t itemCount, std::int16_t itemWidth) {
  selected = selectedIndex;
  top = selectedIndex;
  count = itemCount;
  width = itemWidth;
}

void ListBox::move(std::int16_t step) {
  moveListBar(step, selected, top, count, height);
  draw();
}

void ListBox::draw() {
  drawListRows(screen, *this, &items[0][0], ItemSize, MaxItems, count, top, selected);
}

void ListBox::handleKey(KeyCode key) {
  if (int step = moveStepForKey(key)) move(static_cast<std::int16_t>(step));
}

}  // namespace kvl
