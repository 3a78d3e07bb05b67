// The real kvlluku in tmux, stopped from outside after a reply taken with
// F10 and a Del: by SIGTERM and by the terminal going away (the tmux
// session killed). Either way the reply index, the reply text and the
// board's write-back are on disk afterwards.
#include <gtest/gtest.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "common/area_file.h"
#include "common/bbs_info.h"
#include "common/message_entry.h"
#include "platform/file_io.h"
#include "tests/support/temp_install.h"
#include "tests/support/tmux_session.h"

namespace kvl::test {
namespace {

const std::string E3 = "\xe3";

std::string padded(std::string_view text, std::size_t width) {
  std::string out(text);
  out.resize(width, ' ');
  return out;
}

enum class Stop { Term, SessionKilled };

class ReaderStop : public ::testing::TestWithParam<Stop> {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "no tmux";
    install.installProgram("kvlluku");
    auto ini = install.defaultIniLines();
    ini[5] = "sh " + install.path("editor.sh");
    install.writeIni(ini);
    writeFile(install.path("editor.sh"), "printf 'Omat terveiset\\r\\n' >> \"$1\"\n");

    BbsInfo info{"TESTBBS", "Testilauta", "Sysop", "Pekka", "03-03-1997,21:05:00", 1, 1};
    writeFile(install.path("DATA/TESTBBS.INF"), formatBbsInfo(info));
    AreaTable areas = makeAreaTable();
    areas[12].state = 1;
    areas[12].name = "Yleinen";
    areas[12].totalCount = 2;
    areas[12].unreadCount = 2;
    writeFile(install.path("DATA/TESTBBS.BBS"), formatAreaFile(2, areas, 2));
    std::string msg;
    std::vector<MessageEntry> entries;
    for (const char* subject : {"Poistettava", "Kokous"}) {
      MessageEntry m;
      m.flags = MessageFlag::Present | (entries.empty() ? MessageFlag::FirstInArea : 0);
      setField(m.from, padded("SYSOP", 25));
      setField(m.to, padded("ALL", 25));
      setField(m.subject, padded(subject, 25));
      setField(m.date, "03.03.97");
      m.area = 12;
      m.msgOffset = static_cast<std::int32_t>(msg.size());
      m.lineCount = 1;
      msg += "   1234 03.03.97 21.05\r\n(12:Yleinen) " + padded(subject, 25) + "\r\n" + "Teksti: " + subject +
             "\r\n" + padded("", 40) + "\r\n";
      entries.push_back(m);
    }
    writeFile(install.path("DATA/TESTBBS.MSG"), msg);
    writeFile(install.path("DATA/TESTBBS.IND"), encodeIndex(entries));
  }

  // The shell's pid becomes the reader's through exec.
  void startReader(const TmuxSession& tmux) {
    tmux.start("sh -c 'echo $$ > " + install.path("pid") + "; exec " + install.path("kvlluku") +
               "'; echo EXIT=$?; sleep 60");
  }

  static bool running(pid_t pid) { return ::kill(pid, 0) == 0; }

  TempInstall install;
};

TEST_P(ReaderStop, AcceptedReplyAndDeletionAreWrittenBack) {
  TmuxSession tmux(install.path("tmux.sock"));
  startReader(tmux);
  ASSERT_TRUE(tmux.waitFor("Testilauta")) << tmux.pane();
  tmux.keys({"Enter"});
  ASSERT_TRUE(tmux.waitFor("Teksti: Poistettava")) << tmux.pane();
  tmux.keys({"DC"});
  ASSERT_TRUE(tmux.waitFor("Teksti: Kokous")) << tmux.pane();
  tmux.keys({"F5"});
  ASSERT_TRUE(tmux.waitFor("Vastaus # 0")) << tmux.pane();
  tmux.keys({"F11"});
  ASSERT_TRUE(tmux.waitFor("Omat terveiset")) << tmux.pane();
  tmux.keys({"F10"});
  ASSERT_TRUE(tmux.waitGone("Vastaus # 0")) << tmux.pane();
  ASSERT_TRUE(tmux.waitFor("Teksti: Kokous")) << tmux.pane();

  const pid_t pid = static_cast<pid_t>(std::stol(readFile(install.path("pid"))));
  ASSERT_GT(pid, 1);
  if (GetParam() == Stop::Term) {
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    ASSERT_TRUE(tmux.waitFor("EXIT=143")) << tmux.pane();
  } else {
    tmux.kill();
    // At most about ten seconds for the write-back.
    for (int i = 0; i < 200 && running(pid); ++i) {
      timespec pause{0, 50'000'000};
      ::nanosleep(&pause, nullptr);
    }
    ASSERT_FALSE(running(pid));
  }

  EXPECT_EQ(readFile(install.path("REPLY/TESTBBS.KND")),
            "1\r\n0 1 12 0 " + E3 + "SYSOP" + padded("", 20) + E3 + padded("Kokous", 25) + E3 + "   1234 \r\n");
  EXPECT_EQ(readFile(install.path("REPLY/TESTBBS.0")), ">Teksti: Kokous\r\nOmat terveiset\r\n");
  // Item 0 of the packet update: the deleted message leaves the index.
  const std::vector<MessageEntry> index = decodeIndex(readFile(install.path("DATA/TESTBBS.IND")));
  ASSERT_EQ(index.size(), 1u);
  EXPECT_EQ(fieldText(index[0].subject), padded("Kokous", 25));
  EXPECT_EQ(index[0].flags & (MessageFlag::Read | MessageFlag::Replied), MessageFlag::Read | MessageFlag::Replied);
  // The counters follow: one message left, read.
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

INSTANTIATE_TEST_SUITE_P(Stops, ReaderStop, ::testing::Values(Stop::Term, Stop::SessionKilled),
                         [](const auto& p) { return p.param == Stop::Term ? "Sigterm" : "SessionKilled"; });

}  // namespace
}  // namespace kvl::test
