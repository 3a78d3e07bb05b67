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

// The files of a board in DATA/, by what they hold.
enum class BoardFile {
  Info,      // .INF: the board's names, the last packet's time, the totals
  Areas,     // .BBS: the area file
  Index,     // .IND: the message index
  Text,      // .MSG: the message texts
  Journal,   // .JRN: files being replaced together
  Lock,      // .LCK: held while a program changes the board's files
  NewText,   // .MSX: a compaction's new text file
  NewIndex,  // .INX: a compaction's new index
  Stamp,     // .PKT: which MESSAGES.DAT the last import came from
  Welcome,   // .WEL, .FLS, .NWS, .OFF: the packet's side files
  NewFiles,
  News,
  Goodbye,
};

// The file's extension, with its dot.
std::string_view boardFileExtension(BoardFile file);
// DATA/<identifier in upper case><extension>.
std::string boardFilePath(std::string_view bbsId, BoardFile file);

// The lock file a program holds while it changes the board's files.
inline std::string boardLockPath(std::string_view bbsId) { return boardFilePath(bbsId, BoardFile::Lock); }

}  // namespace kvl
