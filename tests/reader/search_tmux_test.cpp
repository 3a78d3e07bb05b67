// The finding keys in the real kvlluku on a tmux terminal: `/`, a text,
// Enter, `n`, Tab and `s`.
#include "reader_fixture.h"
#include "tests/support/tmux_session.h"

namespace kvl::test {
namespace {

// Plays one reading session with key presses in a tmux pane: search, search again, next unread,
// next personal, then leave and read the index file back. Each step waits for its text before the
// next key is sent, because the program draws in its own time. The path 1, 3, 5, 2, 4 shows every
// message once, and the ending relies on that: all are read by then.
TEST(SearchInTmux, FindAgainNextUnreadNextPersonal) {
  ASSERT_TRUE(TmuxSession::available()) << "tmux is missing";
  TempInstall inst({"kvlluku"});
  inst.writeIni();
  Board board;
  board.name = "Hakulauta";
  board.add(1, 3);
  board.add(1, 3);
  board.add(1, 3).body[1] = "Loytyi HAKUSANA tasta";
  board.add(2, 3).flags |= MessageFlag::Personal;
  board.add(2, 3).subject = "hakusana toisaalla";
  board.write(inst.dir());

  TmuxSession tmux(inst.path("tmux.sock"));
  // The echo puts the exit status in the pane, and the sleep keeps the pane alive long enough for
  // it to be seen.
  const std::string command = "cd " + inst.dir() + " && TERM=screen ./kvlluku; echo \"EXIT=$?\"; sleep 30";
  ASSERT_EQ(tmux.run({"new-session", "-d", "-x", "80", "-y", "25", "-s", "t", command}).status, 0);
  ASSERT_TRUE(tmux.waitFor("Hakulauta")) << tmux.pane();
  tmux.keys({"Enter"});
  ASSERT_TRUE(tmux.waitFor("1/5")) << tmux.pane();

  tmux.keys({"/"});
  ASSERT_TRUE(tmux.waitFor("Etsi:")) << tmux.pane();
  tmux.text("Hakusana");
  tmux.keys({"Enter"});
  ASSERT_TRUE(tmux.waitFor("3/5")) << tmux.pane();
  // The match is in the second body line, and the viewer starts on row 7, hence row 8.
  EXPECT_EQ(tmux.line(8).substr(0, 21), "Loytyi HAKUSANA tasta") << tmux.pane();
  EXPECT_FALSE(tmux.has("Etsi:")) << tmux.pane();

  tmux.keys({"n"});
  ASSERT_TRUE(tmux.waitFor("5/5")) << tmux.pane();
  // Message 2 is the one unread left: before the current one.
  tmux.keys({"Tab"});
  ASSERT_TRUE(tmux.waitFor("2/5")) << tmux.pane();
  ASSERT_TRUE(tmux.waitFor("Haku jatkui alusta")) << tmux.pane();
  tmux.keys({"s"});
  ASSERT_TRUE(tmux.waitFor("4/5")) << tmux.pane();
  EXPECT_TRUE(tmux.waitGone("Haku jatkui alusta")) << tmux.pane();

  tmux.keys({"Escape"});
  ASSERT_TRUE(tmux.waitFor("kaikki luetut")) << tmux.pane();
  tmux.keys({"Enter"});  // only the marked ones go: none
  ASSERT_TRUE(tmux.waitFor("Valitse BBS")) << tmux.pane();
  tmux.keys({"Escape"});
  ASSERT_TRUE(tmux.waitFor("EXIT=0")) << tmux.pane();

  const std::vector<MessageEntry> written = readIndex(inst.path("DATA/TESTBBS.IND"));
  ASSERT_EQ(written.size(), 5u);
  for (const MessageEntry& e : written) EXPECT_TRUE(e.flags & MessageFlag::Read);
}

}  // namespace
}  // namespace kvl::test
