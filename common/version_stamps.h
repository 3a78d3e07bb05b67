// The programs' version stamps, printed exactly as they stand.
#pragma once

#include <string_view>

namespace kvl {

inline constexpr std::string_view ReaderStamp = "KUVELON LUKIJA H1/1997\r\n";
inline constexpr std::string_view ImporterStamp = "KVLAVAA H#4 1997";
inline constexpr std::string_view PackerStamp = "KVLVAST H#1 1997";
inline constexpr std::string_view CleanerStamp = "KVLCLEAN H#1 1997";
inline constexpr std::string_view InfoStamp = "KVLINFO H1/1997\r\n";
inline constexpr std::string_view TransferStamp = "KVLSIIRTO H#1 2026";

}  // namespace kvl
