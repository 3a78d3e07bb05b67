// The reader's session and controls on an in-memory terminal that keeps
// every screen, over a temporary installation (boards: tests/support/board.h).
#pragma once

#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <optional>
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

// `length` characters from (row, column) of a kept frame or of the live
// screen, so that the region helpers below read either.
inline std::string regionText(const FrameTerminal::Frame& f, int row, int column, std::size_t length) {
  return frameText(f, row, column, length);
}
inline std::string regionText(const Screen& s, int row, int column, std::size_t length) {
  return s.rowText(row).substr(static_cast<std::size_t>(column - 1), length);
}

// The regions of the reader's screen, by name: the list rows above the
// separator row, the separator row and its fields, the viewer's rows below
// it. The separator stands on row 6 in the first layout; the other layouts
// pass their own.
inline constexpr int FirstSeparatorRow = 6;
template <class Shown>
std::string listRow(const Shown& s, int n) {
  return regionText(s, n, 1, Screen::Columns);
}
template <class Shown>
std::string separatorRow(const Shown& s, int row = FirstSeparatorRow) {
  return regionText(s, row, 1, Screen::Columns);
}
template <class Shown>
std::string viewerRow(const Shown& s, int n, int separator = FirstSeparatorRow) {
  return regionText(s, separator + n, 1, Screen::Columns);
}
// Fields of the separator row: the area's name (columns 1-21), the
// message's number, date and time (38-60), its flags (61-65), its place in
// the list (67-76) and how far it has been read (77-80).
template <class Shown>
std::string areaField(const Shown& s, int row = FirstSeparatorRow) {
  return regionText(s, row, 1, 21);
}
template <class Shown>
std::string numberAndDateField(const Shown& s, int row = FirstSeparatorRow) {
  return regionText(s, row, 38, 23);
}
template <class Shown>
std::string flagsField(const Shown& s, int row = FirstSeparatorRow) {
  return regionText(s, row, 61, 5);
}
template <class Shown>
std::string positionField(const Shown& s, int row = FirstSeparatorRow) {
  return regionText(s, row, 67, 10);
}
template <class Shown>
std::string percentField(const Shown& s, int row = FirstSeparatorRow) {
  return regionText(s, row, 77, 4);
}

// A temporary installation made current, with a session, list and viewer.
class ReaderTest : public ::testing::Test {
 protected:
  ReaderTest() : screen(terminal) {}

  void SetUp() override {
    installDir.emplace("kvl-reader");
    ASSERT_TRUE(installDir->entered());
    dir = installDir->dir();
    session = std::make_unique<ReaderSession>(screen);
    list = std::make_unique<MessageList>(screen, *session);
    viewer = std::make_unique<MessageViewer>(screen);
    session->list = list.get();
    session->viewer = viewer.get();
    session->currentBbsId = board.id;
    session->config.version = "1.0";
  }

  void TearDown() override {
    EXPECT_TRUE(installDir->leave()) << "cannot return to the earlier directory";
    installDir.reset();
  }

  std::string dataFile(const std::string& ext) const { return dir + "DATA/" + board.id + ext; }

  const FrameTerminal::Frame& frame(std::size_t i) const { return terminal.frames.at(i); }
  const FrameTerminal::Frame& lastFrame() const { return terminal.frames.back(); }

  AreaRecord& area(int k) { return session->areas[static_cast<std::size_t>(k)]; }
  // The table holds what is loaded: it grows to the entry asked for.
  MessageEntry& entry(int i) {
    if (session->messages.size() <= static_cast<std::size_t>(i)) session->messages.resize(static_cast<std::size_t>(i) + 1);
    return session->messages[static_cast<std::size_t>(i)];
  }

  std::optional<CurrentInstallDir> installDir;
  std::string dir;  // installDir's
  Board board;
  FrameTerminal terminal;
  Screen screen;
  std::unique_ptr<ReaderSession> session;
  std::unique_ptr<MessageList> list;
  std::unique_ptr<MessageViewer> viewer;
};

}  // namespace kvl::test
