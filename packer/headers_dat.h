// HEADERS.DAT of a reply packet: the full addressee and subject of the
// replies whose values do not fit the header's 25 characters, for the host
// to read beside the header block.
#pragma once

#include <string>
#include <string_view>

namespace kvl {

inline constexpr std::string_view ReplyHeadersName = "HEADERS.DAT";

// The section of the reply whose header block begins `offset` bytes into
// the .MSG: "[<offset in lower-case hex>]", "Utf8 = false", then "To: " and
// "Subject: " with the value of the QWKE line of that kind at the top of
// `text` (the reply's text, lines ended by 0xE3) when it is longer than 25
// characters, and an empty line. Empty when neither value is that long.
std::string replyHeadersSection(long offset, std::string_view text);

}  // namespace kvl
