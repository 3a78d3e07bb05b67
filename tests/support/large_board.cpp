/*
 * Writes a board's four files in one pass over the message numbers, without holding the messages
 * in memory. Each turn builds one index record and, where wanted, its text block, and counts the
 * message into the area table. Text and records collect in two pieces that go to disk as they
 * fill. The area file and the info file come last, as the area file needs the finished counters.
 */
#include "tests/support/large_board.h"

#include <cstdio>
#include <vector>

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
    table[a].state = AreaState::Defined;
    table[a].name = "Alue " + std::to_string(a);
  }
  // The files are written in pieces of 4 MiB; the index's piece is a plain
  // buffer, as a million records are encoded straight into it.
  constexpr std::size_t PieceSize = 1u << 22;
  std::string textPiece;
  // Rounded down to whole records, so that the last one ends exactly at the buffer's end and the
  // equality test in flushPieces meets it.
  std::vector<unsigned char> indexPiece(PieceSize / IndexRecordSize * IndexRecordSize);
  std::size_t indexUsed = 0;
  long textOffset = 0;
  int previousArea = -1;
  AreaRecord* r = nullptr;
  long inArea = 0;
  bool ok = true;
  // After a failed write the pieces are still emptied, so memory stays bounded while the loop runs
  // out.
  auto flushPieces = [&](bool last) {
    if (textPiece.size() >= PieceSize || (last && !textPiece.empty())) {
      ok = ok && std::fwrite(textPiece.data(), 1, textPiece.size(), text) == textPiece.size();
      textPiece.clear();
    }
    if (indexUsed == indexPiece.size() || (last && indexUsed > 0)) {
      ok = ok && std::fwrite(indexPiece.data(), 1, indexUsed, index) == indexUsed;
      indexUsed = 0;
    }
  };
  // What every record shares; the text of a field is followed by 25 blanks
  // and cut to the field, as the importer pads them.
  MessageEntry common;
  setField(common.to, "KAIKKI                         ");
  setField(common.date, "20.12.26");
  common.lineCount = static_cast<std::int16_t>(b.bodyLines);
  char buf[64];
  for (long i = 0; i < b.messages; ++i) {
    const int area = largeBoardArea(b, i);
    MessageEntry e = common;
    e.flags = MessageFlag::Present;
    // No area is -1, so the first message always enters here and sets r before its counters are
    // touched.
    if (area != previousArea) {
      // Every area exists already: the table does not grow in the loop.
      r = &table[area];
      e.flags |= MessageFlag::FirstInArea;
      r->firstIndex = static_cast<std::int32_t>(i);
      inArea = 0;
      previousArea = area;
    }
    // With personalEvery 5, messages 4, 9, 14 and so on, counted from 0.
    if (b.personalEvery > 0 && i % b.personalEvery == b.personalEvery - 1) {
      e.flags |= MessageFlag::Personal;
      ++r->personalCount;
    }
    ++r->totalCount;
    ++r->unreadCount;
    std::snprintf(buf, sizeof buf, "Kirjoittaja %ld%25s", i % 40, "");
    setField(e.from, buf);
    std::snprintf(buf, sizeof buf, "Aihe %07ld%25s", inArea++, "");
    setField(e.subject, buf);
    e.area = static_cast<std::int16_t>(area);
    if (b.ownBlocks || i == 0) {
      e.msgOffset = static_cast<std::int32_t>(textOffset);
      const std::size_t before = textPiece.size();
      std::snprintf(buf, sizeof buf, "%-7ld 20.12.26 21.05\r\n", i + 1);
      textPiece += buf;
      textPiece += "(" + std::to_string(area) + ":" + r->name + ") " + std::string(fieldText(e.subject)) + "\r\n";
      if (b.body) {
        b.body(i, textPiece);
      } else {
        for (int k = 0; k < b.bodyLines; ++k) {
          std::snprintf(buf, sizeof buf, "Viesti %ld rivi %d\r\n", i + 1, k + 1);
          textPiece += buf;
        }
      }
      textPiece += "\r\n";  // the closing line
      // Counts flushed bytes too, so it is the file offset of the next block; the piece's own size
      // starts again after a flush.
      textOffset += static_cast<long>(textPiece.size() - before);
    }
    encodeIndexRecord(e, indexPiece.data() + indexUsed);
    indexUsed += IndexRecordSize;
    flushPieces(false);
  }
  flushPieces(true);
  // The close stands before ok so that it runs even after a failure; it can itself report buffered
  // bytes that did not reach the disk.
  ok = std::fclose(text) == 0 && ok;
  ok = std::fclose(index) == 0 && ok;
  BbsInfo info{b.id, b.name, "Sysop", "", b.packetTime, b.messages, b.areas};
  return ok && writeWholeFile(base + ".BBS", formatAreaFile(b.areas, table, b.messages)) &&
         writeWholeFile(base + ".INF", formatBbsInfo(info));
}

}  // namespace kvl::test
