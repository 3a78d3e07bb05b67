// Boards written into a temporary installation's DATA/ the way the importer
// leaves them, the one padding helper of the tests, and readers of what a
// program left behind.
#pragma once

#include <gtest/gtest.h>
#include <dirent.h>
#include <unistd.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/area_file.h"
#include "common/bbs_info.h"
#include "common/message_entry.h"
#include "common/message_text.h"
#include "tests/support/temp_install.h"

namespace kvl::test {

// `text` cut or filled with spaces to `width` bytes, as fixed fields are.
inline std::string padded(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

struct TestMessage {
  int area = 0;
  std::string from = "Aku Ankka", to = "Kaikki", subject = "Aihe";
  std::string date = "15.01.97";
  std::vector<std::string> body = {"Rivi 1"};
  std::uint8_t flags = MessageFlag::Present;
  std::uint8_t flags2 = 0;
  std::string number = "   1001";
};

// A board's four files written the way the importer leaves them: runs by
// area in ascending order, FirstInArea on each run's first record, counters
// from the flags.
struct Board {
  std::string id = "TESTBBS";
  std::string name = "Testilauta";
  std::string packetTime = "01-15-1997,21:45:02";
  std::map<int, std::string> areas;  // number -> name
  std::vector<TestMessage> messages;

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

  // The entries as written to the .IND, in order.
  std::vector<MessageEntry> entries;

  void write(const std::string& dir) {
    const std::string base = dir + "DATA/" + id;
    ::unlink((base + ".MSG").c_str());
    MessageTextAppender msg;
    if (!msg.open(base + ".MSG")) ADD_FAILURE() << "cannot write " << base;
    entries.clear();
    AreaTable table = makeAreaTable();
    for (auto& [k, n] : areas) {
      table[static_cast<std::size_t>(k)].state = 1;
      table[static_cast<std::size_t>(k)].name = n;
    }
    int previous = -1;
    for (std::size_t i = 0; i < messages.size(); ++i) {
      const TestMessage& m = messages[i];
      MessageEntry e;
      e.flags = m.flags;
      if (m.area != previous) {
        e.flags |= MessageFlag::FirstInArea;
        table[static_cast<std::size_t>(m.area)].firstIndex = static_cast<std::int16_t>(i);
      }
      previous = m.area;
      e.flags2 = m.flags2;
      setField(e.from, padded(m.from, 25));
      setField(e.to, padded(m.to, 25));
      setField(e.subject, padded(m.subject, 25));
      setField(e.date, m.date);
      e.area = static_cast<std::int16_t>(m.area);
      e.msgOffset = static_cast<std::int32_t>(msg.offset());
      e.lineCount = static_cast<std::int16_t>(m.body.size());
      msg.writeLine(m.number + " " + m.date + " 21.05");
      msg.writeLine("(" + std::to_string(m.area) + ":" + areas[m.area] + ") " + padded(m.subject, 25));
      for (const std::string& line : m.body) msg.writeLine(line);
      msg.writeLine(std::string(40, ' '));
      AreaRecord& a = table[static_cast<std::size_t>(m.area)];
      if (e.flags & MessageFlag::Present) {
        ++a.totalCount;
        if (!(e.flags & MessageFlag::Read)) ++a.unreadCount;
        if (e.flags & MessageFlag::Personal) ++a.personalCount;
        if (e.flags & MessageFlag::MarkF7) ++a.markedCount;
      }
      entries.push_back(e);
    }
    msg.close();
    writeFile(base + ".IND", encodeIndex(entries));
    writeFile(base + ".BBS", formatAreaFile(static_cast<long>(areas.size()), table, static_cast<long>(entries.size())));
    BbsInfo info;
    info.bbsId = id;
    info.bbsName = name;
    info.sysopName = "Sysop";
    info.userName = "Lukija";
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

// Every name in a directory, hidden ones included.
inline std::vector<std::string> entryNames(const std::string& path) {
  std::vector<std::string> out;
  if (DIR* d = ::opendir(path.c_str())) {
    while (dirent* e = ::readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") out.push_back(e->d_name);
    ::closedir(d);
  }
  return out;
}

inline std::vector<MessageEntry> readIndex(const std::string& path) {
  return decodeIndex(readFile(path));
}

}  // namespace kvl::test
