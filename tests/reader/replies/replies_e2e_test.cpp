// The road of a reply through the real kvlluku on a curses terminal in a
// detached tmux session: keys go in with send-keys, the screen comes back
// with capture-pane. Every wait has a limit; the tmux server is always
// killed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>


#include "platform/file_io.h"
#include "tests/support/board.h"
#include "tests/support/temp_install.h"
#include "tests/support/tmux_session.h"

namespace kvl::test {
namespace {

// Field separator in a .KND record, standing before the recipient, the subject and the reference
// number and ending none of them.
const std::string E3 = "\xe3";


// The fixture owns the install, so a TmuxSession local to a test body is destroyed before the
// directory that holds its socket path.
class ReplyRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    install.installProgram("kvlluku");
    auto ini = install.defaultIniLines();
    ini[5] = "sh " + install.path("editor.sh");
    install.writeIni(ini);
    // The reader passes the reply's file as `$1`. Appending with `>>` keeps the quote already in
    // it, and the doubled backslashes leave `\r\n` for the shell's printf to turn into CRLF.
    writeFile(install.path("editor.sh"), "printf 'Omat terveiset\\r\\nTerveisin Pekka\\r\\n' >> \"$1\"\n");
    writeFile(install.path("LUKU.KHL"), readFile(KVL_DATA_DIR "/LUKU.KHL"));

    Board board;
    board.userName = "Pekka";
    board.packetTime = "03-03-1997,21:05:00";
    board.areas[12] = "Yleinen";
    TestMessage& m = board.add(12);
    m.from = "SYSOP";
    m.to = "ALL";
    m.subject = "Kokous";
    m.date = "03.03.97";
    m.number = "   1234";
    m.body = {"Kokous on torstaina.", "", "Tervetuloa!"};
    board.write(install.dir());
  }

  void startReader(const TmuxSession& tmux) {
    // The shell outlives the reader to print its exit status, and the sleep keeps the pane open
    // long enough for that line to be captured.
    tmux.start(install.path("kvlluku") + "; echo EXIT=$?; sleep 60");
  }

  TempInstall install;
};

TEST_F(ReplyRoad, F5ReplyWithTheEditorIsStoredWhenTheBoardIsLeft) {
  TmuxSession tmux(install.path("tmux.sock"));
  startReader(tmux);
  ASSERT_TRUE(tmux.waitFor("Testilauta")) << tmux.pane();
  tmux.keys({"Enter"});
  ASSERT_TRUE(tmux.waitFor("Kokous on torstaina.")) << tmux.pane();

  tmux.keys({"F1"});
  ASSERT_TRUE(tmux.waitFor("Esc - poistu ohjeesta")) << tmux.pane();
  tmux.escape();
  ASSERT_TRUE(tmux.waitFor("Kokous on torstaina.")) << tmux.pane();

  tmux.keys({"F5"});
  ASSERT_TRUE(tmux.waitFor("Vastaus # 0")) << tmux.pane();
  EXPECT_NE(tmux.pane().find(">Kokous on torstaina."), std::string::npos);
  // DC is tmux's name for Delete. It empties the recipient field, so the index below holds only
  // "Pekka" and nothing of SYSOP.
  tmux.keys({"F2", "DC"});
  tmux.text("Pekka");
  tmux.keys({"F11"});
  ASSERT_TRUE(tmux.waitFor("Terveisin Pekka")) << tmux.pane();
  EXPECT_NE(tmux.pane().find("Pekka"), std::string::npos);
  tmux.keys({"F10"});
  // The composer must be gone first: its quote ">Kokous on torstaina." also contains the text of
  // the next wait, which would match too early.
  ASSERT_TRUE(tmux.waitGone("Vastaus # 0")) << tmux.pane();
  ASSERT_TRUE(tmux.waitFor("Kokous on torstaina.")) << tmux.pane();
  tmux.escape();
  ASSERT_TRUE(tmux.waitFor("Viestipaketin")) << tmux.pane();
  tmux.keys({"Enter"});
  ASSERT_TRUE(tmux.waitFor("Testilauta")) << tmux.pane();
  tmux.escape();
  ASSERT_TRUE(tmux.waitFor("EXIT=0")) << tmux.pane();

  // One reply: slot 0, flags 1 (saved), area 12. The typed recipient is stored unpadded, the
  // subject taken over from the message keeps its 25 columns, and the 7-character number fills an
  // 8-character field.
  EXPECT_EQ(readFile(install.path("REPLY/TESTBBS.KND")),
            "1\r\n0 1 12 0 " + E3 + "Pekka" + E3 + padded("Kokous", 25) + E3 + "   1234 \r\n");
  EXPECT_EQ(readFile(install.path("REPLY/TESTBBS.0")),
            ">Kokous on torstaina.\r\n\r\n>Tervetuloa!\r\nOmat terveiset\r\nTerveisin Pekka\r\n");
  std::string index = readFile(install.path("DATA/TESTBBS.IND"));
  // One message gives one record; the size check also guards the read of index[0].
  ASSERT_EQ(index.size(), IndexRecordSize);
  EXPECT_EQ(static_cast<unsigned char>(index[0]) & MessageFlag::Replied, MessageFlag::Replied);

  // The next opening finds the store; "already sent" removes it. A server
  // of its own: a new one on the old socket can race the old one's exit.
  tmux.kill();
  TmuxSession again(install.path("tmux2.sock"));
  startReader(again);
  ASSERT_TRUE(again.waitFor("Testilauta")) << again.pane();
  again.keys({"Enter"});
  ASSERT_TRUE(again.waitFor("vastauspaketti:")) << again.pane();
  std::string box = again.pane();
  EXPECT_NE(box.find("Pekka"), std::string::npos);
  EXPECT_NE(box.find(">Kokous on torstaina."), std::string::npos);
  EXPECT_NE(box.find("Omat terveiset"), std::string::npos);
  // Item 0, "not yet sent", is selected at first, so Down is needed to reach "already sent".
  again.keys({"Down", "Enter"});
  // The box previews the quote as well, so it has to close before the message text proves
  // anything.
  ASSERT_TRUE(again.waitGone("vastauspaketti:")) << again.pane();
  ASSERT_TRUE(again.waitFor("Kokous on torstaina.")) << again.pane();
  again.escape();
  ASSERT_TRUE(again.waitFor("Viestipaketin")) << again.pane();
  again.keys({"Enter"});
  ASSERT_TRUE(again.waitFor("Testilauta")) << again.pane();
  again.escape();
  ASSERT_TRUE(again.waitFor("EXIT=0")) << again.pane();
  EXPECT_FALSE(fileExists(install.path("REPLY/TESTBBS.KND")));
  EXPECT_FALSE(fileExists(install.path("REPLY/TESTBBS.0")));
}

}  // namespace
}  // namespace kvl::test
