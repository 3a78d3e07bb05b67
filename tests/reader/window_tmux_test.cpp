// The real kvlluku in tmux windows of five sizes: the reading screen fills
// each, follows a change of size at once, shows the notice in a window too
// small and comes back as it was.
#include <chrono>
#include <thread>

#include "platform/file_io.h"
#include "reader_fixture.h"
#include "tests/support/tmux_session.h"

namespace kvl::test {
namespace {

// Waits at most ten seconds for row `row` of the pane to read `text` (the
// pane's rows come without their trailing blanks).
bool waitRow(const TmuxSession& tmux, int row, const std::string& text) {
  for (int i = 0; i < 100; ++i) {
    std::string line = tmux.line(row);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (line == text) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

void resize(const TmuxSession& tmux, int columns, int rows) {
  tmux.run({"resize-window", "-t", "t", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

struct WindowSize {
  int columns, rows;
};
void PrintTo(const WindowSize& size, std::ostream* out) { *out << size.columns << "x" << size.rows; }

// Each size is a case of its own, so that the five run side by side.
class ReaderWindowSizeInTmux : public ::testing::TestWithParam<WindowSize> {};

TEST_P(ReaderWindowSizeInTmux, EverySizeIsUsedWholeAndFollowed) {
  ASSERT_TRUE(TmuxSession::available()) << "tmux is missing";
  const int C = GetParam().columns, R = GetParam().rows;
  TempInstall inst({"kvlluku"});
  inst.writeIni();
  Board board;
  board.add(1, 100);
  board.add(1, 3);
  board.add(2, 3);
  board.write(inst.dir());

  TmuxSession tmux(inst.path("tmux.sock"));
  const std::string command = "cd " + inst.dir() + " && TERM=screen ./kvlluku; echo \"EXIT=$?\"; sleep 30";
  ASSERT_EQ(tmux.start(command, C, R).status, 0);
  ASSERT_TRUE(tmux.waitFor("Testilauta")) << tmux.pane();
  tmux.keys({"Enter"});
  ASSERT_TRUE(tmux.waitFor("1/3")) << tmux.pane();
  // The separator on row 6 with the number at the right edge, the viewer
  // down to the last row.
  EXPECT_EQ(tmux.line(6).find("1/3"), static_cast<std::size_t>(C - 11)) << tmux.pane();
  EXPECT_TRUE(waitRow(tmux, R, "Rivi " + std::to_string(R - 6))) << tmux.pane();

  // Another size: redrawn at once.
  const int C2 = C == 100 ? 132 : 100, R2 = C == 100 ? 43 : 30;
  resize(tmux, C2, R2);
  EXPECT_TRUE(waitRow(tmux, R2, "Rivi " + std::to_string(R2 - 6))) << tmux.pane();
  EXPECT_EQ(tmux.line(6).find("1/3"), static_cast<std::size_t>(C2 - 11)) << tmux.pane();
  // Too small: the notice; keys other than Esc wait. Back: the screen as it was.
  resize(tmux, 60, 20);
  EXPECT_TRUE(tmux.waitFor("liian pieni")) << tmux.pane();
  tmux.keys({"Right"});
  resize(tmux, C, R);
  EXPECT_TRUE(waitRow(tmux, R, "Rivi " + std::to_string(R - 6))) << tmux.pane();
  EXPECT_EQ(tmux.line(6).find("1/3"), static_cast<std::size_t>(C - 11)) << tmux.pane();

  ASSERT_TRUE(tmux.leaveReader()) << tmux.pane();
}

INSTANTIATE_TEST_SUITE_P(Sizes, ReaderWindowSizeInTmux,
                         ::testing::Values(WindowSize{80, 24}, WindowSize{80, 25}, WindowSize{100, 30},
                                           WindowSize{132, 43}, WindowSize{200, 60}),
                         [](const ::testing::TestParamInfo<WindowSize>& size) {
                           return std::to_string(size.param.columns) + "x" + std::to_string(size.param.rows);
                         });

// The notice covers a dialog too, and the dialog comes back as it was.
TEST(ReaderWindowInTmux, TheNoticeCoversTheHelpAndGivesItBack) {
  ASSERT_TRUE(TmuxSession::available()) << "tmux is missing";
  TempInstall inst({"kvlluku"});
  inst.writeIni();
  writeFile(inst.path("LUKU.KHL"), crlfLines(Board::lines(60, "Ohje ")));
  Board board;
  board.add(1, 3);
  board.write(inst.dir());
  TmuxSession tmux(inst.path("tmux.sock"));
  const std::string command = "cd " + inst.dir() + " && TERM=screen ./kvlluku; echo \"EXIT=$?\"; sleep 30";
  ASSERT_EQ(tmux.start(command, 100, 30).status, 0);
  ASSERT_TRUE(tmux.waitFor("Testilauta")) << tmux.pane();
  tmux.keys({"Enter"});
  ASSERT_TRUE(tmux.waitFor("1/1")) << tmux.pane();
  tmux.keys({"F1"});
  ASSERT_TRUE(waitRow(tmux, 30, std::string(39, ' ') + "Esc - poistu ohjeesta")) << tmux.pane();
  EXPECT_TRUE(waitRow(tmux, 29, "Ohje 29")) << tmux.pane();
  resize(tmux, 79, 40);
  EXPECT_TRUE(tmux.waitFor("liian pieni")) << tmux.pane();
  resize(tmux, 80, 24);
  EXPECT_TRUE(waitRow(tmux, 24, std::string(29, ' ') + "Esc - poistu ohjeesta")) << tmux.pane();
  EXPECT_TRUE(waitRow(tmux, 23, "Ohje 23")) << tmux.pane();
  tmux.escape();
  ASSERT_TRUE(tmux.waitFor("1/1")) << tmux.pane();
  ASSERT_TRUE(tmux.leaveReader()) << tmux.pane();
}

// Esc on the notice of a window too small ends the reader as a closed
// window would: the board is written back, nothing is left open unseen.
TEST(ReaderWindowInTmux, EscOnTheTooSmallNoticeEndsTheReader) {
  ASSERT_TRUE(TmuxSession::available()) << "tmux is missing";
  TempInstall inst({"kvlluku"});
  inst.writeIni();
  Board board;
  board.add(1, 3);
  board.add(1, 3);
  board.write(inst.dir());
  TmuxSession tmux(inst.path("tmux.sock"));
  const std::string command = "cd " + inst.dir() + " && TERM=screen ./kvlluku; echo \"EXIT=$?\"; sleep 30";
  ASSERT_EQ(tmux.start(command, 80, 25).status, 0);
  ASSERT_TRUE(tmux.waitFor("Testilauta")) << tmux.pane();
  tmux.keys({"Enter"});
  ASSERT_TRUE(tmux.waitFor("1/2")) << tmux.pane();
  resize(tmux, 70, 20);
  ASSERT_TRUE(tmux.waitFor("liian pieni")) << tmux.pane();
  tmux.escape();
  ASSERT_TRUE(tmux.waitFor("EXIT=0")) << tmux.pane();
  // The message shown was written back as read.
  std::vector<MessageEntry> written = readIndex(inst.path("DATA/TESTBBS.IND"));
  ASSERT_EQ(written.size(), 2u);
  EXPECT_TRUE(written[0].flags & MessageFlag::Read);
}

}  // namespace
}  // namespace kvl::test
