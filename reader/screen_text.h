// Text from the data files made fit for the screen.
#pragma once

#include <string>
#include <string_view>

namespace kvl {

// Appends `text`, cut to `width` and padded with blanks to it; line-end
// bytes become blanks so a field can never move the cursor.
void appendField(std::string& out, std::string_view text, std::size_t width);

// `text` with line-end bytes as blanks.
std::string shownText(std::string_view text);

}  // namespace kvl
