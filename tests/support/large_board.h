// The board builder for boards of up to a million messages: writes a
// board's DATA/ files directly (index, area file, info, text), in seconds,
// for the capacity tests and the benchmarks. Link kvl_common.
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
inline bool writeLargeBoard(const std::string& dir, const LargeBoard& b) {
  const std::string base = dir + "DATA/" + b.id;
  std::FILE* text = std::fopen((base + ".MSG").c_str(), "wb");
  std::FILE* index = std::fopen((base + ".IND").c_str(), "wb");
  if (!text || !index) {
    if (text) std::fclose(text);
    if (index) std::fclose(index);
    return false;
  }
  AreaTable table = makeAreaTable();
  for (int a = 1; a <= b.areas; ++a) {
    table[a].state = AreaState::Defined;
    table[a].name = "Alue " + std::to_string(a);
  }
  std::string textPiece, indexPiece, line;
  long textOffset = 0;
  int previousArea = -1;
  long inArea = 0;
  bool ok = true;
  auto flushPieces = [&](bool last) {
    if (textPiece.size() >= (1u << 22) || (last && !textPiece.empty())) {
      ok = ok && std::fwrite(textPiece.data(), 1, textPiece.size(), text) == textPiece.size();
      textPiece.clear();
    }
    if (indexPiece.size() >= (1u << 22) || (last && !indexPiece.empty())) {
      ok = ok && std::fwrite(indexPiece.data(), 1, indexPiece.size(), index) == indexPiece.size();
      indexPiece.clear();
    }
  };
  char buf[64];
  for (long i = 0; i < b.messages; ++i) {
    const int area = largeBoardArea(b, i);
    AreaRecord& r = table[area];
    MessageEntry e;
    e.flags = MessageFlag::Present;
    if (area != previousArea) {
      e.flags |= MessageFlag::FirstInArea;
      r.firstIndex = static_cast<std::int32_t>(i);
      inArea = 0;
      previousArea = area;
    }
    if (b.personalEvery > 0 && i % b.personalEvery == b.personalEvery - 1) {
      e.flags |= MessageFlag::Personal;
      ++r.personalCount;
    }
    ++r.totalCount;
    ++r.unreadCount;
    std::snprintf(buf, sizeof buf, "Kirjoittaja %ld", i % 40);
    setField(e.from, std::string(buf) + std::string(25, ' '));
    setField(e.to, std::string("KAIKKI") + std::string(25, ' '));
    std::snprintf(buf, sizeof buf, "Aihe %07ld", inArea++);
    setField(e.subject, std::string(buf) + std::string(25, ' '));
    setField(e.date, "20.12.26");
    e.area = static_cast<std::int16_t>(area);
    e.lineCount = static_cast<std::int16_t>(b.bodyLines);
    if (b.ownBlocks || i == 0) {
      e.msgOffset = static_cast<std::int32_t>(textOffset);
      const std::size_t before = textPiece.size();
      std::snprintf(buf, sizeof buf, "%-7ld 20.12.26 21.05\r\n", i + 1);
      textPiece += buf;
      textPiece += "(" + std::to_string(area) + ":" + r.name + ") " + std::string(fieldText(e.subject)) + "\r\n";
      if (b.body) {
        b.body(i, textPiece);
      } else {
        for (int k = 0; k < b.bodyLines; ++k) {
          std::snprintf(buf, sizeof buf, "Viesti %ld rivi %d\r\n", i + 1, k + 1);
          textPiece += buf;
        }
      }
      textPiece += "\r\n";  // the closing line
      textOffset += static_cast<long>(textPiece.size() - before);
    }
    unsigned char record[IndexRecordSize];
    encodeIndexRecord(e, record);
    indexPiece.append(reinterpret_cast<const char*>(record), IndexRecordSize);
    flushPieces(false);
  }
  flushPieces(true);
  ok = std::fclose(text) == 0 && ok;
  ok = std::fclose(index) == 0 && ok;
  BbsInfo info{b.id, b.name, "Sysop", "", b.packetTime, b.messages, b.areas};
  return ok && writeWholeFile(base + ".BBS", formatAreaFile(b.areas, table, b.messages)) &&
         writeWholeFile(base + ".INF", formatBbsInfo(info));
}

}  // namespace kvl::test
