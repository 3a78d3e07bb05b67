// A message of 2000 lines with tabs, from a packet through kvlavaa into the
// real kvlluku on a tmux terminal: shown to its last line with the
// percentage and the page keys, tabs as blanks on the screen and in the
// quote, saved whole with F9 and its tabs as they are.
#include "platform/file_io.h"
#include "reader_fixture.h"
#include "tests/support/qwk_packet.h"
#include "tests/support/tmux_session.h"

namespace kvl::test {
namespace {

TEST(LongMessageInTmux, TwoThousandLinesWithTabsAreShownQuotedAndSavedWhole) {
  ASSERT_TRUE(TmuxSession::available()) << "tmux is missing";
  TempInstall inst({"kvlavaa", "PKUNZIP", "kvlluku"});
  std::vector<std::string> ini = inst.defaultIniLines();
  ini[6] = "TALLENNA/";  // the save field starts with it
  inst.writeIni(ini);

  QwkMessage m;
  m.subject = "Pitka viesti";
  m.lines = {"Sarake\t1\tloppu"};
  for (int i = 2; i <= 2000; ++i) m.lines.push_back("Rivi " + std::to_string(i));
  QwkPacket packet;
  packet.messages = {m};
  ASSERT_TRUE(writeQwkZip(inst.path("PAKETIT/TESTBBS.QWK"), packet.files()));
  ProcessResult imported = inst.run("kvlavaa");
  ASSERT_EQ(imported.status, 0) << imported.out;

  TmuxSession tmux(inst.path("tmux.sock"));
  const std::string command = "cd " + inst.dir() + " && TERM=screen ./kvlluku; echo \"EXIT=$?\"; sleep 30";
  ASSERT_EQ(tmux.run({"new-session", "-d", "-x", "80", "-y", "25", "-s", "t", command}).status, 0);
  ASSERT_TRUE(tmux.waitFor("Testi-BBS")) << tmux.pane();
  tmux.keys({"Enter"});
  ASSERT_TRUE(tmux.waitFor("Sarake")) << tmux.pane();
  // Row 7 is the viewer's first row; the tabs end at columns 8 and 16.
  EXPECT_EQ(tmux.line(7), "Sarake  1       loppu") << tmux.pane();
  EXPECT_EQ(tmux.line(6).substr(76), "0%") << tmux.pane();

  // 110 pages pass the end: the last line on the last row, 100%.
  std::vector<std::string> pages(110, "PgDn");
  tmux.keys(pages);
  ASSERT_TRUE(tmux.waitFor("Rivi 2000")) << tmux.pane();
  EXPECT_EQ(tmux.line(25).substr(0, 9), "Rivi 2000") << tmux.pane();
  EXPECT_EQ(tmux.line(6).substr(76), "100%") << tmux.pane();
  tmux.keys({"PgUp"});
  ASSERT_TRUE(tmux.waitGone("Rivi 2000")) << tmux.pane();
  EXPECT_EQ(tmux.line(7).substr(0, 9), "Rivi 1963") << tmux.pane();
  EXPECT_EQ(tmux.line(6).substr(76), "100%") << tmux.pane();  // (1962 + 19) x 100 / 2000 is 99
  tmux.keys({"PgUp"});
  ASSERT_TRUE(tmux.waitGone("Rivi 1963")) << tmux.pane();
  EXPECT_EQ(tmux.line(7).substr(0, 9), "Rivi 1944") << tmux.pane();
  EXPECT_EQ(tmux.line(6).substr(76, 3), "98%") << tmux.pane();

  // F9: every line, the tab kept.
  tmux.keys({"F9"});
  ASSERT_TRUE(tmux.waitFor("Talleta viesti tiedostoon")) << tmux.pane();
  tmux.text("PITKA.TXT");
  tmux.keys({"Enter"});
  ASSERT_TRUE(tmux.waitFor("Viesti tallennettu")) << tmux.pane();
  const std::string saved = readFile(inst.path("TALLENNA/PITKA.TXT"));
  std::string body;
  for (const std::string& line : m.lines) body += line + "\r\n";
  ASSERT_GE(saved.size(), body.size());
  EXPECT_EQ(saved.substr(saved.size() - body.size()), body);

  // F5: the quote in the composer shows the tabs as blanks.
  tmux.keys({"F5"});
  ASSERT_TRUE(tmux.waitFor("Vastaus # 0")) << tmux.pane();
  ASSERT_TRUE(tmux.waitFor(">Sarake  1       loppu")) << tmux.pane();
  tmux.escape();
  ASSERT_TRUE(tmux.waitGone("Vastaus # 0")) << tmux.pane();
  ASSERT_TRUE(tmux.leaveReader()) << tmux.pane();
}

}  // namespace
}  // namespace kvl::test
