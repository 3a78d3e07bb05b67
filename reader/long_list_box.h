// The list box for long lists: the areas of a board (F4) and the composer's
// reply and area lists. Holds every area a board can have.
#pragma once

#include "common/area_file.h"
#include "toolkit/list_box.h"

namespace kvl {

using LongListBox = BasicListBox<MaxAreas>;
inline constexpr int LongListItems = LongListBox::MaxItems;

}  // namespace kvl
