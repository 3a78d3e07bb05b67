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
