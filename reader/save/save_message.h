// F9: the current message appended to a file the user names.
#pragma once

#include <string>
#include <vector>

#include "common/area_file.h"
#include "common/message_entry.h"

namespace kvl {

inline constexpr std::int16_t SaveNameLength = 40;

// The bytes appended for one message: a line of 79 dashes, the sender,
// recipient and date, the area and subject, an empty line and the text.
std::string formatSavedMessage(const MessageEntry& entry, const AreaTable& areas,
                               const std::vector<std::string>& lines);

}  // namespace kvl
