// The real kvlluku: one session in tmux, from the board menu to the
// board written back.
#include <chrono>
#include <thread>

#include "reader_fixture.h"
#include "tests/support/tmux_session.h"

namespace kvl::test {
namespace {

TEST(ReaderProgram, SessionInTmuxWritesTheBoardBack) {
  // As the other tmux tests: a missing tmux fails (make test installs it).
  ASSERT_TRUE(TmuxSession::available()) << "tmux is missing";
  TempInstall inst({"kvlluku"});
  inst.writeIni();
  Board board;
  board.name = "Tmux-lauta";
  for (int i = 0; i < 3; ++i) board.add(1, 30);
  for (int i = 0; i < 2; ++i) board.add(2, 3);
  board.write(inst.dir());

  TmuxSession tmux(inst.path("tmux.sock"));
  const std::string command = "cd " + inst.dir() + " && TERM=screen ./kvlluku; echo \"EXIT=$?\"; sleep 30";
  ASSERT_EQ(tmux.run({"new-session", "-d", "-x", "80", "-y", "25", "-s", "t", command}).status, 0);
  ASSERT_TRUE(tmux.waitFor("Valitse BBS")) << tmux.pane();
  ASSERT_TRUE(tmux.waitFor("Tmux-lauta")) << tmux.pane();
  tmux.keys({"Enter"});
  ASSERT_TRUE(tmux.waitFor("1/5")) << tmux.pane();
  tmux.keys({"Right"});
  ASSERT_TRUE(tmux.waitFor("2/5")) << tmux.pane();
  tmux.keys({"F7", "DC"});
  ASSERT_TRUE(tmux.waitFor("3/5")) << tmux.pane();
  tmux.keys({"C-F12"});
  for (int i = 0; i < 100 && tmux.line(21).find("3/5") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_NE(tmux.line(21).find("3/5"), std::string::npos) << tmux.pane();
  tmux.keys({"Escape"});
  ASSERT_TRUE(tmux.waitFor("kaikki luetut")) << tmux.pane();
  tmux.keys({"Down"});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  tmux.keys({"Enter"});
  ASSERT_TRUE(tmux.waitFor("Valitse BBS")) << tmux.pane();
  tmux.keys({"Escape"});
  ASSERT_TRUE(tmux.waitFor("EXIT=0")) << tmux.pane();
  // The terminal is given back: normal screen, cursor shown.
  EXPECT_EQ(tmux.run({"display-message", "-p", "-t", "t", "#{alternate_on} #{cursor_flag}"}).out, "0 1\n");

  // Read: 0, 1 (marked, then deleted) and 2; "kaikki luetut" removed 0 and 2.
  std::vector<MessageEntry> written = readIndex(inst.path("DATA/TESTBBS.IND"));
  std::vector<MessageEntry> expected = {board.entries[3], board.entries[4]};
  EXPECT_EQ(readFile(inst.path("DATA/TESTBBS.IND")), encodeIndex(expected));
  EXPECT_EQ(readFile(inst.path("DATA/TESTBBS.BBS")),
            crlfLines({"2", "", "", "1 0 0 0 0 0 Alue1", "2 2 2 0 0 0 Alue2", "2"}));
}

}  // namespace
}  // namespace kvl::test
