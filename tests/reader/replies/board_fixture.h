// A board in a temporary installation directory and a reader session on the
// in-memory terminal that keeps what every key read saw (keyRows, keyCells).
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

class BoardTest : public ::testing::Test {
 protected:
  BoardTest() : screen(terminal), session(screen) {}

  void SetUp() override {
    dir = makeTempDir("kvl-replies");
    char buf[4096];
    oldDir = ::getcwd(buf, sizeof buf) ? buf : "/";
    ASSERT_EQ(::chdir(dir.c_str()), 0);
    ASSERT_EQ(::mkdir("DATA", 0755), 0);
    ASSERT_EQ(::mkdir("REPLY", 0755), 0);
    session.currentBbsId = "TESTBBS";
    session.config.editorCommand = "sh " + dir + "editor.sh";
    writeFile(dir + "editor.sh", "printf 'Uusi rivi\\r\\n' >> \"$1\"\n");
  }

  void TearDown() override {
    if (::chdir(oldDir.c_str()) != 0) ADD_FAILURE() << "cannot return to " << oldDir;
    removeTree(dir);
  }

  void defineArea(int area, const std::string& name) {
    session.areas[static_cast<std::size_t>(area)].state = 1;
    session.areas[static_cast<std::size_t>(area)].name = name;
  }

  // Appends a text block to DATA/TESTBBS.MSG and a message for it.
  MessageEntry& addMessage(std::string_view from, std::string_view to, std::string_view subject, int area,
                           const std::vector<std::string>& body, std::uint8_t flags = MessageFlag::Present | MessageFlag::Read,
                           std::string_view number = "   1234", std::string_view date = "03.03.97") {
    std::string block = std::string(number) + " " + std::string(date) + " 21.05\r\n(" + std::to_string(area) +
                        ":" + session.areas[static_cast<std::size_t>(area)].name + ") " +
                        padded(subject, 25) + "\r\n";
    for (const auto& line : body) block += line + "\r\n";
    block += padded("", 60) + "\r\n";
    MessageEntry& m = session.messages[static_cast<std::size_t>(session.messageCount++)];
    m.flags = flags;
    setField(m.from, padded(from, 25));
    setField(m.to, padded(to, 25));
    setField(m.subject, padded(subject, 25));
    setField(m.date, date);
    m.area = static_cast<std::int16_t>(area);
    m.msgOffset = static_cast<std::int32_t>(msgText.size());
    m.lineCount = static_cast<std::int16_t>(body.size());
    msgText += block;
    writeFile(dir + "DATA/TESTBBS.MSG", msgText);
    return m;
  }

  // Text at (row, column) of the screen, `length` bytes.
  std::string at(int row, int column, std::size_t length) const {
    return screen.rowText(row).substr(static_cast<std::size_t>(column - 1), length);
  }

  std::string dir, oldDir, msgText;
  FrameTerminal terminal;
  Screen screen;
  ReaderSession session;
};

}  // namespace kvl::test
