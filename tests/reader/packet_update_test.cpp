/*
 * Checks the dialog that ends the reading of a board and what each of its three choices removes.
 * The dialog is driven alone with queued keys, and the kept frames are compared with the expected
 * text and colours. Two tests load a written board and call applyPacketUpdate directly to check
 * flags and area counters in memory. The last two go through readingLoop and compare the files it
 * writes back.
 */
#include "reader/packet_update.h"

#include "platform/cp437.h"
#include "reader/loaded_bbs.h"
#include "reader/reading_loop.h"
#include "reader_fixture.h"

namespace kvl::test {
namespace {

using namespace literals;

class PacketUpdateTest : public ReaderTest {
 protected:
  // Add the messages and set their flags before this call: the session gets them from the files
  // written here, so later changes to board do not reach it.
  void load() {
    board.write(dir);
    ASSERT_EQ(loadAreas(*session), LoadAreasResult::Loaded);
    ASSERT_EQ(loadIndex(board.id, *list), LoadIndexResult::Loaded);
  }
  // A removed message keeps its slot and only loses Present, so the flag is counted.
  int present() const {
    int n = 0;
    for (int i = 0; i < session->messageCount; ++i) n += (entry(i).flags & MessageFlag::Present) ? 1 : 0;
    return n;
  }
  // Hides the fixture's entry(), which grows the table; here i must already be loaded.
  const MessageEntry& entry(int i) const { return session->messages[static_cast<std::size_t>(i)]; }
};

// Esc, 'a' and F7 neither close the dialog nor move the bar; the one Down moves it to the second
// choice, which Enter returns.
TEST_F(PacketUpdateTest, DialogWaitsForEnterOnly) {
  screen.setBackground(1);
  screen.clearScreen();
  terminal.pushKeys({Key::Esc, 'a', Key::Down, Key::Esc, Key::F7, Key::Enter});
  EXPECT_EQ(packetUpdateDialog(screen), UpdateChoice::AllRead);
  EXPECT_EQ(terminal.keysLeft(), 0u);
  const auto& f = terminal.frames[0];
  // The _cp literals hold one byte for each character, ä included, so the lengths count screen
  // columns.
  EXPECT_EQ(frameText(f, 9, 24, 33), "Viestipaketin päivitys, poista..."_cp.str());
  EXPECT_EQ(frameCell(f, 9, 24).fg, Colour::Blue);
  EXPECT_EQ(frameCell(f, 9, 24).bg, Colour::Cyan);
  EXPECT_EQ(frameText(f, 15, 22, 37), "Toiminto ei poista käsiteltäväksi tai"_cp.str());
  EXPECT_EQ(frameText(f, 16, 22, 35), "säilytettäväksi merkittyjä viestejä"_cp.str());
  // The dialog's window, rows 8-17 and columns 20-60, is cyan.
  EXPECT_EQ(frameCell(f, 8, 20).bg, Colour::Cyan);
  EXPECT_EQ(frameCell(f, 17, 60).bg, Colour::Cyan);
  // One row above and one column right of the window, the blue screen must be untouched.
  EXPECT_EQ(frameCell(f, 7, 20).bg, Colour::Blue);
  EXPECT_EQ(frameCell(f, 8, 61).bg, Colour::Blue);
  // The three choices at row 4, column 6 of the window, the bar on the first.
  EXPECT_EQ(frameText(f, 11, 25, 30), padded("poistettavaksi merkityt", 30));
  EXPECT_EQ(frameText(f, 12, 25, 30), padded("kaikki luetut", 30));
  EXPECT_EQ(frameText(f, 13, 25, 30), padded("kaikki viestit", 30));
  // Window column 6 is screen column 20 + 6 - 1 = 25, so a bar 30 wide ends at 54.
  EXPECT_EQ(frameCell(f, 11, 54).bg, Colour::Magenta);
  EXPECT_EQ(frameCell(f, 12, 25).bg, Colour::Cyan);
  EXPECT_EQ(frameCell(terminal.frames.back(), 12, 25).bg, Colour::Magenta);
  // The full-screen window must be back, or later drawing would stay inside the dialog's.
  EXPECT_EQ(screen.windowTop(), 1);
  EXPECT_EQ(screen.windowRight(), 80);
}

// Of the six read messages in area 3 only entry 2 is marked, so five go and 1 + 4 unread stay.
// Personal alone does not protect entry 1, while F7 keeps the one in area 4.
TEST_F(PacketUpdateTest, AllReadSparesTheMarkedAndTheUnread) {
  for (int i = 0; i < 10; ++i) board.add(3, 1, i < 6 ? MessageFlag::Present | MessageFlag::Read : MessageFlag::Present);
  board.messages[2].flags |= MessageFlag::MarkF8;
  board.messages[1].flags |= MessageFlag::Personal;
  board.add(4, 1, MessageFlag::Present | MessageFlag::Read | MessageFlag::Personal | MessageFlag::MarkF7);
  load();
  applyPacketUpdate(*session, UpdateChoice::AllRead);
  EXPECT_EQ(present(), 6);
  EXPECT_EQ(area(3).totalCount, 5);
  EXPECT_EQ(area(3).unreadCount, 4);
  EXPECT_EQ(area(3).personalCount, 0);
  EXPECT_EQ(area(4).totalCount, 1);
  EXPECT_EQ(area(4).personalCount, 1);
  EXPECT_TRUE(entry(2).flags & MessageFlag::Present);
}

// Entry 8 stays although unread, because of its mark; the personal entry 9 goes.
TEST_F(PacketUpdateTest, AllMessagesSparesOnlyTheMarked) {
  for (int i = 0; i < 10; ++i) board.add(3, 1, i < 6 ? MessageFlag::Present | MessageFlag::Read : MessageFlag::Present);
  board.messages[8].flags |= MessageFlag::MarkF7;
  board.messages[9].flags |= MessageFlag::Personal;
  load();
  applyPacketUpdate(*session, UpdateChoice::AllMessages);
  EXPECT_EQ(present(), 1);
  EXPECT_EQ(area(3).totalCount, 1);
  EXPECT_EQ(area(3).unreadCount, 1);
  EXPECT_EQ(area(3).markedCount, 1);
  EXPECT_EQ(area(3).personalCount, 0);
}

TEST_F(PacketUpdateTest, FirstChoiceRemovesOnlyWhatDelRemoved) {
  for (int i = 0; i < 8; ++i) board.add(i < 4 ? 1 : 2, 1);
  board.write(dir);
  // Read five, delete three of them (entries 1, 2 and 4), keep the rest unread.
  terminal.pushKeys({Key::Right, Key::Del, Key::Del, Key::Right, Key::Del, Key::Esc, Key::Enter});
  ASSERT_EQ(readingLoop(*session), ReadingLoopResult::Ended);
  std::vector<MessageEntry> written = readIndex(dataFile(".IND"));
  ASSERT_EQ(written.size(), 5u);
  std::vector<std::string> subjects;
  for (const MessageEntry& e : written) subjects.emplace_back(fieldText(e.subject).substr(0, 6));
  EXPECT_EQ(subjects, (std::vector<std::string>{"Aihe 1", "Aihe 4", "Aihe 6", "Aihe 7", "Aihe 8"}));
  EXPECT_EQ(written[0].flags, MessageFlag::Present | MessageFlag::Read | MessageFlag::FirstInArea);
  EXPECT_EQ(written[1].flags, MessageFlag::Present | MessageFlag::Read);
  // Entry 5 follows the deleted entry 4, so it takes over as first of area 2.
  EXPECT_EQ(written[2].flags, MessageFlag::Present | MessageFlag::Read | MessageFlag::FirstInArea);
  EXPECT_EQ(written[3].flags, MessageFlag::Present);
  // After the area number come total, unread, personal, marked and first index: area 2 now starts
  // at 2, not 4.
  EXPECT_EQ(readFile(dataFile(".BBS")), crlfLines({"2", "", "", "1 2 0 0 0 0 Alue1", "2 3 2 0 0 2 Alue2", "5"}));
}

TEST_F(PacketUpdateTest, AllMessagesWithoutMarksEmptiesTheBoard) {
  for (int i = 0; i < 6; ++i) board.add(i % 3, 1, MessageFlag::Present | (i % 2 ? MessageFlag::Personal : 0));
  // An area's messages must stand together, since its line holds just one first index.
  std::sort(board.messages.begin(), board.messages.end(), [](auto& a, auto& b) { return a.area < b.area; });
  board.write(dir);
  terminal.pushKeys({Key::Right, Key::Esc, Key::Down, Key::Down, Key::Enter});
  ASSERT_EQ(readingLoop(*session), ReadingLoopResult::Ended);
  EXPECT_EQ(readFile(dataFile(".IND")), "");
  // Emptied areas keep their old first indexes, 2 and 4, with all counts at zero.
  EXPECT_EQ(readFile(dataFile(".BBS")), crlfLines({"3", "", "", "0 0 0 0 0 0 Alue0", "1 0 0 0 0 2 Alue1",
                                                   "2 0 0 0 0 4 Alue2", "0"}));
}

}  // namespace
}  // namespace kvl::test
