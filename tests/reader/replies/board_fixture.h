// A board's text file in a temporary installation directory and a reader
// session holding its records, on the in-memory terminal that keeps what
// every key read saw (keyRows, keyCells).
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "common/message_entry.h"
#include "reader/session.h"
#include "tests/support/board.h"
#include "tests/support/frame_terminal.h"
#include "tests/support/temp_install.h"
#include "toolkit/memory_terminal.h"
#include "toolkit/screen.h"

namespace kvl::test {

// The byte that ends each line of a reply's text.
inline const std::string E3 = "\xe3";

class BoardTest : public ::testing::Test {
 protected:
  BoardTest() : screen(terminal), session(screen) {}

  void SetUp() override {
    installDir.emplace("kvl-replies");
    ASSERT_TRUE(installDir->entered());
    dir = installDir->dir();
    board.linesAsGiven = true;
    session.currentBbsId = board.id;
    session.config.editorCommand = "sh " + dir + "editor.sh";
    writeFile(dir + "editor.sh", "printf 'Uusi rivi\\r\\n' >> \"$1\"\n");
  }

  void TearDown() override {
    EXPECT_TRUE(installDir->leave()) << "cannot return to the earlier directory";
    installDir.reset();
  }

  void defineArea(int area, const std::string& name) {
    session.areas[static_cast<std::size_t>(area)].state = AreaState::Defined;
    session.areas[static_cast<std::size_t>(area)].name = name;
    board.areas[area] = name;
  }

  // A message added to the board, its text file written again and its
  // record appended to the session's messages.
  MessageEntry& addMessage(std::string_view from, std::string_view to, std::string_view subject, int area,
                           const std::vector<std::string>& body, std::uint8_t flags = MessageFlag::Present | MessageFlag::Read,
                           std::string_view number = "   1234", std::string_view date = "03.03.97") {
    TestMessage m;
    m.area = area;
    m.from = from;
    m.to = to;
    m.subject = subject;
    m.date = date;
    m.number = number;
    m.body = body;
    m.flags = flags;
    m.closing = padded("", 60);
    board.messages.push_back(m);
    board.writeText(dir);
    // The table holds what is loaded: it grows with the messages added.
    session.messages.resize(static_cast<std::size_t>(session.messageCount) + 1);
    MessageEntry& e = session.messages[static_cast<std::size_t>(session.messageCount++)];
    e = Board::entryOf(m);
    e.msgOffset = board.textOffsets.back();
    return e;
  }

  // Text at (row, column) of the screen, `length` bytes.
  std::string at(int row, int column, std::size_t length) const {
    return screen.rowText(row).substr(static_cast<std::size_t>(column - 1), length);
  }

  std::optional<CurrentInstallDir> installDir;
  std::string dir;  // installDir's
  Board board;  // its messages make up DATA/TESTBBS.MSG
  FrameTerminal terminal;
  Screen screen;
  ReaderSession session;
};

}  // namespace kvl::test
