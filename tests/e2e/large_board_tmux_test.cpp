// The real reader in tmux on a board of 200 000 messages written by the
// board builder: the status line's wider numbers, and the last message
// reached, marked, answered and deleted, the list scrolled to it.
#include <gtest/gtest.h>

#include "common/message_entry.h"
#include "platform/file_io.h"
#include "tests/support/large_board.h"
#include "tests/support/temp_install.h"
#include "tests/support/tmux_session.h"

namespace kvl::test {
namespace {

constexpr long BoardSize = 200000;

void find(const TmuxSession& tmux, const std::string& text) {
  tmux.keys({"/"});
  ASSERT_TRUE(tmux.waitFor("Etsi:")) << tmux.pane();
  tmux.text(text);
  tmux.keys({"Enter"});
}

TEST(LargeBoardInTmux, StatusLineListAndTheLastMessage) {
  ASSERT_TRUE(TmuxSession::available()) << "tmux is missing";
  TempInstall install({"kvlluku"});
  auto ini = install.defaultIniLines();
  ini[5] = "sh " + install.path("editor.sh");
  install.writeIni(ini);
  writeFile(install.path("editor.sh"), "printf 'Omat terveiset\\r\\n' >> \"$1\"\n");
  LargeBoard b;
  b.messages = BoardSize;
  b.areas = 10;
  ASSERT_TRUE(writeLargeBoard(install.dir(), b));

  TmuxSession tmux(install.path("tmux.sock"));
  tmux.start("cd " + install.dir() + " && env TERM=screen LC_ALL=C ./kvlluku; echo EXIT=$?; sleep 60");
  ASSERT_TRUE(tmux.waitFor("Suuri lauta")) << tmux.pane();
  tmux.keys({"Enter"});
  // The number takes the count's six digits, ending at column 76.
  ASSERT_TRUE(tmux.waitFor("     1/200000")) << tmux.pane();
  EXPECT_EQ(tmux.line(6).substr(62, 13), "     1/200000") << tmux.pane();
  // The header moved left of the flag letters (columns 60-62), whole.
  EXPECT_EQ(tmux.line(6).substr(36, 23), " 1       20.12.26 21.05") << tmux.pane();

  find(tmux, "viesti 123456 rivi");
  ASSERT_TRUE(tmux.waitFor("123456/200000")) << tmux.pane();
  EXPECT_EQ(tmux.line(6).substr(62, 13), "123456/200000") << tmux.pane();
  EXPECT_NE(tmux.line(1).find("Aihe 0003455"), std::string::npos) << tmux.pane();

  // The last message: found, in the list's first row.
  find(tmux, "Viesti 200000 rivi");
  ASSERT_TRUE(tmux.waitFor("200000/200000")) << tmux.pane();
  EXPECT_NE(tmux.line(1).find("Aihe 0019999"), std::string::npos) << tmux.pane();
  const std::string unmarked = tmux.line(1);
  tmux.keys({"m"});
  for (int i = 0; i < 50 && tmux.line(1) == unmarked; ++i) ::usleep(100000);
  EXPECT_NE(tmux.line(1), unmarked) << tmux.pane();

  tmux.keys({"v"});
  ASSERT_TRUE(tmux.waitFor("Vastaus # 0")) << tmux.pane();
  tmux.keys({"M-t"});
  ASSERT_TRUE(tmux.waitFor("Omat terveiset")) << tmux.pane();
  tmux.keys({"M-0"});
  ASSERT_TRUE(tmux.waitGone("Vastaus # 0")) << tmux.pane();
  ASSERT_TRUE(tmux.waitFor("200000/200000")) << tmux.pane();

  // Deleted: the last entry stays current.
  tmux.keys({"p"});
  ASSERT_TRUE(tmux.leaveReader("Viestipaketin", "Suuri lauta")) << tmux.pane();

  std::string index, areas, replies;
  ASSERT_TRUE(readWholeFile(install.path("DATA/SUURI.IND"), index));
  ASSERT_EQ(index.size(), static_cast<std::size_t>(BoardSize - 1) * IndexRecordSize);
  const MessageEntry last = decodeIndexRecord(reinterpret_cast<const unsigned char*>(index.data()) + index.size() - IndexRecordSize);
  EXPECT_EQ(std::string(fieldText(last.subject)).substr(0, 12), "Aihe 0019998");
  ASSERT_TRUE(readWholeFile(install.path("DATA/SUURI.BBS"), areas));
  // Area 10: 19 999 left, the two read ones no longer unread, none marked.
  EXPECT_NE(areas.find("\r\n10 19999 19999 0 0 180000 Alue 10\r\n"), std::string::npos) << areas;
  EXPECT_TRUE(areas.ends_with("\r\n199999\r\n"));
  ASSERT_TRUE(readWholeFile(install.path("REPLY/SUURI.0"), replies));
  EXPECT_NE(replies.find("Viesti 200000 rivi 1"), std::string::npos) << replies;
  EXPECT_NE(replies.find("Omat terveiset"), std::string::npos) << replies;
}

}  // namespace
}  // namespace kvl::test
