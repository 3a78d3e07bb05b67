// What every list with a moving highlight bar shares: the paging rule, the
// keys that move the bar and how its rows are drawn.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvl {

class Control;
class Screen;

// -2 page up, -1 line up, +1 line down, +2 page down; other steps change
// nothing. Keeps 0 <= top <= selected <= top + height - 1.
void moveListBar(std::int16_t step, std::int16_t& selected, std::int16_t& top, std::int16_t count,
                 std::int16_t height);

// Rows on cyan in bright white, each item padded to the width, the bar
// magenta when the list has the focus and blue when not. `items` holds
// `capacity` NUL-terminated texts of `itemSize` bytes each.
void drawListRows(Screen& screen, const Control& list, const char* items, std::size_t itemSize, int capacity,
                  std::int16_t count, std::int16_t top, std::int16_t selected);

}  // namespace kvl
