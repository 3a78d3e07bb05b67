// kvlinfo on a real terminal, in tmux.
#include <gtest/gtest.h>

#include "info_fixture.h"
#include "tests/support/temp_install.h"
#include "tests/support/tmux_session.h"

namespace kvl {
namespace {

using test::writeReadme;

// On a real terminal one key, not a line, turns the page; a stop during
// the wait ends the program with 128 + the signal.
TEST(KvlinfoTmux, OneKeyTurnsThePageAndAStopEndsTheWait) {
  ASSERT_TRUE(test::TmuxSession::available()) << "tmux is missing";
  test::TempInstall install({"kvlinfo"});
  install.writeIni();
  writeReadme(install, 60);
  test::TmuxSession tmux(install.path("tmux.sock"));
  const std::string program = install.path("kvlinfo");
  ASSERT_EQ(tmux.start("LC_ALL=C " + program + "; echo \"EXIT=$?\"; sleep 30").status, 0);
  ASSERT_TRUE(tmux.waitFor("Jatkuu")) << tmux.pane();
  EXPECT_FALSE(tmux.has("Rivi 3"));
  tmux.keys({"x"});
  ASSERT_TRUE(tmux.waitFor("Rivi 25")) << tmux.pane();
  EXPECT_FALSE(tmux.has("Rivi 26"));
  // The program alone, not the tmux command line that names it.
  EXPECT_EQ(test::runProcess({"/usr/bin/pkill", "-TERM", "-f", "^" + program + "$"}).status, 0);
  ASSERT_TRUE(tmux.waitFor("EXIT=143")) << tmux.pane();
  EXPECT_FALSE(tmux.has("Rivi 26"));
}

// LANG and LC_ALL C in a UTF-8 terminal: the console lines are UTF-8 as the
// reader's screen is; in a pipe they stay code page 437.
TEST(KvlinfoTmux, TheCLocaleInATerminalWritesUtf8) {
  ASSERT_TRUE(test::TmuxSession::available()) << "tmux is missing";
  test::TempInstall install({"kvlinfo"});
  install.writeIni();
  writeReadme(install, 5);
  test::TmuxSession tmux(install.path("tmux.sock"));
  ASSERT_EQ(tmux.start("env -u LANG LC_ALL=C " + install.path("kvlinfo") + "; echo \"EXIT=$?\"; sleep 30").status, 0);
  ASSERT_TRUE(tmux.waitFor("Jatkuu, paina jotain n\xc3\xa4pp\xc3\xa4int\xc3\xa4")) << tmux.pane();
  EXPECT_TRUE(tmux.has("\xe2\x95\x94")) << tmux.pane();  // the frame's corner
  tmux.keys({"x"});
  ASSERT_TRUE(tmux.waitFor("EXIT=0")) << tmux.pane();
  const test::ProcessResult piped = install.run("kvlinfo", {}, "x", {"LC_ALL=C"});
  EXPECT_NE(piped.out.find("n\x84pp\x84int\x84"), std::string::npos);
}

// A page fills the window: its rows less the prompt's two, on 24 rows and on 60.
TEST(KvlinfoTmux, APageFillsTheWindow) {
  ASSERT_TRUE(test::TmuxSession::available()) << "tmux is missing";
  for (int rows : {24, 60}) {
    SCOPED_TRACE(rows);
    test::TempInstall install({"kvlinfo"});
    install.writeIni();
    writeReadme(install, 200);
    test::TmuxSession tmux(install.path("tmux.sock"));
    ASSERT_EQ(tmux.start("LC_ALL=C " + install.path("kvlinfo") + "; echo \"EXIT=$?\"; sleep 30", 100, rows).status, 0);
    ASSERT_TRUE(tmux.waitFor("Jatkuu")) << tmux.pane();
    tmux.keys({"x"});
    const std::string last = "Rivi " + std::to_string(2 + rows - 2);
    ASSERT_TRUE(tmux.waitFor(last + "\n")) << tmux.pane();
    EXPECT_FALSE(tmux.has("Rivi " + std::to_string(2 + rows - 1) + "\n"));
    // The first line of the page is still on the window, under the prompt's empty line.
    EXPECT_EQ(tmux.line(1).substr(0, 7), "Rivi 3") << tmux.pane();
    tmux.keys({"x"});
    ASSERT_TRUE(tmux.waitFor("Rivi " + std::to_string(2 + 2 * (rows - 2)) + "\n")) << tmux.pane();
  }
}

}  // namespace
}  // namespace kvl
