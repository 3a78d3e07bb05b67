// The BBS identifier that names every file of a board.
#pragma once

#include <string>
#include <string_view>

namespace kvl {

inline constexpr std::size_t MaxBbsIdLength = 8;
inline constexpr const char* DataDir = "DATA/";
inline constexpr const char* ReplyDir = "REPLY/";

// 1 to 8 characters, each a letter, a digit or one of _ - $ # & @ ! % ' ( ) ^ { } ~.
// Anything else could make a file name leave DATA/ or REPLY/.
bool isValidBbsId(std::string_view id);

// "DATA/" + the identifier in upper case + extension (".INF", ".BBS", ...).
std::string dataFilePath(std::string_view bbsId, std::string_view extension);

// The lock file a program holds while it changes the board's files.
inline std::string boardLockPath(std::string_view bbsId) { return dataFilePath(bbsId, ".LCK"); }

}  // namespace kvl
