#include "board_fixture.h"

#include <stdexcept>

#include "common/area_file.h"
#include "common/bbs_info.h"
#include "tests/support/board.h"
#include "tests/support/temp_install.h"

namespace kvl::test {

std::vector<FixtureMessage> makeMessages(int count, int area) {
  std::vector<FixtureMessage> out;
  for (int i = 0; i < count; ++i) {
    FixtureMessage m;
    std::string subject = padded("Aihe " + std::to_string(i) + " \x84\x94", 25);
    setField(m.entry.from, padded("L\x84hett\x84j\x84 " + std::to_string(i), 25));
    setField(m.entry.to, padded("KAIKKI", 25));
    setField(m.entry.subject, subject);
    setField(m.entry.date, "17.03.97");
    m.entry.flags = static_cast<std::uint8_t>(MessageFlag::Present | (i % 3 == 0 ? MessageFlag::Read : 0) | (i == 0 ? MessageFlag::FirstInArea : 0));
    m.entry.flags2 = static_cast<std::uint8_t>(i % 8);
    m.entry.area = static_cast<std::int16_t>(area);
    const int lines = i % 7;
    m.entry.lineCount = static_cast<std::int16_t>(lines);
    m.block.line1 = padded(std::to_string(100 + i), 7) + " 17.03.97 21.05";
    m.block.line2 = "(" + std::to_string(area) + ":Yleinen) " + subject;
    for (int k = 0; k < lines; ++k)
      m.block.body.push_back(k == 1 ? std::string() : "Rivi " + std::to_string(k) + " viestiss\x84 " + std::to_string(i));
    m.closing = std::string(static_cast<std::size_t>(10 + i % 5), ' ');
    out.push_back(std::move(m));
  }
  return out;
}

void appendBlocks(const std::string& msgPath, std::vector<FixtureMessage>& messages) {
  MessageTextAppender out;
  if (!out.open(msgPath)) throw std::runtime_error("cannot open " + msgPath);
  for (auto& m : messages) {
    m.entry.msgOffset = static_cast<std::int32_t>(out.offset());
    out.writeLine(m.block.line1);
    out.writeLine(m.block.line2);
    for (const auto& line : m.block.body) out.writeLine(line);
    out.writeLine(m.closing);
  }
  if (!out.close()) throw std::runtime_error("cannot write " + msgPath);
}

void writeBoard(const std::string& installDir, const std::string& bbsId, const std::string& bbsName,
                std::vector<FixtureMessage>& messages, const std::vector<int>& kept) {
  const std::string base = installDir + "DATA/" + bbsId;
  appendBlocks(base + ".MSG", messages);
  std::vector<MessageEntry> index;
  for (int k : kept) index.push_back(messages[static_cast<std::size_t>(k)].entry);
  writeFile(base + ".IND", encodeIndex(index));

  BbsInfo info;
  info.bbsId = bbsId;
  info.bbsName = bbsName;
  info.sysopName = "Sysop";
  info.userName = "Matti Meik\x84l\x84inen";
  info.packetTime = "03-17-1997,21:05:00";
  info.messageTotal = static_cast<long>(index.size());
  info.areaTotal = 1;
  writeFile(base + ".INF", formatBbsInfo(info));

  AreaTable areas = makeAreaTable();
  areas[1].state = 1;
  areas[1].name = "Yleinen";
  areas[1].totalCount = static_cast<std::int16_t>(index.size());
  writeFile(base + ".BBS", formatAreaFile(1, areas, static_cast<long>(index.size())));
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
