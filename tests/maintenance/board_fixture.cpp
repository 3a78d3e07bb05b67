#include "board_fixture.h"

#include "tests/support/board.h"

namespace kvl::test {

namespace {
constexpr const char* AreaName = "Yleinen";

// The board these messages are written as; its header lines are the ones
// the fixture's blocks expect.
Board boardOf(const std::string& bbsId, const std::string& bbsName) {
  Board b;
  b.id = bbsId;
  b.name = bbsName;
  b.userName = "Matti Meik\x84l\x84inen";
  b.packetTime = "03-17-1997,21:05:00";
  return b;
}

TestMessage testMessage(const FixtureMessage& m) {
  TestMessage t;
  t.area = m.entry.area;
  t.from = std::string(fieldText(m.entry.from));
  t.to = std::string(fieldText(m.entry.to));
  t.subject = std::string(fieldText(m.entry.subject));
  t.date = std::string(fieldText(m.entry.date));
  t.body = m.block.body;
  // The builder marks each run's first record itself.
  t.flags = static_cast<std::uint8_t>(m.entry.flags & ~MessageFlag::FirstInArea);
  t.flags2 = m.entry.flags2;
  t.number = m.block.line1.substr(0, 7);
  t.closing = m.closing;
  return t;
}
}  // namespace

std::vector<FixtureMessage> makeMessages(int count, int area) {
  Board board = boardOf("", "");
  board.areas[area] = AreaName;
  std::vector<FixtureMessage> out;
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
    for (int k = 0; k < lines; ++k)
      t.body.push_back(k == 1 ? std::string() : "Rivi " + std::to_string(k) + " viestiss\x84 " + std::to_string(i));
    t.closing = std::string(static_cast<std::size_t>(10 + i % 5), ' ');
    FixtureMessage m;
    m.entry = Board::entryOf(t);
    if (i == 0) m.entry.flags |= MessageFlag::FirstInArea;
    m.block.line1 = board.numberLine(t);
    m.block.line2 = board.areaLine(t);
    m.block.body = t.body;
    m.closing = t.closing;
    out.push_back(std::move(m));
  }
  return out;
}

void writeBoard(const std::string& installDir, const std::string& bbsId, const std::string& bbsName,
                std::vector<FixtureMessage>& messages, const std::vector<int>& kept) {
  Board board = boardOf(bbsId, bbsName);
  for (const FixtureMessage& m : messages) {
    board.areas[m.entry.area] = AreaName;
    board.messages.push_back(testMessage(m));
  }
  board.indexOrder = kept;
  board.write(installDir);
  for (std::size_t i = 0; i < messages.size(); ++i) messages[i].entry = board.messageEntries[i];
}

std::string compactedText(const std::vector<FixtureMessage>& messages, const std::vector<int>& order) {
  std::string out;
  for (int k : order) {
    const auto& m = messages[static_cast<std::size_t>(k)];
    out += m.block.line1 + "\r\n" + m.block.line2 + "\r\n";
    for (const auto& line : m.block.body) out += line + "\r\n";
  }
  return out;
}

}  // namespace kvl::test
