// Boards written into an installation's DATA/ the way the importer leaves
// them, readers of what a program left behind and the base's consistency
// check. Free of GoogleTest, so that the fuzz harnesses build on it too; a
// writing failure is thrown.
#pragma once

#include <unistd.h>

#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/area_file.h"
#include "common/bbs_info.h"
#include "common/message_entry.h"
#include "common/message_text.h"
#include "platform/text_reader.h"
#include "tests/support/padded.h"
#include "tests/support/temp_install.h"

namespace kvl::test {

struct TestMessage {
  int area = 0;
  std::string from = "Aku Ankka", to = "Kaikki", subject = "Aihe";
  std::string date = "15.01.97";
  std::vector<std::string> body = {"Rivi 1"};
  std::uint8_t flags = MessageFlag::Present;
  std::uint8_t flags2 = 0;
  std::string number = "   1001";
  std::string closing = std::string(40, ' ');  // the line an import writes after the body
};

// A board's four files written the way the importer leaves them: runs by
// area in ascending order, FirstInArea on each run's first record, counters
// from the flags of the index's records.
struct Board {
  std::string id = "TESTBBS";
  std::string name = "Testilauta";
  std::string packetTime = "01-15-1997,21:45:02";
  std::string userName = "Lukija";
  std::map<int, std::string> areas;  // number -> name
  std::vector<TestMessage> messages;
  // When set, the index holds only the records of these messages (positions
  // into `messages`), in this order; the other texts stay in the text file
  // as dead texts.
  std::optional<std::vector<int>> indexOrder;

  // Message `count` lines long: "Rivi 1" ... "Rivi <count>".
  static std::vector<std::string> lines(int count, const std::string& stem = "Rivi ") {
    std::vector<std::string> out;
    for (int i = 1; i <= count; ++i) out.push_back(stem + std::to_string(i));
    return out;
  }

  TestMessage& add(int area, int bodyLines = 1, std::uint8_t flags = MessageFlag::Present) {
    if (!areas.count(area)) areas[area] = "Alue" + std::to_string(area);
    TestMessage m;
    m.area = area;
    m.body = lines(bodyLines);
    m.flags = flags;
    m.subject = "Aihe " + std::to_string(messages.size() + 1);
    m.number = padded(std::to_string(1000 + messages.size()), 7);
    messages.push_back(m);
    return messages.back();
  }

  // The first two lines of a message's text block.
  std::string numberLine(const TestMessage& m) const { return m.number + " " + m.date + " 21.05"; }
  std::string areaLine(const TestMessage& m) {
    return "(" + std::to_string(m.area) + ":" + areas[m.area] + ") " + padded(m.subject, 25);
  }

  // A message's index record, before its run and text offset are known.
  static MessageEntry entryOf(const TestMessage& m) {
    MessageEntry e;
    e.flags = m.flags;
    e.flags2 = m.flags2;
    setField(e.from, padded(m.from, 25));
    setField(e.to, padded(m.to, 25));
    setField(e.subject, padded(m.subject, 25));
    setField(e.date, m.date);
    e.area = static_cast<std::int16_t>(m.area);
    e.lineCount = static_cast<std::int16_t>(m.body.size());
    return e;
  }

  // The entries as written to the .IND, in order.
  std::vector<MessageEntry> entries;
  // One record per message, in the order of `messages`, offsets set.
  std::vector<MessageEntry> messageEntries;
  // Where each message's text block begins, in the order of `messages`.
  std::vector<std::int32_t> textOffsets;
  // Lines go to the text file byte for byte, CR, LF and ^Z included, as a
  // base another writer left may hold them; otherwise stored as an import
  // stores them.
  bool linesAsGiven = false;

  // The text file alone: every message's block in order (textOffsets).
  void writeText(const std::string& dir) {
    const std::string path = dir + "DATA/" + id + ".MSG";
    ::unlink(path.c_str());
    MessageTextAppender msg;
    if (!msg.open(path)) throw std::runtime_error("cannot write " + path);
    const auto line = [&](const std::string& bytes) {
      if (linesAsGiven) {
        msg.writeText(bytes);
        msg.endLine();
      } else {
        msg.writeLine(bytes);
      }
    };
    textOffsets.clear();
    for (const TestMessage& m : messages) {
      textOffsets.push_back(static_cast<std::int32_t>(msg.offset()));
      line(numberLine(m));
      line(areaLine(m));
      for (const std::string& bodyLine : m.body) line(bodyLine);
      line(m.closing);
    }
    if (!msg.close()) throw std::runtime_error("cannot write " + path);
  }

  void write(const std::string& dir) {
    const std::string base = dir + "DATA/" + id;
    writeText(dir);
    messageEntries.clear();
    AreaTable table = makeAreaTable();
    for (auto& [k, n] : areas) {
      table[static_cast<std::size_t>(k)].state = AreaState::Defined;
      table[static_cast<std::size_t>(k)].name = n;
    }
    int previous = -1;
    for (std::size_t i = 0; i < messages.size(); ++i) {
      const TestMessage& m = messages[i];
      MessageEntry e = entryOf(m);
      if (m.area != previous) e.flags |= MessageFlag::FirstInArea;
      previous = m.area;
      e.msgOffset = textOffsets[i];
      messageEntries.push_back(e);
    }
    entries.clear();
    if (indexOrder)
      for (int k : *indexOrder) entries.push_back(messageEntries.at(static_cast<std::size_t>(k)));
    else
      entries = messageEntries;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const MessageEntry& e = entries[i];
      AreaRecord& a = table[static_cast<std::size_t>(e.area)];
      if (e.flags & MessageFlag::FirstInArea) a.firstIndex = static_cast<std::int16_t>(i);
      if (e.flags & MessageFlag::Present) {
        ++a.totalCount;
        if (!(e.flags & MessageFlag::Read)) ++a.unreadCount;
        if (e.flags & MessageFlag::Personal) ++a.personalCount;
        if (e.flags & MessageFlag::MarkF7) ++a.markedCount;
      }
    }
    writeFile(base + ".IND", encodeIndex(entries));
    writeFile(base + ".BBS", formatAreaFile(static_cast<long>(areas.size()), table, static_cast<long>(entries.size())));
    BbsInfo info;
    info.bbsId = id;
    info.bbsName = name;
    info.sysopName = "Sysop";
    info.userName = userName;
    info.packetTime = packetTime;
    info.messageTotal = static_cast<long>(entries.size());
    info.areaTotal = static_cast<long>(areas.size());
    writeFile(dir + "DATA/" + id + ".INF", formatBbsInfo(info));
  }
};

// The .BBS area lines of a file, by area number.
inline std::map<int, std::string> areaLines(const std::string& bbsFile) {
  std::map<int, std::string> out;
  std::size_t pos = 0;
  int lineNo = 0;
  while (pos < bbsFile.size()) {
    std::size_t end = bbsFile.find("\r\n", pos);
    if (end == std::string::npos) end = bbsFile.size();
    std::string line = bbsFile.substr(pos, end - pos);
    ++lineNo;
    if (lineNo >= 4 && line.find(' ') != std::string::npos) out[std::stoi(line)] = line;
    pos = end + 2;
  }
  return out;
}

// Each entry's text block as the reader's viewer reads it, lines of 79
// columns, into `blocks`; why one does not read, or empty.
inline std::string viewerBlocks(const std::string& msgPath, const std::vector<MessageEntry>& entries,
                                std::vector<TextBlock>& blocks) {
  std::string why;
  blocks.clear();
  TextReader in(msgPath);
  for (const MessageEntry& e : entries) {
    TextBlock block;
    if (!readTextBlock(in, e.msgOffset, e.lineCount, 79, block) && why.empty())
      why = "the block at " + std::to_string(e.msgOffset) + " does not read";
    blocks.push_back(block);
  }
  return why;
}

// What a compaction changed beyond the text offsets: `after` must hold the
// records of `kept` in their order, equal but for msgOffset, and each block
// must read as it did (`blocks` against `before`). Empty when nothing did.
inline std::string compactionChanged(const std::vector<MessageEntry>& kept, const std::vector<TextBlock>& before,
                                     const std::vector<MessageEntry>& after, const std::vector<TextBlock>& blocks) {
  if (after.size() != kept.size() || blocks.size() != after.size() || before.size() != kept.size())
    return std::to_string(after.size()) + " records after, " + std::to_string(kept.size()) + " before";
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const std::string record = "record " + std::to_string(i);
    MessageEntry same = after[i];
    same.msgOffset = kept[i].msgOffset;
    if (encodeIndex(&same, 1) != encodeIndex(&kept[i], 1)) return record + " changed";
    if (blocks[i].line1 != before[i].line1 || blocks[i].line2 != before[i].line2)
      return record + ": header lines \"" + blocks[i].line1 + "\" \"" + blocks[i].line2 + "\"";
    if (blocks[i].body != before[i].body) return record + ": body changed";
  }
  return {};
}

inline std::vector<MessageEntry> readIndex(const std::string& path) {
  return decodeIndex(readFile(path));
}

// The records of an index file, read as the programs read it.
inline std::vector<MessageEntry> readIndexFile(const std::string& path) {
  std::vector<MessageEntry> out;
  IndexReader in;
  if (!in.open(path)) return out;
  MessageEntry e;
  while (in.next(e)) out.push_back(e);
  return out;
}

// Why the base of `id` in `dataDir` breaks its invariants, or empty when it
// keeps them: each area line names a run of that area's records,
// FirstInArea on exactly the runs' first records, N and the last line right.
inline std::string baseInconsistency(const std::string& dataDir, const std::string& id) {
  const std::vector<MessageEntry> records = readIndexFile(dataDir + id + ".IND");
  if (records.size() > static_cast<std::size_t>(MaxMessages))
    return std::to_string(records.size()) + " records, more than " + std::to_string(MaxMessages);
  TextReader in;
  if (!in.open(dataDir + id + ".BBS")) return "no " + id + ".BBS";
  long n = -1;
  if (!in.readInt(n)) return "no area count";
  std::set<long> seen;
  std::vector<bool> covered(records.size(), false);
  for (long i = 0; i < n; ++i) {
    AreaNumbers v = readAreaNumbers(in);
    if (v.read != 6) return "area line " + std::to_string(i) + ": " + std::to_string(v.read) + " numbers";
    in.readLine(255);
    const long area = v.value[0], total = v.value[1], first = v.value[5];
    const std::string where = "area " + std::to_string(area);
    if (area < 0 || area > MaxAreaNumber) return where + " out of range";
    if (!seen.insert(area).second) return where + " twice";
    if (total < 0 || first < 0 || first + total > static_cast<long>(records.size()))
      return where + " run " + std::to_string(first) + "+" + std::to_string(total) + " of " +
             std::to_string(records.size());
    for (long r = first; r < first + total; ++r) {
      const std::string record = "record " + std::to_string(r);
      if (records[r].area != area) return record + " of area " + std::to_string(records[r].area) + " in " + where;
      if (((records[r].flags & MessageFlag::FirstInArea) != 0) != (r == first))
        return record + (r == first ? " starts a run without FirstInArea" : " has FirstInArea inside a run");
      if (covered[r]) return record + " in two runs";
      covered[r] = true;
    }
  }
  long last = -1;
  if (!in.readInt(last)) return "no record count";
  if (last != static_cast<long>(records.size()))
    return "record count " + std::to_string(last) + ", index holds " + std::to_string(records.size());
  for (std::size_t r = 0; r < covered.size(); ++r)
    if (!covered[r]) return "record " + std::to_string(r) + " outside every run";
  return {};
}

}  // namespace kvl::test
