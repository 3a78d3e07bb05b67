// The list box for long lists: the areas of a board (F4) and the composer's
// reply and area lists. A ListBox holding up to 650 items.
#pragma once

#include "toolkit/list_box.h"

namespace kvl {

using AreaPicker = BasicListBox<650>;
inline constexpr int AreaPickerItems = AreaPicker::MaxItems;

}  // namespace kvl
