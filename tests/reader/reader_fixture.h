// Boards written into a temporary installation's DATA/, and the reader's
// session and controls on an in-memory terminal that keeps every screen a
// key was read on.
#pragma once

#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/area_file.h"
#include "common/bbs_info.h"
#include "common/message_entry.h"
#include "common/message_text.h"
#include "reader/message_list.h"
#include "reader/message_viewer.h"
#include "reader/session.h"
#include "tests/support/temp_install.h"
#include "toolkit/memory_terminal.h"
#include "toolkit/screen.h"

namespace kvl::test {

// Keeps the cells of the screen at every present (every key read).
class FrameTerminal : public MemoryTerminal {
 public:
  using Frame = std::vector<Cell>;  // 25 x 80, row-major
  void present(const Screen& screen) override {
    MemoryTerminal::present(screen);
    if (!recording) return;
    Frame f(Screen::Rows * Screen::Columns);
    for (int r = 1; r <= Screen::Rows; ++r)
      for (int c = 1; c <= Screen::Columns; ++c) f[(r - 1) * Screen::Columns + (c - 1)] = screen.cell(r, c);
    frames.push_back(std::move(f));
  }
  bool recording = true;
  std::vector<Frame> frames;
};

inline const Cell& frameCell(const FrameTerminal::Frame& f, int row, int column) {
  return f[static_cast<std::size_t>((row - 1) * Screen::Columns + (column - 1))];
}
inline std::string frameText(const FrameTerminal::Frame& f, int row, int column, std::size_t length) {
  std::string out;
  for (std::size_t i = 0; i < length; ++i) out += static_cast<char>(frameCell(f, row, column + static_cast<int>(i)).ch);
  return out;
}

inline std::string pad(std::string_view text, std::size_t width) {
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
    m.number = pad(std::to_string(1000 + messages.size()), 7);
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
      setField(e.from, pad(m.from, 25));
      setField(e.to, pad(m.to, 25));
      setField(e.subject, pad(m.subject, 25));
      setField(e.date, m.date);
      e.area = static_cast<std::int16_t>(m.area);
      e.msgOffset = static_cast<std::int32_t>(msg.offset());
      e.lineCount = static_cast<std::int16_t>(m.body.size());
      msg.writeLine(m.number + " " + m.date + " 21.05");
      msg.writeLine("(" + std::to_string(m.area) + ":" + areas[m.area] + ") " + pad(m.subject, 25));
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

// A temporary installation made current, with a session, list and viewer.
class ReaderTest : public ::testing::Test {
 protected:
  ReaderTest() : screen(terminal) {}

  void SetUp() override {
    dir = makeTempDir("kvl-reader");
    char buf[4096];
    oldDir = ::getcwd(buf, sizeof buf) ? buf : "/";
    ASSERT_EQ(::chdir(dir.c_str()), 0);
    ASSERT_EQ(::mkdir("DATA", 0755), 0);
    ASSERT_EQ(::mkdir("REPLY", 0755), 0);
    session = std::make_unique<ReaderSession>(screen);
    list = std::make_unique<MessageList>(screen, *session);
    viewer = std::make_unique<MessageViewer>(screen);
    session->list = list.get();
    session->viewer = viewer.get();
    session->currentBbsId = board.id;
    session->config.version = "1.0";
  }

  void TearDown() override {
    if (::chdir(oldDir.c_str()) != 0) ADD_FAILURE() << "cannot return to " << oldDir;
    removeTree(dir);
  }

  std::string dataFile(const std::string& ext) const { return dir + "DATA/" + board.id + ext; }

  const FrameTerminal::Frame& frame(std::size_t i) const { return terminal.frames.at(i); }
  const FrameTerminal::Frame& lastFrame() const { return terminal.frames.back(); }

  AreaRecord& area(int k) { return session->areas[static_cast<std::size_t>(k)]; }
  MessageEntry& entry(int i) { return session->messages[static_cast<std::size_t>(i)]; }

  std::string dir, oldDir;
  Board board;
  FrameTerminal terminal;
  Screen screen;
  std::unique_ptr<ReaderSession> session;
  std::unique_ptr<MessageList> list;
  std::unique_ptr<MessageViewer> viewer;
};

}  // namespace kvl::test
