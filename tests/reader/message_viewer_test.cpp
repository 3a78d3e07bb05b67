#include "reader/message_viewer.h"

#include <cstring>

#include "platform/cp437.h"
#include "platform/file_io.h"
#include "reader_fixture.h"

namespace kvl::test {
namespace {

using namespace literals;

// The viewer in the first layout (rows 7-25, percentage on row 6), over a
// board's .MSG file.
class MessageViewerTest : public ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    viewer->row = 7;
    viewer->height = 19;
    viewer->statusRow = 6;
  }
  // Writes the board and loads message i.
  MessageViewer::LoadResult load(int i) {
    board.write(dir);
    screen.setBackground(0);
    screen.clearScreen();
    const MessageEntry& e = board.entries[static_cast<std::size_t>(i)];
    return viewer->loadMessage(board.id, e.msgOffset, e.lineCount);
  }
  std::string text(int row, int column, std::size_t n) const { return screen.rowText(row).substr(column - 1, n); }
  // The first `columns` of the viewer's row n (1 is row 7); column 80 is not the viewer's.
  std::string viewerText(int n, std::size_t columns = 79) const { return viewerRow(screen, n).substr(0, columns); }
  std::vector<std::string> rows() const {
    std::vector<std::string> out;
    for (int r = 1; r <= Screen::Rows; ++r) out.push_back(screen.rowText(r));
    return out;
  }
};

TEST_F(MessageViewerTest, ShortMessageLeavesRowsEmptyAndNoPercentage) {
  board.add(2, 10);
  screen.setBackground(0);
  ASSERT_EQ(load(0), MessageViewer::LoadResult::Loaded);
  EXPECT_EQ(viewerText(1), padded("Rivi 1", 79));
  EXPECT_EQ(viewerText(10, 7), "Rivi 10");
  for (int n = 11; n <= 19; ++n) EXPECT_EQ(viewerText(n), std::string(79, ' ')) << n;
  EXPECT_EQ(screen.cell(25, 79).bg, Colour::Blue);
  EXPECT_EQ(screen.cell(7, 1).fg, Colour::LightGray);
  EXPECT_EQ(percentField(screen), "    ");
  EXPECT_EQ(screen.cell(6, 77).bg, Colour::Black);
  auto before = rows();
  for (KeyCode k : {Key::Up, Key::Down, Key::PgUp, Key::PgDn}) {
    viewer->handleKey(k);
    EXPECT_EQ(rows(), before) << k;
    EXPECT_EQ(viewer->topRow, 0);
  }
}

TEST_F(MessageViewerTest, LineScrollsAndPercentage) {
  board.add(2, 20);
  ASSERT_EQ(load(0), MessageViewer::LoadResult::Loaded);
  EXPECT_EQ(percentField(screen), "95% ");
  EXPECT_EQ(screen.cell(6, 77).fg, Colour::Yellow);
  viewer->scroll(+1);
  EXPECT_EQ(percentField(screen), "100%");
  EXPECT_EQ(screen.cell(6, 77).fg, Colour::LightGreen);
  EXPECT_EQ(viewerText(1, 7), "Rivi 2 ");
  EXPECT_EQ(viewerText(19, 8), "Rivi 20 ");
  auto before = rows();
  viewer->scroll(+1);
  EXPECT_EQ(rows(), before);
  viewer->scroll(-1);
  EXPECT_EQ(viewerText(1, 7), "Rivi 1 ");
  EXPECT_EQ(viewerText(19, 8), "Rivi 19 ");
  EXPECT_EQ(percentField(screen), "95% ");
}

TEST_F(MessageViewerTest, PageDownThroughAHundredLines) {
  board.add(2, 100);
  ASSERT_EQ(load(0), MessageViewer::LoadResult::Loaded);
  EXPECT_EQ(percentField(screen), "19% ");
  const std::vector<std::pair<int, std::string>> pages = {{19, "38% "}, {38, "57% "}, {57, "76% "}, {76, "95% "},
                                                          {81, "100%"}, {81, "100%"}};
  for (const auto& [top, shown] : pages) {
    viewer->scroll(+2);
    EXPECT_EQ(viewer->topRow, top);
    EXPECT_EQ(percentField(screen), shown);
    EXPECT_EQ(viewerText(1, 8), padded("Rivi " + std::to_string(top + 1), 8));
  }
  viewer->scroll(-2);
  EXPECT_EQ(viewer->topRow, 62);
}

TEST_F(MessageViewerTest, FourHundredLinesScrolledToTheEnd) {
  board.add(2, 400);
  ASSERT_EQ(load(0), MessageViewer::LoadResult::Loaded);
  EXPECT_EQ(percentField(screen), "4%  ");
  for (int i = 0; i < 400; ++i) {
    viewer->scroll(+1);
    const std::string p = percentField(screen);
    ASSERT_NE(p.find('%'), std::string::npos) << i;
    ASSERT_NE(p[0], '-') << i;
  }
  EXPECT_EQ(viewer->topRow, 381);
  EXPECT_EQ(percentField(screen), "100%");
  EXPECT_EQ(viewerText(19, 9), "Rivi 400 ");
}

TEST_F(MessageViewerTest, QuotedLinesAreBrightWhite) {
  TestMessage& m = board.add(2, 0);
  m.body = {">lainaus", "  >>syvempi", "ei lainaus >", "viides>", "    >ei"};
  ASSERT_EQ(load(0), MessageViewer::LoadResult::Loaded);
  const int want[5] = {15, 15, 7, 7, 7};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(screen.cell(7 + i, 1).fg, want[i]) << i;
  EXPECT_EQ(quoteColour("ab>"), 15);
}

TEST_F(MessageViewerTest, HeaderTextAndAreaTitleComeFromTheBlock) {
  board.add(12, 2);
  board.areas[12] = "Yleinen";
  board.add(40, 1);
  board.areas[40] = "Hyvin pitkä alueen nimi yli kahdenkymmenen"_cp.str();
  ASSERT_EQ(load(0), MessageViewer::LoadResult::Loaded);
  EXPECT_EQ(viewer->headerText, "1000    15.01.97 21.05");
  EXPECT_EQ(viewer->areaTitle, "Yleinen");
  const MessageEntry& e = board.entries[1];
  ASSERT_EQ(viewer->loadMessage(board.id, e.msgOffset, e.lineCount), MessageViewer::LoadResult::Loaded);
  EXPECT_EQ(viewer->areaTitle, "Hyvin pitkä alueen n"_cp.str());
  EXPECT_EQ(viewer->lineTotal, 1);
}

TEST_F(MessageViewerTest, FailedLoadsKeepTheOldText) {
  board.add(2, 30);
  ASSERT_EQ(load(0), MessageViewer::LoadResult::Loaded);
  viewer->scroll(+1);
  auto before = rows();
  EXPECT_EQ(viewer->loadMessage(board.id, fileSize(dataFile(".MSG")) + 1, 5), MessageViewer::LoadResult::OutsideFile);
  EXPECT_EQ(viewer->loadMessage(board.id, -1, 5), MessageViewer::LoadResult::OutsideFile);
  EXPECT_EQ(viewer->loadMessage("MUUBBS", 0, 5), MessageViewer::LoadResult::FileMissing);
  EXPECT_EQ(rows(), before);
  EXPECT_EQ(viewer->lineTotal, 30);
  EXPECT_EQ(viewer->topRow, 1);
  EXPECT_TRUE(terminal.tones().empty());
}

TEST_F(MessageViewerTest, FileEndingEarlyGivesEmptyLines) {
  board.add(2, 3);
  board.write(dir);
  const MessageEntry& e = board.entries[0];
  ASSERT_EQ(viewer->loadMessage(board.id, e.msgOffset, 25), MessageViewer::LoadResult::Loaded);
  EXPECT_EQ(viewer->lineTotal, 25);
  EXPECT_EQ(viewerText(3, 6), "Rivi 3");
  EXPECT_EQ(viewerText(4), std::string(79, ' '));  // the closing line of blanks
  EXPECT_EQ(viewerText(5), std::string(79, ' '));
  // The lines past the file's end are rows of their own: counted by the
  // percentage, scrolled through, kept when kludge lines are shown.
  EXPECT_EQ(viewer->rowTotal(), 25);
  EXPECT_EQ(viewer->rows().back().line, 24);
  EXPECT_EQ(percentField(screen), "76% ");
  viewer->scroll(+2);
  EXPECT_EQ(viewer->topRow, 25 - 19);
  EXPECT_EQ(percentField(screen), "100%");
  viewer->toggleKludges();
  EXPECT_EQ(viewer->rowTotal(), 25);
  EXPECT_EQ(viewer->topRow, 25 - 19);
}

TEST_F(MessageViewerTest, ReadErrorSoundsAndKeepsTheScreen) {
  board.add(2, 5);
  ASSERT_EQ(load(0), MessageViewer::LoadResult::Loaded);
  auto before = rows();
  ::unlink(dataFile(".MSG").c_str());
  // A regular file that opens but cannot be read: this process's memory,
  // whose page at address 0 gives an input/output error.
  ASSERT_EQ(::symlink("/proc/self/mem", dataFile(".MSG").c_str()), 0);
  EXPECT_EQ(viewer->loadMessage(board.id, 0, 4), MessageViewer::LoadResult::ReadError);
  ASSERT_EQ(terminal.tones().size(), 1u);
  EXPECT_EQ(terminal.tones()[0], std::make_pair(990u, 2u));
  EXPECT_EQ(rows(), before);
  EXPECT_EQ(viewer->lineTotal, 5);
}

TEST_F(MessageViewerTest, LongLinesAndLongMessages) {
  TestMessage& m = board.add(2, 0);
  m.body = Board::lines(700);
  m.body[0] = std::string(100, 'a') + "\r" + std::string(170, 'b');
  ASSERT_EQ(load(0), MessageViewer::LoadResult::Loaded);
  // Held whole (the CR as a blank), shown as five rows: 79 a's with no
  // blank to break at, the rest of the a's up to the blank, then the b's.
  EXPECT_EQ(viewer->lines[0], std::string(100, 'a') + " " + std::string(170, 'b'));
  EXPECT_EQ(viewer->lines[1], "Rivi 2");
  EXPECT_EQ(viewer->lineTotal, 700);
  EXPECT_EQ(viewer->rowTotal(), 700 + 4);
  EXPECT_EQ(viewerText(1), std::string(79, 'a'));
  EXPECT_EQ(viewerText(2), padded(std::string(21, 'a') + " ", 79));
  EXPECT_EQ(viewerText(3), std::string(79, 'b'));
  EXPECT_EQ(viewerText(4), std::string(79, 'b'));
  EXPECT_EQ(viewerText(5), padded(std::string(12, 'b'), 79));
  EXPECT_EQ(viewerText(6, 7), "Rivi 2 ");
  viewer->scroll(+2);
  for (int i = 0; i < 40; ++i) viewer->scroll(+2);
  EXPECT_EQ(viewer->topRow, 700 + 4 - 19);
  EXPECT_EQ(viewerText(19, 9), "Rivi 700 ");
  EXPECT_EQ(percentField(screen), "100%");
}

// Every line of a long message is held and shown; the percentage and the
// page keys work to its end. The buffer is as large as the message read
// last, not as the longest one a message can be.
TEST_F(MessageViewerTest, MessagesOfThousandsOfLinesAreShownWhole) {
  EXPECT_EQ(viewer->lines.capacity(), 0u);
  struct Case {
    int lines;
    int pages;            // PgDn presses into the text
    std::string percent;  // (pages x 19 + 19) x 100 / lines
    std::string bottom;   // the last row then
  } cases[] = {
      {2000, 50, "48% ", "Rivi 969"},
      {20000, 500, "47% ", "Rivi 9519"},
      {32767, 1000, "58% ", "Rivi 19019"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    board.messages.clear();
    board.add(2, c.lines);
    ASSERT_EQ(load(0), MessageViewer::LoadResult::Loaded);
    EXPECT_EQ(viewer->lineTotal, c.lines);
    EXPECT_EQ(viewer->rowTotal(), c.lines);
    EXPECT_EQ(percentField(screen), "0%  ");
    for (int i = 0; i < c.pages; ++i) viewer->scroll(+2);
    EXPECT_EQ(percentField(screen), c.percent);
    EXPECT_EQ(viewerText(19, c.bottom.size() + 1), c.bottom + " ");
    // To the end: the last line on the bottom row.
    for (int i = 0; i < c.lines / 19 + 1; ++i) viewer->scroll(+2);
    const std::string last = "Rivi " + std::to_string(c.lines);
    EXPECT_EQ(viewerText(19, last.size() + 1), last + " ");
    EXPECT_EQ(percentField(screen), "100%");
    viewer->scroll(+1);
    EXPECT_EQ(viewerText(19, last.size() + 1), last + " ");
    // One page and one line back.
    viewer->scroll(-2);
    viewer->scroll(-1);
    const std::string top = "Rivi " + std::to_string(c.lines - 19 - 19);
    EXPECT_EQ(viewerText(1, top.size() + 1), top + " ");
    EXPECT_EQ(viewer->topRow, c.lines - 19 - 19 - 1);
  }
  // A short message after the long ones leaves no room for them.
  board.messages.clear();
  board.add(2, 10);
  ASSERT_EQ(load(0), MessageViewer::LoadResult::Loaded);
  EXPECT_EQ(viewer->lineTotal, 10);
  EXPECT_LE(viewer->lines.capacity(), 10u);
  EXPECT_EQ(percentField(screen), "    ");
}

// A tab is shown as blanks up to the next multiple of 8 columns of its
// line, before the line is broken into rows and its colour chosen.
TEST_F(MessageViewerTest, TabsAreBlanksToTheNextMultipleOfEight) {
  TestMessage& m = board.add(2, 0);
  m.body = {"a\tb", "\tx", "1234567\tz", "12345678\tq", "\t\t>", "> \tlainaus", std::string(75, 'w') + "\tloppu"};
  ASSERT_EQ(load(0), MessageViewer::LoadResult::Loaded);
  const std::vector<std::string> want = {
      "a       b", "        x", "1234567 z", "12345678        q", "                >", ">       lainaus",
      std::string(75, 'w') + "    ", " loppu"};
  ASSERT_EQ(viewer->rowTotal(), static_cast<int>(want.size()));
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(viewerText(static_cast<int>(i) + 1), padded(want[i], 79));
    for (int c = 1; c <= 79; ++c) ASSERT_EQ(screen.cell(7 + static_cast<int>(i), c).bg, Colour::Blue) << c;
  }
  // The blanks of a tab take the line's colour: a ">" moved past the
  // fourth column by tabs no longer makes it a quote.
  EXPECT_EQ(screen.cell(8, 2).fg, Colour::LightGray);
  EXPECT_EQ(screen.cell(11, 17).fg, Colour::LightGray);
  EXPECT_EQ(screen.cell(12, 3).fg, Colour::White);
  EXPECT_EQ(screen.cell(12, 9).fg, Colour::White);
}

TEST_F(MessageViewerTest, LongLinesBreakAfterTheLastBlankBeforeColumn80) {
  std::string words;
  for (int i = 0; i < 40; ++i) words += "Sana ";  // 200 characters
  TestMessage& m = board.add(2, 0);
  m.body = {words,
            std::string(300, 'x'),
            std::string(78, 'c') + " " + std::string(10, 'd'),  // the blank in column 79
            std::string(79, 'e') + " f",                       // exactly 79, then more
            std::string(79, 'g'),
            ">" + words};
  ASSERT_EQ(load(0), MessageViewer::LoadResult::Loaded);
  const std::string fifteen = words.substr(0, 75);
  const std::vector<std::string> want = {
      fifteen, fifteen, words.substr(0, 50),
      std::string(79, 'x'), std::string(79, 'x'), std::string(79, 'x'), std::string(63, 'x'),
      std::string(78, 'c') + " ", std::string(10, 'd'),
      std::string(79, 'e'), " f",
      std::string(79, 'g'),
      ">" + words.substr(0, 75), fifteen, words.substr(0, 50)};
  ASSERT_EQ(viewer->rowTotal(), static_cast<int>(want.size()));
  for (std::size_t i = 0; i < want.size(); ++i)
    EXPECT_EQ(viewerText(1 + static_cast<int>(i)), padded(want[i], 79)) << i;
  // Every row of a quoted line is bright white, not only its first.
  for (int r : {19, 20, 21}) EXPECT_EQ(screen.cell(r, 5).fg, Colour::White) << r;
  EXPECT_EQ(screen.cell(8, 1).fg, Colour::LightGray);
  EXPECT_EQ(text(7, 80, 1), " ");  // column 80 stays unwritten
}

TEST_F(MessageViewerTest, PercentageAndScrollingCountRows) {
  // Ten lines of 200 characters: 30 rows in a window of 19.
  TestMessage& m = board.add(2, 0);
  for (int i = 0; i < 10; ++i) m.body.push_back(std::to_string(i) + std::string(199, '-'));
  ASSERT_EQ(load(0), MessageViewer::LoadResult::Loaded);
  EXPECT_EQ(viewer->rowTotal(), 30);
  EXPECT_EQ(percentField(screen), "63% ");
  EXPECT_EQ(viewerText(19, 2), "6-");
  viewer->scroll(+1);
  EXPECT_EQ(viewerText(1, 2), "--");
  EXPECT_EQ(viewerText(18, 2), "6-");
  EXPECT_EQ(percentField(screen), "66% ");
  viewer->scroll(+2);
  EXPECT_EQ(viewer->topRow, 11);
  EXPECT_EQ(percentField(screen), "100%");
  EXPECT_EQ(viewerText(19), padded(std::string(42, '-'), 79));
  viewer->scroll(-1);
  EXPECT_EQ(viewerText(1), std::string(79, '-'));
  EXPECT_EQ(viewerText(2), padded(std::string(42, '-'), 79));
  EXPECT_EQ(viewerText(19), std::string(79, '-'));
}

TEST_F(MessageViewerTest, OneLineOf32000BytesIsShownWhole) {
  TestMessage& m = board.add(2, 0);
  m.body = {std::string(31999, 'z') + "!"};
  ASSERT_EQ(load(0), MessageViewer::LoadResult::Loaded);
  EXPECT_EQ(viewer->rowTotal(), 406);  // 405 rows of 79 and one of 5
  for (int i = 0; i < 30; ++i) viewer->scroll(+2);
  EXPECT_EQ(viewer->topRow, 406 - 19);
  EXPECT_EQ(viewerText(19, 6), "zzzz! ");
  EXPECT_EQ(percentField(screen), "100%");
}

TEST_F(MessageViewerTest, KludgeLinesAreHiddenUntilToggled) {
  TestMessage& m = board.add(2, 0);
  m.body = {"Aihe: Pitk\x84 aihe joka ei mahdu kahteenkymmeneenviiteen merkkiin",
            "@MSGID: 1:2/3 abcdef",
            "Subject: Pitk\x84 aihe",
            "Hei kaikki,",
            "\x01PID: ohjelma",
            "@REPLY: tekstin keskell\x84 n\x84kyy"};
  for (int i = 1; i <= 17; ++i) m.body.push_back("Rivi " + std::to_string(i));
  ASSERT_EQ(load(0), MessageViewer::LoadResult::Loaded);
  EXPECT_EQ(viewer->rowTotal(), 20);
  EXPECT_EQ(viewerText(1, 12), "Aihe: Pitk\x84 ");
  EXPECT_EQ(viewerText(2, 12), "Hei kaikki, ");
  EXPECT_EQ(viewerText(3, 18), "@REPLY: tekstin ke");
  EXPECT_EQ(viewerText(4, 7), "Rivi 1 ");
  EXPECT_EQ(percentField(screen), "95% ");

  viewer->toggleKludges();
  EXPECT_TRUE(viewer->kludgesShown());
  EXPECT_EQ(viewer->rowTotal(), 23);
  const char* shown[] = {"Aihe: ", "@MSGID: 1:2/3 abcdef", "Subject: ", "Hei kaikki,", "\x01PID: ohjelma", "@REPLY: "};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(viewerText(1 + i, std::strlen(shown[i])), shown[i]) << i;
  EXPECT_EQ(percentField(screen), "82% ");

  // Hiding them again keeps the line at the top in view.
  viewer->scroll(+2);
  EXPECT_EQ(viewerText(1, 5), "\x01PID:");
  viewer->toggleKludges();
  // From the next line shown, "@REPLY:", but no further than the last page.
  EXPECT_EQ(viewer->topRow, 1);
  EXPECT_EQ(viewerText(1, 12), "Hei kaikki, ");
  EXPECT_EQ(percentField(screen), "100%");
}

TEST_F(MessageViewerTest, AMessageOfKludgesOnlyShowsNoRows) {
  TestMessage& m = board.add(2, 0);
  m.body = {"@MSGID: x", "@TZ: c418", "\x01Via: y"};
  ASSERT_EQ(load(0), MessageViewer::LoadResult::Loaded);
  EXPECT_EQ(viewer->rowTotal(), 0);
  EXPECT_EQ(viewerText(1), std::string(79, ' '));
  EXPECT_EQ(percentField(screen), "    ");
  viewer->scroll(+1);
  viewer->scroll(+2);
  EXPECT_EQ(viewer->topRow, 0);
  viewer->toggleKludges();
  EXPECT_EQ(viewerText(3, 6), "\x01Via: ");
}

TEST_F(MessageViewerTest, BareCarriageReturnIsShownAsABlank) {
  TestMessage& m = board.add(2, 0);
  m.body = {"alku\rloppu"};
  board.write(dir);
  // The importer would have stored the CR as a blank; a file written
  // otherwise must not move the cursor either.
  std::string msg = readFile(dataFile(".MSG"));
  std::size_t at = msg.find("alku loppu");
  ASSERT_NE(at, std::string::npos);
  msg[at + 4] = '\r';
  writeFile(dataFile(".MSG"), msg);
  const MessageEntry& e = board.entries[0];
  ASSERT_EQ(viewer->loadMessage(board.id, e.msgOffset, e.lineCount), MessageViewer::LoadResult::Loaded);
  EXPECT_EQ(viewerText(1, 10), "alku loppu");
}

TEST_F(MessageViewerTest, TallerWindowOnTheLastPageShowsEmptyRows) {
  board.add(2, 30);
  ASSERT_EQ(load(0), MessageViewer::LoadResult::Loaded);
  viewer->scroll(+2);
  EXPECT_EQ(viewer->topRow, 11);
  viewer->row = 3;
  viewer->height = 23;
  viewer->statusRow = 2;
  screen.clearScreen();
  viewer->draw();
  EXPECT_EQ(viewerRow(screen, 1, 2).substr(0, 8), "Rivi 12 ");
  EXPECT_EQ(viewerRow(screen, 19, 2).substr(0, 8), "Rivi 30 ");
  EXPECT_EQ(viewerRow(screen, 20, 2).substr(0, 79), std::string(79, ' '));
  EXPECT_EQ(viewerRow(screen, 23, 2).substr(0, 79), std::string(79, ' '));
  EXPECT_EQ(percentField(screen, 2), "100%");
}

TEST_F(MessageViewerTest, LineScrollTouchesOnlyTheWindow) {
  board.add(2, 60);
  ASSERT_EQ(load(0), MessageViewer::LoadResult::Loaded);
  screen.setPosition(5, 1);
  screen.write("lista");
  screen.setPosition(7, 80);
  screen.write("#");
  viewer->scroll(+1);
  viewer->scroll(+1);
  viewer->scroll(-1);
  EXPECT_EQ(listRow(screen, 5).substr(0, 5), "lista");
  EXPECT_EQ(text(7, 80, 1), "#");
  EXPECT_EQ(viewerText(1, 7), "Rivi 2 ");
  EXPECT_EQ(viewerText(19, 8), "Rivi 20 ");
  EXPECT_EQ(screen.windowBottom(), 25);
  EXPECT_EQ(screen.windowRight(), 80);
}

}  // namespace
}  // namespace kvl::test
