// The board builder for boards of up to a million messages: writes a
// board's DATA/ files directly (index, area file, info, text), in seconds,
// for the capacity tests and the benchmarks. Link kvl_large_board: it is
// compiled with optimisation in every build (a million records at -O0
// under the sanitizers took most of each capacity test).
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "common/area_file.h"
#include "common/bbs_info.h"
#include "common/message_entry.h"
#include "platform/file_io.h"

namespace kvl::test {

struct LargeBoard {
  std::string id = "SUURI";
  std::string name = "Suuri lauta";
  std::string packetTime = "12-20-2026,21:05:00";
  long messages = 0;
  int areas = 10;           // numbered 1 to `areas`, runs of equal size in order
  long personalEvery = 0;   // every so many messages is Personal; 0: none
  // Each message's own text block, of `bodyLines` lines; without them every
  // record names the one block at offset 0.
  bool ownBlocks = true;
  int bodyLines = 2;
  // Appends message i's body (lines each ended with CR LF) to `out`; empty:
  // "Viesti <i> rivi <k>" lines.
  std::function<void(long i, std::string& out)> body;
};

// The area a message of a large board belongs to, and its number within
// that area's run.
inline int largeBoardArea(const LargeBoard& b, long i) {
  return 1 + static_cast<int>(i * b.areas / (b.messages > 0 ? b.messages : 1));
}

// Writes `dir` + DATA/<id>.{IND,BBS,INF,MSG}; `dir` empty or ending in '/'.
// Subjects are "Aihe <7 digits>" numbered within each area, so every run
// is sorted as the importer leaves it. False when a file cannot be written.
bool writeLargeBoard(const std::string& dir, const LargeBoard& b);

}  // namespace kvl::test
