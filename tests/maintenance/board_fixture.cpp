/*
 * Builds boards whose text file holds more messages than their index names, and the text that
 * should be left once the rest are gone. A test makes a board, writes it with the positions to
 * keep, and compares the compacted file with the text joined here from the same header and body
 * lines. The board passed to the write keeps the identifier, name and order given there.
 */
#include "board_fixture.h"

namespace kvl::test {

namespace {
constexpr const char* AreaName = "Yleinen";
}  // namespace

Board compactionBoard(int count, int area) {
  Board board;
  board.userName = "Matti Meik\x84l\x84inen";
  board.packetTime = "03-17-1997,21:05:00";
  board.areas[area] = AreaName;
  for (int i = 0; i < count; ++i) {
    TestMessage t;
    t.area = area;
    t.from = "L\x84hett\x84j\x84 " + std::to_string(i);
    t.to = "KAIKKI";
    t.subject = "Aihe " + std::to_string(i) + " \x84\x94";
    t.date = "17.03.97";
    t.flags = static_cast<std::uint8_t>(MessageFlag::Present | (i % 3 == 0 ? MessageFlag::Read : 0));
    t.flags2 = static_cast<std::uint8_t>(i % 8);
    t.number = padded(std::to_string(100 + i), 7);
    t.body.clear();
    const int lines = i % 7;
    // Message 9 has 9 % 7 = 2 lines, "Rivi 0 ..." and an empty one, so empty lines inside a body
    // are covered too.
    for (int k = 0; k < lines; ++k)
      t.body.push_back(k == 1 ? std::string() : "Rivi " + std::to_string(k) + " viestiss\x84 " + std::to_string(i));
    t.closing = std::string(static_cast<std::size_t>(10 + i % 5), ' ');
    board.messages.push_back(std::move(t));
  }
  return board;
}

void writeBoard(const std::string& installDir, const std::string& bbsId, const std::string& bbsName, Board& board,
                const std::vector<int>& kept) {
  board.id = bbsId;
  board.name = bbsName;
  board.indexOrder = kept;
  board.write(installDir);
}

TextBlock blockOf(Board& board, int i) {
  const TestMessage& m = board.messages.at(static_cast<std::size_t>(i));
  return {board.numberLine(m), board.areaLine(m), m.body};
}

std::string compactedText(Board& board, const std::vector<int>& order) {
  std::string out;
  for (int k : order) {
    const TextBlock b = blockOf(board, k);
    out += b.line1 + "\r\n" + b.line2 + "\r\n";
    for (const auto& line : b.body) out += line + "\r\n";
  }
  return out;
}

}  // namespace kvl::test
