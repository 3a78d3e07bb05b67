#include "tests/support/large_board.h"

#include <cstdio>

#include "common/bbs_info.h"
#include "platform/file_io.h"

namespace kvl::test {

bool writeLargeBoard(const std::string& dir, const LargeBoard& b) {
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
    table[a].state = 1;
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
