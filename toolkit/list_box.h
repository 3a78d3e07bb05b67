// A fixed list of short texts with a moving highlight bar.
#pragma once

#include <cstdint>

#include "toolkit/control.h"

namespace kvl {

class ListBox : public Control {
 public:
  static constexpr int MaxItems = 50;
  static constexpr int ItemSize = 50;  // 49 characters and the NUL

  explicit ListBox(Screen& target) : Control(target) {}

  std::int16_t selected = 0;  // the highlighted item, 0-based
  std::int16_t count = 0;     // items in use
  std::int16_t top = 0;       // the item on the first row
  char items[MaxItems][ItemSize] = {};  // NUL-terminated; the owner fills them

  // Sets `selected` and `top` to the index, and `count` and `width`.
  void setup(std::int16_t selectedIndex, std::int16_t itemCount, std::int16_t itemWidth);
  // -2 page up, -1 line up, +1 line down, +2 page down; always redraws.
  void move(std::int16_t step);

  void draw() override;
  void handleKey(KeyCode key) override;
};

}  // namespace kvl
