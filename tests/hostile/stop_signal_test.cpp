// The real kvlluku in tmux, stopped from outside: by each of the stop
// signals and by the terminal going away (the tmux session killed) after a
// reply taken with F10 and a Del, and by SIGTERM while the editor runs.
// Either way the reply index, the reply text and the board's write-back are
// on disk afterwards. Also the note of an editor that cannot be started.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "common/area_file.h"
#include "common/message_entry.h"
#include "platform/file_io.h"
#include "tests/support/board.h"
#include "tests/support/temp_install.h"
#include "tests/support/tmux_session.h"

namespace kvl::test {
namespace {

const std::string E3 = "\xe3";

void pause(long millis) {
  timespec t{millis / 1000, (millis % 1000) * 1'000'000L};
  ::nanosleep(&t, nullptr);
}

// A two-message board in area 12 and an editor script.
class StopBoard : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "no tmux";
    install.installProgram("kvlluku");
    auto ini = install.defaultIniLines();
    ini[5] = "sh " + install.path("editor.sh");
    install.writeIni(ini);
    writeFile(install.path("editor.sh"), "printf 'Omat terveiset\\r\\n' >> \"$1\"\n");

    Board board;
    board.userName = "Pekka";
    board.packetTime = "03-03-1997,21:05:00";
    board.areas[12] = "Yleinen";
    for (const char* subject : {"Poistettava", "Kokous"}) {
      TestMessage& m = board.add(12);
      m.from = "SYSOP";
      m.to = "ALL";
      m.subject = subject;
      m.date = "03.03.97";
      m.number = "   1234";
      m.body = {std::string("Teksti: ") + subject};
    }
    board.write(install.dir());
  }

  // The shell's pid becomes the reader's through exec.
  void startReader(const TmuxSession& tmux) {
    tmux.start("sh -c 'echo $$ > " + install.path("pid") + "; exec " + install.path("kvlluku") +
               "'; echo EXIT=$?; sleep 60");
  }

  pid_t readerPid() const { return static_cast<pid_t>(std::stol(readFile(install.path("pid")))); }

  static bool running(pid_t pid) { return ::kill(pid, 0) == 0; }

  // The reader started and its board opened on the first message.
  void openBoard(const TmuxSession& tmux) {
    startReader(tmux);
    ASSERT_TRUE(tmux.waitFor("Testilauta")) << tmux.pane();
    tmux.keys({"Enter"});
    ASSERT_TRUE(tmux.waitFor("Teksti: Poistettava")) << tmux.pane();
  }

  // A Del on the first message: the second is shown.
  static void deleteFirst(const TmuxSession& tmux) {
    tmux.keys({"DC"});
    ASSERT_TRUE(tmux.waitFor("Teksti: Kokous")) << tmux.pane();
  }

  // Reply `slot` to the message shown opened with F5, the editor run with
  // F11 (its line added) and the reply taken with F10.
  static void acceptReply(const TmuxSession& tmux, int slot) {
    const std::string title = "Vastaus # " + std::to_string(slot);
    tmux.keys({"F5"});
    ASSERT_TRUE(tmux.waitFor(title)) << tmux.pane();
    tmux.keys({"F11"});
    ASSERT_TRUE(tmux.waitFor("Omat terveiset")) << tmux.pane();
    tmux.keys({"F10"});
    ASSERT_TRUE(tmux.waitGone(title)) << tmux.pane();
  }

  // Item 0 of the packet update: the deleted message has left the index,
  // the one left is read, and the counters follow.
  void expectBoardWrittenBack(int keptFlags) {
    const std::vector<MessageEntry> index = decodeIndex(readFile(install.path("DATA/TESTBBS.IND")));
    ASSERT_EQ(index.size(), 1u);
    EXPECT_EQ(fieldText(index[0].subject), padded("Kokous", 25));
    EXPECT_EQ(index[0].flags & (MessageFlag::Read | MessageFlag::Replied), keptFlags);
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::chdir(install.dir().c_str()), 0);
    AreaTable areas = makeAreaTable();
    const bool read = readAreaFileForReader("TESTBBS", areas);
    ASSERT_EQ(::chdir(cwd), 0);
    ASSERT_TRUE(read);
    EXPECT_EQ(areas[12].totalCount, 1);
    EXPECT_EQ(areas[12].unreadCount, 0);
  }

  TempInstall install;
};

// A stop from outside: a signal to the reader, or 0 for the session killed.
struct StopCase {
  const char* name;
  int signal;
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

class ReaderStop : public StopBoard, public ::testing::WithParamInterface<StopCase> {};

TEST_P(ReaderStop, AcceptedReplyAndDeletionAreWrittenBack) {
  TmuxSession tmux(install.path("tmux.sock"));
  openBoard(tmux);
  if (HasFatalFailure()) return;
  deleteFirst(tmux);
  if (HasFatalFailure()) return;
  acceptReply(tmux, 0);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(tmux.waitFor("Teksti: Kokous")) << tmux.pane();

  const pid_t pid = readerPid();
  ASSERT_GT(pid, 1);
  if (GetParam().signal != 0) {
    ASSERT_EQ(::kill(pid, GetParam().signal), 0);
    ASSERT_TRUE(tmux.waitFor("EXIT=" + std::to_string(128 + GetParam().signal))) << tmux.pane();
  } else {
    tmux.kill();
    // At most about ten seconds for the write-back.
    for (int i = 0; i < 200 && running(pid); ++i) pause(50);
    ASSERT_FALSE(running(pid));
  }

  EXPECT_EQ(readFile(install.path("REPLY/TESTBBS.KND")),
            "1\r\n0 1 12 0 " + E3 + "SYSOP" + padded("", 20) + E3 + padded("Kokous", 25) + E3 + "   1234 \r\n");
  EXPECT_EQ(readFile(install.path("REPLY/TESTBBS.0")), ">Teksti: Kokous\r\nOmat terveiset\r\n");
  expectBoardWrittenBack(MessageFlag::Read | MessageFlag::Replied);
}

INSTANTIATE_TEST_SUITE_P(Stops, ReaderStop,
                         ::testing::Values(StopCase{"Sigterm", SIGTERM}, StopCase{"Sighup", SIGHUP},
                                           StopCase{"Sigint", SIGINT}, StopCase{"Sigquit", SIGQUIT},
                                           StopCase{"SessionKilled", 0}),
                         [](const auto& p) { return std::string(p.param.name); });

// SIGTERM while the editor runs: the editor gets it, the reader waits for
// it, takes its text back into code page 437 and drops the reply in the
// composer as Esc would; the reply accepted before it stays.
class TmuxEditorStop : public StopBoard {};

TEST_F(TmuxEditorStop, TheEditorGetsTheSignalAndIsWaitedForAndTheOpenReplyIsDropped) {
  // The first run of the editor adds a line; the second waits for a signal
  // and answers it late, in UTF-8, so that a reader that did not wait would
  // take the file back before the line is there.
  const std::string first = install.path("FIRST"), editing = install.path("EDITING"), got = install.path("GOT");
  writeFile(install.path("editor.sh"),
            "if [ ! -e " + first + " ]; then : > " + first + "; printf 'Omat terveiset\\r\\n' >> \"$1\"; exit 0; fi\n"
            "printf 'Kirjoitettu ennen\\r\\n' >> \"$1\"\n"
            "trap '/bin/sleep 1; printf \"Sain signaalin \\342\\200\\223 hyv\\303\\244\\r\\n\" >> \"$1\"; "
            ": > " + got + "; kill $! 2>/dev/null; exit 0' TERM\n"
            ": > " + editing + "\n"
            "/bin/sleep 60 & wait $!\n");
  TmuxSession tmux(install.path("tmux.sock"));
  openBoard(tmux);
  if (HasFatalFailure()) return;
  acceptReply(tmux, 0);
  if (HasFatalFailure()) return;
  deleteFirst(tmux);
  if (HasFatalFailure()) return;
  tmux.keys({"F5"});
  ASSERT_TRUE(tmux.waitFor("Vastaus # 1")) << tmux.pane();
  tmux.keys({"F11"});
  for (int i = 0; i < 200 && !fileExists(editing); ++i) pause(50);
  ASSERT_TRUE(fileExists(editing)) << tmux.pane();

  ASSERT_EQ(::kill(readerPid(), SIGTERM), 0);
  ASSERT_TRUE(tmux.waitFor("EXIT=143")) << tmux.pane();
  EXPECT_TRUE(fileExists(got)) << "the editor never got the signal";
  EXPECT_EQ(readFile(install.path("REPLY/TESTBBS.1")),
            ">Teksti: Kokous\r\nKirjoitettu ennen\r\nSain signaalin - hyv\x84\r\n");
  // Only the reply accepted with F10 is in the index; slot 1 stays free.
  EXPECT_EQ(readFile(install.path("REPLY/TESTBBS.KND")),
            "1\r\n0 1 12 0 " + E3 + "SYSOP" + padded("", 20) + E3 + padded("Poistettava", 25) + E3 + "   1234 \r\n");
  expectBoardWrittenBack(MessageFlag::Read);
}

// An editor the shell cannot start (127: not found, 126: not executable):
// the note on the last row names the command and goes at the next key,
// and the composer's key legend is back on that row.
class TmuxEditorNote : public StopBoard {};

TEST_F(TmuxEditorNote, TheCommandThatFailedIsShownOnTheLastRowUntilTheNextKey) {
  const std::string legend = "Alt-2 Kenelle  Alt-3 Aihe  Alt-4 Alue  Alt-5 (F5)  Alt-T Muokkaus  Alt-0 Valmis";
  writeFile(install.path("EDITORI.TXT"), "ei ohjelma\n");
  ASSERT_EQ(::chmod(install.path("EDITORI.TXT").c_str(), 0644), 0);
  const std::pair<std::string, int> cases[] = {{"kvl-ei-editoria", 127}, {"./EDITORI.TXT", 126}};
  for (const auto& [command, status] : cases) {
    SCOPED_TRACE(command);
    auto ini = install.defaultIniLines();
    ini[5] = command;
    install.writeIni(ini);
    // The quote the last case left would come back as a new message in
    // slot 0 (no index record names it).
    for (const std::string& name : visibleNames(install.path("REPLY/"))) removeFile(install.path("REPLY/" + name));
    TmuxSession tmux(install.path("tmux.sock"));
    openBoard(tmux);
    if (HasFatalFailure()) return;
    tmux.keys({"F5"});
    ASSERT_TRUE(tmux.waitFor("Vastaus # 0")) << tmux.pane();
    ASSERT_EQ(tmux.line(25), legend);
    tmux.keys({"F11"});
    const std::string note =
        "Editoria ei voi k\xc3\xa4ynnist\xc3\xa4\xc3\xa4 (" + std::to_string(status) + "): " + command + " 'REPLY/TESTBBS.0'";
    ASSERT_TRUE(tmux.waitFor(note)) << tmux.pane();
    EXPECT_NE(tmux.line(25).find(note), std::string::npos) << tmux.pane();
    for (int row = 1; row < 25; ++row) EXPECT_EQ(tmux.line(row).find("Editoria"), std::string::npos) << row;
    EXPECT_EQ(tmux.line(4), ">Teksti: Poistettava");
    // F3 only moves the focus to the subject field.
    tmux.keys({"F3"});
    ASSERT_TRUE(tmux.waitGone("Editoria")) << tmux.pane();
    EXPECT_EQ(tmux.line(25), legend);
    EXPECT_EQ(tmux.line(4), ">Teksti: Poistettava");
    // The next case opens the board again only after this reader is gone.
    ASSERT_EQ(::kill(readerPid(), SIGTERM), 0);
    ASSERT_TRUE(tmux.waitFor("EXIT=143")) << tmux.pane();
  }
}

// The window closed while the editor runs: the hang-up reaches the editor,
// which takes two seconds to save. The reader waits for the editor itself
// and takes its file back into code page 437 only after it has ended.
class TmuxEditorHangUp : public StopBoard {};

TEST_F(TmuxEditorHangUp, TheReaderWaitsForAnEditorThatSavesForTwoSeconds) {
  const std::string editing = install.path("EDITING");
  writeFile(install.path("editor.sh"),
            "printf 'Kirjoitettu ennen\\r\\n' >> \"$1\"\n"
            "trap '/bin/sleep 2; printf \"Tallennettu hyv\\303\\244\\r\\n\" >> \"$1\"; kill $! 2>/dev/null; exit 0' HUP\n"
            ": > " + editing + "\n"
            "/bin/sleep 60 & wait $!\n");
  TmuxSession tmux(install.path("tmux.sock"));
  openBoard(tmux);
  if (HasFatalFailure()) return;
  tmux.keys({"F5"});
  ASSERT_TRUE(tmux.waitFor("Vastaus # 0")) << tmux.pane();
  tmux.keys({"F11"});
  for (int i = 0; i < 200 && !fileExists(editing); ++i) pause(50);
  ASSERT_TRUE(fileExists(editing)) << tmux.pane();
  const pid_t pid = readerPid();
  tmux.kill();
  for (int i = 0; i < 200 && running(pid); ++i) pause(50);
  ASSERT_FALSE(running(pid));
  EXPECT_EQ(readFile(install.path("REPLY/TESTBBS.0")),
            ">Teksti: Poistettava\r\nKirjoitettu ennen\r\nTallennettu hyv\x84\r\n");
  // The board was written back: the message shown is read.
  const std::vector<MessageEntry> index = decodeIndex(readFile(install.path("DATA/TESTBBS.IND")));
  ASSERT_EQ(index.size(), 2u);
  EXPECT_TRUE(index[0].flags & MessageFlag::Read);
}

// Real editors in the foreground of the terminal: an ä typed in nano and
// in vim under a UTF-8 locale reaches the reply as code page 437.
struct EditorCase {
  const char* name;
  const char* command;
  std::vector<std::string> keys;  // after the editor has shown the text
};

void PrintTo(const EditorCase& c, std::ostream* out) { *out << c.name; }

class TmuxRealEditor : public StopBoard, public ::testing::WithParamInterface<EditorCase> {};

TEST_P(TmuxRealEditor, TypedUmlautsReachTheReply) {
  const EditorCase& c = GetParam();
  const ProcessResult where = runProcess({"/bin/sh", "-c", std::string("command -v ") + c.name});
  ASSERT_EQ(where.status, 0) << c.name << " is missing (scripts/install-deps.sh installs it)";
  auto ini = install.defaultIniLines();
  ini[5] = c.command;
  install.writeIni(ini);
  TmuxSession tmux(install.path("tmux.sock"));
  tmux.start("env LC_ALL=C.UTF-8 LANG=C.UTF-8 TERM=screen HOME=" + install.dir() + " sh -c 'echo $$ > " +
             install.path("pid") + "; exec " + install.path("kvlluku") + "'; echo EXIT=$?; sleep 60");
  ASSERT_TRUE(tmux.waitFor("Testilauta")) << tmux.pane();
  tmux.keys({"Enter"});
  ASSERT_TRUE(tmux.waitFor("Teksti: Poistettava")) << tmux.pane();
  tmux.keys({"F5"});
  ASSERT_TRUE(tmux.waitFor("Vastaus # 0")) << tmux.pane();
  tmux.keys({"F11"});
  ASSERT_TRUE(tmux.waitGone("Vastaus # 0")) << tmux.pane();
  ASSERT_TRUE(tmux.waitFor(">Teksti: Poistettava")) << tmux.pane();
  pause(300);
  for (const std::string& k : c.keys) {
    if (k.rfind("text:", 0) == 0)
      tmux.text(k.substr(5));
    else
      tmux.keys({k});
    pause(150);
  }
  ASSERT_TRUE(tmux.waitFor("Vastaus # 0")) << tmux.pane();
  ASSERT_TRUE(tmux.waitFor("Terveisin hyv\xc3\xa4")) << tmux.pane();
  tmux.keys({"F10"});
  ASSERT_TRUE(tmux.waitGone("Vastaus # 0")) << tmux.pane();
  const std::string reply = readFile(install.path("REPLY/TESTBBS.0"));
  EXPECT_NE(reply.find("Terveisin hyv\x84"), std::string::npos) << reply;
  EXPECT_EQ(reply.find("\xc3"), std::string::npos) << reply;
  ASSERT_EQ(::kill(readerPid(), SIGTERM), 0);
  ASSERT_TRUE(tmux.waitFor("EXIT=143")) << tmux.pane();
}

INSTANTIATE_TEST_SUITE_P(
    Editors, TmuxRealEditor,
    ::testing::Values(EditorCase{"nano", "nano --ignorercfiles",
                                 {"text:Terveisin hyv\xc3\xa4", "Enter", "C-o", "Enter", "C-x"}},
                      EditorCase{"vim", "vim -u NONE -i NONE -n",
                                 {"G", "o", "text:Terveisin hyv\xc3\xa4", "Escape", "text::wq", "Enter"}}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace kvl::test

namespace kvl::test {
namespace {

// The notice of a base without boards waits for a key; a stop ends that
// wait as every other: the reader ends with 128 + the signal.
class EmptyBaseReaderStop : public ::testing::TestWithParam<int> {};

TEST_P(EmptyBaseReaderStop, TheNoticeWaitEndsAtAStop) {
  if (!TmuxSession::available()) GTEST_SKIP() << "no tmux";
  TempInstall install({"kvlluku"});
  install.writeIni();
  TmuxSession tmux(install.path("tmux.sock"));
  tmux.start("sh -c 'echo $$ > " + install.path("pid") + "; exec " + install.path("kvlluku") +
             "'; echo EXIT=$?; sleep 60");
  ASSERT_TRUE(tmux.waitFor("Yhtään viestipakettia")) << tmux.pane();
  const pid_t pid = static_cast<pid_t>(std::stol(readFile(install.path("pid"))));
  ASSERT_EQ(::kill(pid, GetParam()), 0);
  EXPECT_TRUE(tmux.waitFor("EXIT=" + std::to_string(128 + GetParam()))) << tmux.pane();
}

INSTANTIATE_TEST_SUITE_P(Signals, EmptyBaseReaderStop, ::testing::Values(SIGHUP, SIGTERM, SIGINT),
                         [](const auto& p) { return "Signal" + std::to_string(p.param); });

}  // namespace
}  // namespace kvl::test
