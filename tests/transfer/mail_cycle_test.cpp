// The whole cycle of a user's evening through the real programs and the
// tests' own FTPS host: kvlsiirto fetches, kvlavaa imports, a reply is
// written in kvlluku on a tmux terminal, kvlvast packs, kvlsiirto sends.
#include <gtest/gtest.h>

#include "platform/file_io.h"
#include "tests/support/tmux_session.h"
#include "tests/transfer/mail_fixture.h"

namespace kvl::test {
namespace {

TEST(MailRun, WholeCycleFetchImportReplyPackSendAndTheHostHasTheRepByteForByte) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux missing";
  MailInstall m;
  auto ini = m.install.defaultIniLines();
  ini[5] = "sh " + m.install.path("editor.sh");
  m.install.writeIni(ini);
  writeFile(m.install.path("editor.sh"), "printf 'Kiitos tiedosta\\r\\n' >> \"$1\"\n");

  QwkPacket packet = testPacket(1, "Kokous");
  packet.messages[0].to = "KALLE KOEKANIN";
  packet.messages[0].number = "1234";
  packet.messages[0].lines = {"Kokous on torstaina."};
  const std::string served = packetBytes(packet, m.root + "TESTBBS.QWK");
  TestHost host(m.root, [] {
    HostOptions o;
    o.mode = "ftps";
    return o;
  }());
  ASSERT_TRUE(host.running()) << host.log();
  m.boards("TESTBBS " + host.url() + " aikaraja=10 pin=" + testCertificate().pin + "\r\n");

  // 1. Fetch and import.
  ProcessResult fetched = m.run();
  ASSERT_EQ(fetched.status, 0) << fetched.out;
  ASSERT_TRUE(readFile(m.packets() + "TESTBBS.QWK") == served);
  ProcessResult imported = m.install.run("kvlavaa");
  ASSERT_EQ(imported.status, 0) << imported.out;
  ASSERT_TRUE(visibleNames(m.packets()).empty()) << imported.out;

  // 2. A reply in the reader.
  {
    TmuxSession tmux(m.install.path("tmux.sock"));
    tmux.run({"new-session", "-d", "-x", "80", "-y", "25", "-s", "t",
              m.install.path("kvlluku") + "; echo EXIT=$?; sleep 60"});
    ASSERT_TRUE(tmux.waitFor("Testi-BBS")) << tmux.pane();
    tmux.keys({"Enter"});
    ASSERT_TRUE(tmux.waitFor("Kokous on torstaina.")) << tmux.pane();
    tmux.keys({"F5"});
    ASSERT_TRUE(tmux.waitFor("Vastaus # 0")) << tmux.pane();
    tmux.keys({"F11"});
    ASSERT_TRUE(tmux.waitFor("Kiitos tiedosta")) << tmux.pane();
    tmux.keys({"F10"});
    ASSERT_TRUE(tmux.waitGone("Vastaus # 0")) << tmux.pane();
    tmux.escape();
    ASSERT_TRUE(tmux.waitFor("Viestipaketin")) << tmux.pane();
    tmux.keys({"Enter"});
    ASSERT_TRUE(tmux.waitGone("Viestipaketin")) << tmux.pane();
    ASSERT_TRUE(tmux.waitFor("Testi-BBS")) << tmux.pane();
    tmux.escape();
    ASSERT_TRUE(tmux.waitFor("EXIT=0")) << tmux.pane();
  }
  ASSERT_FALSE(visibleNames(m.replies()).empty());

  // 3. Pack, then send: the host keeps exactly the packet kvlvast wrote.
  ProcessResult packed = m.install.run("kvlvast");
  ASSERT_EQ(packed.status, 0) << packed.out;
  const std::string rep = readFile(m.install.path("VASTAUS/TESTBBS.REP"));
  ASSERT_FALSE(rep.empty()) << packed.out;
  ProcessResult sent = m.run();
  EXPECT_EQ(sent.status, 0) << sent.out;
  EXPECT_TRUE(has(sent.out, "TESTBBS: l\x84hetetty TESTBBS.REP")) << sent.out;
  EXPECT_TRUE(has(sent.out, "TESTBBS: ei uutta postia")) << sent.out;
  EXPECT_TRUE(readFile(m.root + "TESTBBS.REP") == rep);
  EXPECT_TRUE(visibleNames(m.replies()).empty());  // the store went with the confirmed upload
  EXPECT_EQ(visibleNames(m.install.path("LAHETETYT/")).size(), 1u);

  // 4. The reader no longer asks about a packet already sent.
  ProcessResult again = m.run();
  EXPECT_EQ(again.status, 0) << again.out;
  EXPECT_TRUE(has(again.out, "TESTBBS: ei l\x84hetett\x84v\x84\x84")) << again.out;
  EXPECT_TRUE(has(again.out, "TESTBBS: ei uutta postia")) << again.out;
}

}  // namespace
}  // namespace kvl::test

namespace kvl::test {
namespace {

// Without ~/.netrc the password is asked at the terminal: nothing of it is
// echoed, and the board takes it.
TEST(MailRun, WithoutNetrcThePasswordIsAskedWithoutEchoAtTheTerminal) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux missing";
  MailInstall m;
  ::unlink(m.install.path(".netrc").c_str());
  packetBytes(testPacket(), m.root + "TESTBBS.QWK");
  TestHost host(m.root, [] {
    HostOptions o;
    o.mode = "ftp";
    o.password = "Sala-99";
    return o;
  }());
  ASSERT_TRUE(host.running()) << host.log();
  m.boards("TESTBBS " + host.url() + " tls=ei aikaraja=5\r\n");
  TmuxSession tmux(m.install.path("tmux.sock"));
  tmux.run({"new-session", "-d", "-x", "80", "-y", "25", "-s", "t",
            "HOME=" + m.install.dir() + " " + m.install.path("kvlsiirto") + "; echo EXIT=$?; sleep 60"});
  ASSERT_TRUE(tmux.waitFor("lle kalle palvelimella 127.0.0.1:")) << tmux.pane();
  EXPECT_TRUE(tmux.has("Salasana k")) << tmux.pane();
  tmux.text("Sala-99");
  tmux.keys({"Enter"});
  ASSERT_TRUE(tmux.waitFor("EXIT=0")) << tmux.pane();
  EXPECT_TRUE(tmux.has("TESTBBS: noudettu TESTBBS.QWK")) << tmux.pane();
  EXPECT_FALSE(tmux.has("Sala-99")) << tmux.pane();
  EXPECT_TRUE(fileExists(m.packets() + "TESTBBS.QWK"));
}

}  // namespace
}  // namespace kvl::test
