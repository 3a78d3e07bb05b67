// The reader's session and controls on an in-memory terminal that keeps
// every screen, over a temporary installation (boards: tests/support/board.h).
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
#include "tests/support/board.h"
#include "tests/support/frame_terminal.h"
#include "tests/support/temp_install.h"
#include "toolkit/memory_terminal.h"
#include "toolkit/screen.h"

namespace kvl::test {

// The regions of the reader's screen in a kept frame, by name: the list
// rows above the separator row, the separator row and its fields, the
// viewer's rows below it. The separator stands on row 6 in the first
// layout; the other layouts pass their own.
inline constexpr int FirstSeparatorRow = 6;
inline std::string listRow(const FrameTerminal::Frame& f, int n) { return frameText(f, n, 1, Screen::Columns); }
inline std::string separatorRow(const FrameTerminal::Frame& f, int row = FirstSeparatorRow) {
  return frameText(f, row, 1, Screen::Columns);
}
inline std::string viewerRow(const FrameTerminal::Frame& f, int n, int separator = FirstSeparatorRow) {
  return frameText(f, separator + n, 1, Screen::Columns);
}
// Fields of the separator row: the area's name (columns 1-21), the
// message's number, date and time (38-60), its flags (61-65), its place in
// the list (67-76) and how far it has been read (77-80).
inline std::string areaField(const FrameTerminal::Frame& f, int row = FirstSeparatorRow) {
  return frameText(f, row, 1, 21);
}
inline std::string numberAndDateField(const FrameTerminal::Frame& f, int row = FirstSeparatorRow) {
  return frameText(f, row, 38, 23);
}
inline std::string flagsField(const FrameTerminal::Frame& f, int row = FirstSeparatorRow) {
  return frameText(f, row, 61, 5);
}
inline std::string positionField(const FrameTerminal::Frame& f, int row = FirstSeparatorRow) {
  return frameText(f, row, 67, 10);
}
inline std::string percentField(const FrameTerminal::Frame& f, int row = FirstSeparatorRow) {
  return frameText(f, row, 77, 4);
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
