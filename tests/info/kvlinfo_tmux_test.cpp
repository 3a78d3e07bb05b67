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

}  // namespace
}  // namespace kvl
