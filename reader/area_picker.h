// A list box for long lists: the areas of a board (F4) and the composer's
// reply and area lists. Behaves as ListBox, holding up to 650 items.
#pragma once

#include <cstdint>
#include <string_view>

#include "toolkit/control.h"
#include "toolkit/keys.h"

namespace kvl {

inline constexpr int AreaPickerItems = 650;
inline constexpr int AreaPickerItemSize = 50;  // 49 characters and the NUL

class AreaPicker : public Control {
 public:
  explicit AreaPicker(Screen& s) : Control(s) {}

  std::int16_t selected = 0;
  std::int16_t count = 0;
  std::int16_t top = 0;
  char items[AreaPickerItems][AreaPickerItemSize] = {};

  void setup(std::int16_t selectedItem, std::int16_t itemCount, std::int16_t itemWidth);
  // -1 line up, +1 line down, -2 page up, +2 page down; always draws.
  void move(std::int16_t step);

  void draw() override;        // cyan, bright white, the bar magenta when focused
  void handleKey(KeyCode key) override;  // Up, Down, PgUp, PgDn

  // Copies at most 49 characters into item `index`.
  void setItem(int index, std::string_view text);
};

}  // namespace kvl
