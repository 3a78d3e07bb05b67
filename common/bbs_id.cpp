/*
 * Checks board identifiers and builds the DATA/ path of each of a board's files from the
 * identifier and a BoardFile value.
 */
#include "bbs_id.h"

#include "platform/paths.h"

namespace kvl {

bool isValidBbsId(std::string_view id) {
  if (id.empty() || id.size() > MaxBbsIdLength) return false;
  constexpr std::string_view extra = "_-$#&@!%'()^{}~";
  for (char c : id) {
    // Plain ASCII ranges, so the locale cannot let further letters through.
    bool alnum = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!alnum && extra.find(c) == std::string_view::npos) return false;
  }
  return true;
}

std::string_view boardFileExtension(BoardFile file) {
  switch (file) {
    case BoardFile::Info: return ".INF";
    case BoardFile::Areas: return ".BBS";
    case BoardFile::Index: return ".IND";
    case BoardFile::Text: return ".MSG";
    case BoardFile::Journal: return ".JRN";
    case BoardFile::Lock: return ".LCK";
    case BoardFile::NewText: return ".MSX";
    case BoardFile::NewIndex: return ".INX";
    case BoardFile::Stamp: return ".PKT";
    case BoardFile::Welcome: return ".WEL";
    case BoardFile::NewFiles: return ".FLS";
    case BoardFile::News: return ".NWS";
    case BoardFile::Goodbye: return ".OFF";
  }
  // Reached only by a value that is none of the enumerators; the path then has no extension.
  return {};
}

// "bench" and "BENCH" give the same path, DATA/BENCH.IND for the index.
std::string boardFilePath(std::string_view bbsId, BoardFile file) {
  return std::string(DataDir) + upperAscii(bbsId) + std::string(boardFileExtension(file));
}

}  // namespace kvl
