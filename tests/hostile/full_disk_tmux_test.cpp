// The reader as a real process in tmux on a disk that takes only so many
// bytes per file (RLIMIT_FSIZE through prlimit, SIGXFSZ ignored, so writes
// fail as on a full disk): a failed write-back and a reply index that
// cannot be written are told on the last row, and nothing accepted is lost.
#include <gtest/gtest.h>
#include <time.h>

#include <string>

#include "common/message_entry.h"
#include "common/reply_store.h"
#include "platform/file_io.h"
#include "tests/support/board.h"
#include "tests/support/temp_install.h"
#include "tests/support/tmux_session.h"

namespace kvl::test {
namespace {

class TmuxFullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "no tmux";
    install.installProgram("kvlluku");
    auto ini = install.defaultIniLines();
    ini[5] = "true";  // an editor that leaves the quote as it is
    install.writeIni(ini);
  }

  void writeBoard(int messages) {
    Board board;
    board.areas[12] = "Yleinen";
    for (int i = 0; i < messages; ++i) {
      TestMessage& m = board.add(12);
      m.from = "SYSOP";
      m.subject = "Aihe " + std::to_string(i + 1);
      m.body = {"Teksti " + std::to_string(i + 1)};
    }
    board.write(install.dir());
  }

  // The reader, each of its files limited to `bytes` when given.
  void startReader(const TmuxSession& tmux, long bytes) {
    const std::string limit = bytes >= 0 ? "prlimit --fsize=" + std::to_string(bytes) + " " : "";
    tmux.start("sh -c \"trap '' XFSZ; exec " + limit + install.path("kvlluku") + "\"; echo EXIT=$?; sleep 60");
  }

  TempInstall install;
};

// DATA/ full: the write-back after a Del cannot happen. The user is told,
// Enter tries again (told again), Esc leaves with the old board whole.
TEST_F(TmuxFullDisk, FailedWriteBackIsToldAndOffersToTryAgain) {
  writeBoard(40);  // an index of 3720 bytes
  const std::string index = readFile(install.path("DATA/TESTBBS.IND"));
  TmuxSession tmux(install.path("tmux.sock"));
  startReader(tmux, 2000);
  ASSERT_TRUE(tmux.waitFor("Testilauta")) << tmux.pane();
  tmux.keys({"Enter"});
  ASSERT_TRUE(tmux.waitFor("Teksti 1")) << tmux.pane();
  tmux.keys({"DC"});
  ASSERT_TRUE(tmux.waitFor("Teksti 2")) << tmux.pane();
  tmux.escape();
  ASSERT_TRUE(tmux.waitFor("Viestipaketin")) << tmux.pane();
  tmux.keys({"Enter"});
  const std::string told = "Tallennus ei onnistu: DATA/TESTBBS.IND. Enter yritt\xC3\xA4\xC3\xA4 uudelleen, Esc poistuu";
  ASSERT_TRUE(tmux.waitFor(told)) << tmux.pane();
  EXPECT_NE(tmux.line(25).find(told), std::string::npos) << tmux.pane();
  // Another key leaves the note; Enter tries again, and it fails again.
  tmux.keys({"x"});
  tmux.keys({"Enter"});
  ASSERT_TRUE(tmux.waitFor(told)) << tmux.pane();
  tmux.escape();
  ASSERT_TRUE(tmux.waitGone(told)) << tmux.pane();
  ASSERT_TRUE(tmux.waitFor("Testilauta")) << tmux.pane();  // the menu
  tmux.escape();
  ASSERT_TRUE(tmux.waitFor("EXIT=0")) << tmux.pane();
  EXPECT_EQ(readFile(install.path("DATA/TESTBBS.IND")), index);
  EXPECT_EQ(hiddenCount(install.path("DATA/")), 0);
}

// REPLY/ nearly full: the reply's quote fits, the index of 21 replies does
// not. F10 is told at once, leaving the board is told with the choice, and
// the reply's text comes back as a new message at the next opening.
TEST_F(TmuxFullDisk, ReplyIndexThatCannotBeWrittenIsToldAndTheReplyComesBack) {
  writeBoard(5);
  ReplyTable replies{};
  for (int slot = 0; slot < 20; ++slot) {
    replies[static_cast<std::size_t>(slot)] = {ReplyFlag::Saved, "SYSOP", "Vanha vastaus " + std::to_string(slot),
                                               "   1000 ", 0, 12};
    writeFile(install.path("REPLY/TESTBBS." + std::to_string(slot)), "Vanha\r\n");
  }
  const std::string oldIndex = formatReplyIndex(replies);
  ASSERT_GT(oldIndex.size(), 800u);
  writeFile(install.path("REPLY/TESTBBS.KND"), oldIndex);
  {
    TmuxSession tmux(install.path("tmux.sock"));
    startReader(tmux, 800);
    ASSERT_TRUE(tmux.waitFor("Testilauta")) << tmux.pane();
    tmux.keys({"Enter"});
    ASSERT_TRUE(tmux.waitFor("Vastauspakettia ei ole")) << tmux.pane();
    tmux.keys({"Enter"});
    ASSERT_TRUE(tmux.waitFor("Teksti 1")) << tmux.pane();
    tmux.keys({"F5"});
    ASSERT_TRUE(tmux.waitFor("Vastaus # 20")) << tmux.pane();
    tmux.keys({"F10"});
    const std::string kept = "Tallennus ei onnistu: REPLY/TESTBBS.KND. Uusi yritys, kun poistut BBS:lt\xC3\xA4";
    ASSERT_TRUE(tmux.waitFor(kept)) << tmux.pane();
    EXPECT_NE(tmux.line(25).find(kept), std::string::npos) << tmux.pane();
    tmux.escape();
    ASSERT_TRUE(tmux.waitFor("Viestipaketin")) << tmux.pane();
    tmux.keys({"Enter"});
    const std::string told = "Tallennus ei onnistu: REPLY/TESTBBS.KND. Enter yritt\xC3\xA4\xC3\xA4 uudelleen, Esc poistuu";
    ASSERT_TRUE(tmux.waitFor(told)) << tmux.pane();
    tmux.escape();
    ASSERT_TRUE(tmux.waitGone(told)) << tmux.pane();
    tmux.escape();
    ASSERT_TRUE(tmux.waitFor("EXIT=0")) << tmux.pane();
  }
  EXPECT_EQ(readFile(install.path("REPLY/TESTBBS.KND")), oldIndex);
  EXPECT_EQ(readFile(install.path("REPLY/TESTBBS.20")), ">Teksti 1\r\n");
  EXPECT_EQ(hiddenCount(install.path("REPLY/")), 0);

  // No limit now: the text no record names is offered as a new message.
  TmuxSession tmux(install.path("tmux2.sock"));
  startReader(tmux, -1);
  ASSERT_TRUE(tmux.waitFor("Testilauta")) << tmux.pane();
  tmux.keys({"Enter"});
  ASSERT_TRUE(tmux.waitFor("Vastauspakettia ei ole")) << tmux.pane();
  tmux.keys({"Enter"});
  const std::string found = "Tallentamaton vastaus l\xC3\xB6ytyi: uusi viesti, paikka 20, muokkaa: Shift-F5";
  ASSERT_TRUE(tmux.waitFor(found)) << tmux.pane();
  EXPECT_NE(tmux.line(25).find(found), std::string::npos) << tmux.pane();
  const std::string index = readFile(install.path("REPLY/TESTBBS.KND"));
  EXPECT_EQ(index.substr(0, 4), "21\r\n");
  EXPECT_NE(index.find("20 1 12 0 \xE3" "ALL\xE3\xE3        \r\n"), std::string::npos) << index;
  ASSERT_TRUE(tmux.leaveReader("Viestipaketin", "Testilauta")) << tmux.pane();
  EXPECT_EQ(readFile(install.path("REPLY/TESTBBS.20")), ">Teksti 1\r\n");
}

}  // namespace
}  // namespace kvl::test
