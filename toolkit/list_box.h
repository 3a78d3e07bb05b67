// A fixed list of short texts with a moving highlight bar, holding up to
// `Capacity` items.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/stop_request.h"
#include "toolkit/control.h"
#include "toolkit/list_rows.h"

namespace kvl {

template <int Capacity>
class BasicListBox : public Control {
 public:
  static constexpr int MaxItems = Capacity;
  static constexpr int ItemSize = 50;  // 49 characters and the NUL

  explicit BasicListBox(Screen& target) : Control(target) {}

  std::int16_t selected = 0;  // the highlighted item, 0-based
  std::int16_t count = 0;     // items in use
  std::int16_t top = 0;       // the item on the first row
  char items[MaxItems][ItemSize] = {};  // NUL-terminated; the owner fills them

  // Sets `selected` and `top` to the index, `count` (at most the capacity)
  // and `width`.
  void setup(std::int16_t selectedIndex, std::int16_t itemCount, std::int16_t itemWidth) {
    selected = selectedIndex;
    top = selectedIndex;
    count = static_cast<std::int16_t>(std::clamp<int>(itemCount, 0, MaxItems));
    width = itemWidth;
  }

  // Copies at most 49 characters into item `index`; an index outside the
  // list is ignored.
  void setItem(int index, std::string_view text) {
    if (index < 0 || index >= MaxItems) return;
    std::size_t n = std::min<std::size_t>(text.size(), ItemSize - 1);
    std::memcpy(items[index], text.data(), n);
    items[index][n] = '\0';
  }

  // A new number of rows (the window changed size); the bar stays in view.
  void setHeight(int rows) {
    height = static_cast<std::int16_t>(std::max(rows, 1));
    if (selected >= top + height) top = static_cast<std::int16_t>(selected - height + 1);
    if (top > selected) top = selected;
  }

  // -2 page up, -1 line up, +1 line down, +2 page down; always redraws.
  void move(std::int16_t step) {
    moveListBar(step, selected, top, count, height);
    draw();
  }

  // Cyan rows in bright white, the bar magenta when focused.
  void draw() override {
    drawListRows(screen, *this, &items[0][0], ItemSize, MaxItems, count, top, selected);
  }
  // Up, Down, PgUp, PgDn.
  void handleKey(KeyCode key) override {
    if (int step = moveStepForKey(key)) move(static_cast<std::int16_t>(step));
  }

  // A dialog's choice: keys go to the list until Enter, and the item then
  // selected is the answer. A stop request answers the first item, whatever
  // the list shows.
  int chooseUntilEnter() {
    for (;;) {
      const KeyCode key = screen.readKey();
      if (stopRequested()) {
        selected = 0;
        return selected;
      }
      if (key == Key::Enter) return selected;
      handleKey(key);
    }
  }

  // A choice that may be cancelled: keys go to the list until Enter or
  // Esc. The item then selected, or -1 for Esc or an empty list.
  int chooseOrCancel() {
    for (;;) {
      const KeyCode key = screen.readKey();
      if (key == Key::Esc) return -1;
      if (key == Key::Enter) return count > 0 ? selected : -1;
      handleKey(key);
    }
  }
};

// The dialogs' lists.
using ListBox = BasicListBox<50>;

}  // namespace kvl
