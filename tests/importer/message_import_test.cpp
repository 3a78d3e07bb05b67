// The message phase of an import: text blocks, entries, runs, sorting, the
// base files, and what damaged packets and bases do.
#include <gtest/gtest.h>
#include <algorithm>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/console.h"
#include "common/area_file.h"
#include "common/bbs_info.h"
#include "common/qwk_format.h"
#include "importer/qwk_header.h"
#include "importer/stored_text.h"
#include "import_harness.h"
#include "platform/cp437.h"
#include "importer/driver.h"
#include "platform/file_io.h"
#include "platform/utf8_text.h"
#include "tests/support/temp_install.h"

namespace kvl::test {
namespace {

using namespace kvl::literals;

std::string blanks(std::size_t n) { return std::string(n, ' '); }

std::string repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// Fields not set here keep the QwkMessage defaults. The tests lean on them: the expected sender
// "Matti Meikäläinen" and the date 17.03.97 21.05 are set in no test. The default body is one
// line, which fits in a single 128-byte text block.
QwkMessage msg(int conference, const std::string& subject, std::vector<std::string> lines = {"Rivi"}) {
  QwkMessage m;
  m.conference = conference;
  m.subject = subject;
  m.lines = std::move(lines);
  return m;
}

std::vector<std::string> subjects(const std::vector<MessageEntry>& entries) {
  std::vector<std::string> out;
  // Stored subjects are padded with blanks to a fixed width, so the padding is cut before
  // comparing. For a subject of blanks alone, find_last_not_of gives npos, npos + 1 wraps to 0,
  // and the result is an empty string.
  for (const auto& e : entries) out.emplace_back(fieldText(e.subject).substr(0, fieldText(e.subject).find_last_not_of(' ') + 1));
  return out;
}

// A stored base of `count` messages in area 0 (and the .INF of another packet).
void storeBase(int count, const std::vector<std::pair<int, std::string>>& areas = {{0, "Yleinen"}}) {
  // One record repeated: a base of a million is written at once.
  MessageEntry entry;
  // The entry stays in area 0 with text offset 0 whatever `areas` says. A test that needs other
  // records rewrites TESTBBS.IND afterwards.
  entry.flags = MessageFlag::Present;
  setField(entry.subject, "Vanha");
  std::string index = encodeIndex(&entry, 1);
  std::string bytes;
  bytes.reserve(index.size() * static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) bytes += index;
  // This works because the flags are the first byte of an encoded record. The records form one
  // run, so the mark goes on the first of them, and a base of zero messages has no byte to patch.
  if (count > 0) bytes[0] = static_cast<char>(MessageFlag::Present | MessageFlag::FirstInArea);
  AreaTable table = makeAreaTable();
  for (const auto& [k, name] : areas) {
    table[k].state = AreaState::Defined;
    table[k].name = name;
  }
  // The first area listed gets the whole count and the others stay at zero, so the order of
  // `areas` matters to callers.
  table[areas[0].first].totalCount = count;
  table[areas[0].first].unreadCount = count;
  writeFile("DATA/TESTBBS.IND", bytes);
  writeFile("DATA/TESTBBS.BBS", formatAreaFile(static_cast<long>(areas.size()), table, count));
  // The packet time must differ from those of the packets imported later. A packet with the stored
  // time is taken as opened before, and its messages would not be imported.
  BbsInfo info{"TESTBBS", "Testi-BBS", "Sysop Sampo", "KALLE", "01-01-1997,00:00:00", count, 1};
  writeFile("DATA/TESTBBS.INF", formatBbsInfo(info));
  writeFile("DATA/TESTBBS.MSG", "");
}

TEST(MbfTest, RecordNumbersFromMbfBytes) {
  // These numbers test the ends of the 24-bit mantissa. 1 needs the longest shift of the list,
  // while 16777215 = 2^24 - 1 fills the mantissa and needs none. 127 and 128 lie on either side of
  // a change of exponent.
  struct Case {
    long number;
  } cases[] = {{1}, {2}, {3}, {127}, {128}, {1305}, {65535}, {16777215}};
  for (const auto& c : cases) {
    std::string b = mbfBytes(c.number);
    EXPECT_EQ(mbfToRecordNumber(reinterpret_cast<const unsigned char*>(b.data())), c.number) << c.number;
  }
  const unsigned char zero[4] = {0, 0, 0, 0};
  EXPECT_EQ(mbfToRecordNumber(zero), 0);
  // The exponent byte 0x82 is 130, so the mantissa is shifted right by 152 - 130 = 22. The top
  // mantissa bit is implied, which gives 0x800000 >> 22 = 2, the same as for a positive 2.
  const unsigned char negativeTwo[4] = {0x00, 0x00, 0x80, 0x82};  // sign bit set: ignored
  EXPECT_EQ(mbfToRecordNumber(negativeTwo), 2);
  // All 24 mantissa bits are shifted out, so 0 is expected. In C++ a 32-bit value shifted by 32 is
  // undefined, so the conversion cannot lean on a plain 32-bit shift here.
  const unsigned char hugeShift[4] = {0x00, 0x00, 0x00, 0x78};  // (152 - 120) = 32
  EXPECT_EQ(mbfToRecordNumber(hugeShift), 0);
}

// What follows the last line end decides the closing. A rest of blanks and NULs is kept as it is,
// closed with CR LF and not counted. A rest with text loses its trailing blanks and NULs, counts
// as a line and gets CR LF twice, the second one being the empty closing line.
TEST(StoredTextTest, LinesAndClosingLine) {
  struct Case {
    std::string raw;
    int lines;
    std::string bytes;
  } cases[] = {
      {"Yksi\xe3Kaksi\xe3" + blanks(3), 2, "Yksi\r\nKaksi\r\n   \r\n"},
      {"A\xe3" "B\xe3" "C\xe3", 3, "A\r\nB\r\nC\r\n\r\n"},
      {blanks(5), 0, "     \r\n"},
      {std::string("\xe3\0\0 ", 4), 1, std::string("\r\n\0\0 \r\n", 7)},
      // The last line without a terminator is still a line.
      {"Ilman loppumerkki\xe4  " + std::string("\0\0", 2), 1, "Ilman loppumerkki\xe4\r\n\r\n"},
      {"Eka\xe3Toka ilman" + blanks(4), 2, "Eka\r\nToka ilman\r\n\r\n"},
      // A lone LF and CR LF end a line; a lone CR and 0x1A would change the
      // lines read back.
      {"a\rb\nc\x1a" "d\xe3", 2, "a b\r\nc d\r\n\r\n"},
      {"a\r\nb\nc", 3, "a\r\nb\r\nc\r\n\r\n"},
      // 0xE3 followed by LF or CR LF is one line end.
      {"a\xe3\nb\xe3\r\nc\xe3\rd\n\n", 5, "a\r\nb\r\nc\r\n d\r\n\r\n\r\n"},
      {"", 0, "\r\n"},
      // Long lines, with the special bytes on both sides of 16-byte boundaries.
      {std::string(15, 'a') + "\r" + std::string(16, 'b') + "\xe3" + std::string(31, 'c') + "\x1a\xe3" +
           std::string(40, 'd') + "\n" + std::string(3, 'e') + "\xe3" + blanks(20),
       4,
       std::string(15, 'a') + " " + std::string(16, 'b') + "\r\n" + std::string(31, 'c') + " \r\n" +
           std::string(40, 'd') + "\r\neee\r\n" + blanks(20) + "\r\n"},
      {std::string(16, '\xe3') + std::string(33, 'x'), 17, repeat("\r\n", 16) + std::string(33, 'x') + "\r\n\r\n"},
  };
  for (const auto& c : cases) {
    StoredText t = storeMessageText(c.raw);
    // The count covers body lines without the closing line, so "Yksi" and "Kaksi" followed by
    // three blanks give 2 although three CR LF pairs are stored.
    EXPECT_EQ(t.lineCount, c.lines) << c.raw;
    EXPECT_EQ(t.bytes, c.bytes) << c.raw;
  }
}

TEST_F(ImportTest, FirstImportWritesTheBase) {
  QwkPacket p;
  p.conferences = {{0, "Yleinen"}, {12, "Ohjelmointi"}};
  QwkMessage a = msg(0, "Moi", {"Rivi 1", "Rivi 2"});
  // The personal mark shows in three places: the '*' in the progress line, the Personal flag of
  // the entry and the third figure after the area number in TESTBBS.BBS.
  a.personal = true;
  a.to = "KALLE KOEKANIN";
  QwkMessage b = msg(12, "Koodia", {"x"});
  b.status = '*';
  b.date = "12-31-96";
  b.time = "23:59";
  // A message without lines has no text block at all, so its stored text is just the closing CR LF
  // and its line count is 0.
  QwkMessage c = msg(0, "Aamu", {});
  p.messages = {a, b, c};
  std::string out;
  ASSERT_EQ(import(p, &out), ImportResult::Ok);
  // After each area name comes one mark for each message here, '*' for the personal one and '.'
  // for the others. The sorting line has a dot for each of the two areas.
  EXPECT_EQ(out, ("Testi-BBS  3 viestiä paketissa \r\n"
                  " 1 sinulle osoitttua viestiä\r\n"
                  "Ei vanhoja viestejä tallessa \r\n"
                  "\r\n Yleinen  *."
                  "\r\n Ohjelmointi  ."
                  "\r\n 3 viestiä, joista 3 uutta \r\n"
                  "Lajittelee viestejä ..\r\n"_cp).str());

  // The subject is padded to 25 characters, "Moi" plus 22 blanks. The two lines take 7 bytes each
  // with their 0xE3 terminators, 14 in all, and the remaining 114 bytes of the 128-byte block are
  // blanks that become the closing line.
  const std::string blockA = "1       17.03.97 21.05\r\n(0:Yleinen) Moi" + blanks(22) + "\r\nRivi 1\r\nRivi 2\r\n" +
                             blanks(128 - 14) + "\r\n";
  const std::string blockC = "3       17.03.97 21.05\r\n(0:Yleinen) Aamu" + blanks(21) + "\r\n\r\n";
  const std::string blockB = "2       31.12.96 23.59\r\n(12:Ohjelmointi) Koodia" + blanks(19) + "\r\nx\r\n" +
                             blanks(126) + "\r\n";
  // Texts are written in the order they are read, area by area: messages 1 and 3 of area 0, then
  // message 2 of area 12. Sorting changes the index alone, so Aamu's text stays behind Moi's
  // although its entry comes first.
  EXPECT_EQ(dataFile("TESTBBS.MSG"), blockA + blockC + blockB);
  // The first line is the number of areas and the last the number of messages. In an area line the
  // number is followed by the total, the unread and the personal count, and the last figure before
  // the name is the index position where the area's run begins: 0 for Yleinen, 2 for Ohjelmointi.
  EXPECT_EQ(dataFile("TESTBBS.BBS"), "2\r\n\r\n\r\n0 2 2 1 0 0 Yleinen\r\n12 1 1 0 0 2 Ohjelmointi\r\n3\r\n");
  EXPECT_EQ(dataFile("TESTBBS.INF"),
            "TESTBBS\r\nTesti-BBS\r\nSysop Sampo\r\nKALLE KOEKANIN\r\n03-17-1997,21:05:00\r\n3\r\n2\r\n");

  auto e = index();
  ASSERT_EQ(e.size(), 3u);
  // Area 0 sorted by subject: Aamu before Moi.
  EXPECT_EQ(fieldText(e[0].subject), "Aamu" + blanks(21));
  EXPECT_EQ(e[0].flags, MessageFlag::Present | MessageFlag::FirstInArea);
  // The offset counts bytes from the start of TESTBBS.MSG, so an entry still finds its text after
  // it has moved in the index.
  EXPECT_EQ(e[0].msgOffset, static_cast<std::int32_t>(blockA.size()));
  EXPECT_EQ(e[0].lineCount, 0);
  EXPECT_EQ(e[1].flags, MessageFlag::Present | MessageFlag::Personal);
  EXPECT_EQ(e[1].msgOffset, 0);
  EXPECT_EQ(e[1].lineCount, 2);
  EXPECT_EQ(fieldText(e[1].to), "KALLE KOEKANIN" + blanks(11));
  EXPECT_EQ(fieldText(e[1].from), "Matti Meik\x84l\x84inen" + blanks(8));
  EXPECT_EQ(fieldText(e[1].date), "17.03.97");
  // The status byte '*' becomes the Private flag. This is unrelated to the '*' of the progress
  // line, which marks a personal message, and the Personal flag is absent here.
  EXPECT_EQ(e[2].flags, MessageFlag::Present | MessageFlag::Private | MessageFlag::FirstInArea);
  EXPECT_EQ(e[2].area, 12);
  EXPECT_EQ(fieldText(e[2].date), "31.12.96");
  EXPECT_EQ(e[2].msgOffset, static_cast<std::int32_t>(blockA.size() + blockC.size()));
  for (const auto& entry : e) EXPECT_EQ(entry.flags2, 0);
}

TEST_F(ImportTest, SecondPacketAppendsAndCarriesTheStoredRun) {
  QwkPacket first;
  first.messages = {msg(0, "c"), msg(0, "a"), msg(0, "e")};
  ASSERT_EQ(import(first), ImportResult::Ok);
  // The first import has already sorted the run, so stored[0], stored[1] and stored[2] are "a",
  // "c" and "e". The offsets compared below rest on this order.
  auto stored = index();
  const std::string textBefore = dataFile("TESTBBS.MSG");
  // The reader marks one of them read (unread 2 in the area file).
  writeFile("DATA/TESTBBS.BBS", "1\r\n\r\n\r\n0 3 2 0 1 0 Yleinen\r\n3\r\n");

  QwkPacket second = first;
  // Without a new packet time this would count as the same packet again and no message would be
  // added.
  second.packetTime = "03-18-1997,08:00:00";
  second.messages = {msg(0, "d"), msg(0, "b")};
  std::string out;
  ASSERT_EQ(import(second, &out), ImportResult::Ok);
  EXPECT_EQ(out.find("Ei vanhoja"), std::string::npos);
  // The text file may only grow at its end. The stored entries hold offsets into it, so any change
  // to the earlier bytes would make them point at the wrong text.
  EXPECT_EQ(dataFile("TESTBBS.MSG").substr(0, textBefore.size()), textBefore);
  auto e = index();
  EXPECT_EQ(subjects(e), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
  EXPECT_EQ(e[0].flags & MessageFlag::FirstInArea, MessageFlag::FirstInArea);
  // The first mark must be unique within an area, also where stored and new records are mixed. A
  // mark left on a record that has moved down would split the run.
  for (std::size_t i = 1; i < e.size(); ++i) EXPECT_EQ(e[i].flags & MessageFlag::FirstInArea, 0) << i;
  // Stored texts keep their offsets; the first new one starts where the file ended.
  EXPECT_EQ(e[0].msgOffset, stored[0].msgOffset);
  EXPECT_EQ(e[2].msgOffset, stored[1].msgOffset);
  EXPECT_EQ(e[4].msgOffset, stored[2].msgOffset);
  // "b" sorts before "d" but was read after it, so its text lies further on in the file.
  EXPECT_GT(e[1].msgOffset, e[3].msgOffset);
  EXPECT_EQ(e[3].msgOffset, static_cast<std::int32_t>(textBefore.size()));  // "d" came first in the packet
  // Two new messages are added to both counts: the total goes from 3 to 5 and the unread count
  // from 2 to 4. Taking the unread count from the total instead would lose the message already
  // read.
  EXPECT_EQ(dataFile("TESTBBS.BBS"), "1\r\n\r\n\r\n0 5 4 0 1 0 Yleinen\r\n5\r\n");
}

TEST_F(ImportTest, SubjectsSortAsUnsignedBytes) {
  QwkPacket p;
  // The bytes compare as 'A' 0x41, 'R' 0x52, 'a' 0x61, 'z' 0x7A and 0x8E. With a signed char 0x8E
  // would be negative and come first. The order also shows that case is kept apart and that "Re: "
  // is not skipped.
  p.messages = {msg(0, "abc"), msg(0, "\x8e" "ij\x84"), msg(0, "Re: abc"), msg(0, "ABC"), msg(0, "zz")};
  ASSERT_EQ(import(p), ImportResult::Ok);
  EXPECT_EQ(subjects(index()), (std::vector<std::string>{"ABC", "Re: abc", "abc", "zz", "\x8e" "ij\x84"}));
}

// An area larger than one piece of the written index and one read of its
// NDX file: the pieces join in subject order, equal subjects in packet
// order, FirstInArea on each area's first record alone, each record naming
// its own text.
TEST_F(ImportTest, AreaLargerThanOneIndexPieceKeepsOrderFlagsAndTexts) {
  constexpr int Large = 6000;  // 558 000 index bytes, 30 000 NDX bytes
  QwkPacket p;
  p.conferences = {{0, "Yleinen"}, {1, "Toinen"}};
  // Only 97 subjects are shared by 6000 messages, so each stands 61 or 62 times and equal subjects
  // lie far apart in the packet. The body holds the message's own number, which tells them apart
  // after sorting.
  for (int i = 0; i < Large; ++i) p.messages.push_back(msg(0, "Aihe " + std::to_string(i % 97), {"Viesti " + std::to_string(i)}));
  for (int i = 0; i < 3; ++i) p.messages.push_back(msg(1, "Toinen " + std::to_string(2 - i), {"Toisen " + std::to_string(i)}));
  ASSERT_EQ(import(p), ImportResult::Ok);
  const std::vector<MessageEntry> e = index();
  ASSERT_EQ(e.size(), static_cast<std::size_t>(Large + 3));
  std::vector<std::pair<std::string, int>> expected;
  for (int i = 0; i < Large; ++i) expected.emplace_back("Aihe " + std::to_string(i % 97), i);
  // A stable sort on the subject alone is the expected result. The names compare unpadded here and
  // blank-padded in the index, but the order agrees because a blank is lower than any digit: "Aihe
  // 1" comes before "Aihe 10", and that before "Aihe 2".
  std::stable_sort(expected.begin(), expected.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  const std::string text = dataFile("TESTBBS.MSG");
  const std::vector<std::string> names = subjects(e);
  for (int k = 0; k < Large; ++k) {
    ASSERT_EQ(names[static_cast<std::size_t>(k)], expected[static_cast<std::size_t>(k)].first) << k;
    const std::vector<std::string> lines = storedLines(text, e[static_cast<std::size_t>(k)]);
    // A stored message with a one-line body gives three lines: the number and date, the area and
    // subject, then the body at position 2.
    ASSERT_EQ(lines.size(), 3u) << k;
    ASSERT_EQ(lines[2], "Viesti " + std::to_string(expected[static_cast<std::size_t>(k)].second)) << k;
    ASSERT_EQ(e[static_cast<std::size_t>(k)].flags & MessageFlag::FirstInArea, k == 0 ? MessageFlag::FirstInArea : 0) << k;
  }
  EXPECT_EQ(std::vector<std::string>(names.begin() + Large, names.end()),
            (std::vector<std::string>{"Toinen 0", "Toinen 1", "Toinen 2"}));
  EXPECT_EQ(e[Large].flags & MessageFlag::FirstInArea, MessageFlag::FirstInArea);
  EXPECT_EQ(e[Large + 1].flags & MessageFlag::FirstInArea, 0);
  // The subjects of the second area run backwards in the packet, so "Toinen 0" is its third
  // message, whose body is "Toisen 2".
  EXPECT_EQ(storedLines(text, e[Large])[2], "Toisen 2");
}

TEST_F(ImportTest, AreasStayInAscendingNumberWithTheirRuns) {
  QwkPacket p;
  // The conferences are listed as 7, 1, 200 and the messages come in yet another order. Both the
  // index and the area file must still go by ascending number, with the runs beginning at 0, 1 and
  // 3.
  p.conferences = {{7, "Seitsem\x84n"}, {1, "Yksi"}, {200, "Kaksisataa"}};
  p.messages = {msg(200, "x"), msg(7, "b"), msg(1, "k"), msg(7, "a")};
  ASSERT_EQ(import(p), ImportResult::Ok);
  auto e = index();
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(e[0].area, 1);
  EXPECT_EQ(e[1].area, 7);
  EXPECT_EQ(e[2].area, 7);
  // The low byte 0xC8 is above 127, so it must be read as unsigned. As a signed char it would give
  // -56 instead of 200.
  EXPECT_EQ(e[3].area, 200);  // header bytes 0xC8 0x00
  EXPECT_EQ(dataFile("TESTBBS.BBS"),
            "3\r\n\r\n\r\n1 1 1 0 0 0 Yksi\r\n7 2 2 0 0 1 Seitsem\x84n\r\n200 1 1 0 0 3 Kaksisataa\r\n4\r\n");
}

// The message is then stored once, in its own conference, with its flags.
TEST_F(ImportTest, MessageOfAnotherConferenceIsSkippedWithoutItsFlags) {
  QwkPacket p;
  p.conferences = {{5, "Viisi"}, {6, "Kuusi"}};
  QwkMessage wrong = msg(5, "Väärä");
  // The index file of conference 5 names this message while its header says 6. The header wins:
  // the entry is refused in area 5 and ends up in area 6.
  wrong.headerConference = 6;
  wrong.personal = true;
  wrong.status = '*';
  p.messages = {wrong, msg(5, "Oikea")};
  std::string out;
  ASSERT_EQ(import(p, &out), ImportResult::Ok);
  // Record 1 of MESSAGES.DAT is the packet's own header, so the first message starts at record 2.
  // The error line shows the four raw index bytes in decimal and then the decoded number: "0 0 0
  // 130 = 2".
  std::string b = mbfBytes(2);
  char line[64];
  std::snprintf(line, sizeof line, " @Virhe@ %d %d %d %d = 2 @ ", static_cast<unsigned char>(b[0]),
                static_cast<unsigned char>(b[1]), static_cast<unsigned char>(b[2]), static_cast<unsigned char>(b[3]));
  EXPECT_NE(out.find("\r\n Viisi  " + std::string(line) + ".\r\n"), std::string::npos) << out;
  auto e = index();
  ASSERT_EQ(e.size(), 2u);
  // The flags of the skipped message must not stick to the next one stored. "Oikea" is neither
  // personal nor private, although the message before it in the same index file is both.
  EXPECT_EQ(e[0].flags, MessageFlag::Present | MessageFlag::FirstInArea);
  EXPECT_EQ(e[1].area, 6);
  EXPECT_EQ(e[1].flags, MessageFlag::Present | MessageFlag::FirstInArea | MessageFlag::Personal | MessageFlag::Private);
  EXPECT_EQ(dataFile("TESTBBS.BBS"), "2\r\n\r\n\r\n5 1 1 0 0 0 Viisi\r\n6 1 1 1 0 1 Kuusi\r\n2\r\n");
}

TEST_F(ImportTest, PersonalTableHoldsAsManyNumbersAsTheBase) {
  struct Case {
    int messages;
    int personal;
    int extraRecords;  // PERSONAL.NDX records past the packet's messages
    const char* line;
    int flagged;
  } cases[] = {{60, 3, 0, " 3 sinulle osoitttua viestiä\r\n", 3},
               {60, 60, 0, " 60 sinulle osoitttua viestiä\r\n", 60},
               // Listed in reverse: every one is still found.
               {1305, 1305, 0, " 1305 sinulle osoitttua viestiä\r\n", 1305},
               // Only the first million records count, the rest name nothing held.
               {60, 60, MaxMessages - 60 + 100, " 1000000 sinulle osoitttua viestiä\r\n", 60}};
  for (const auto& c : cases) {
    QwkPacket p = smallPacket(c.messages);
    std::vector<QwkFile> files = p.files();
    std::string personal;
    const std::vector<long> numbers = p.recordNumbers();
    // The numbers are written from the last to the first, so a lookup that expects PERSONAL.NDX to
    // ascend would miss some of them.
    for (int i = c.personal - 1; i >= 0; --i) personal += ndxRecord(numbers[static_cast<std::size_t>(i)]);
    // These numbers lie past the last message header, so none of them names a message in the
    // packet. In the last case there are 60 + 999940 + 100 = 1000100 records, of which 1000000 are
    // reported.
    for (int i = 0; i < c.extraRecords; ++i) personal += ndxRecord(numbers.back() + 2 + i);
    setFile(files, "PERSONAL.NDX", personal);
    std::string out;
    ASSERT_EQ(import(files, &out), ImportResult::Ok);
    EXPECT_NE(out.find(std::string_view(kvl::utf8ToCp437(c.line))), std::string::npos) << c.line;
    int flagged = 0;
    for (const auto& e : index()) flagged += (e.flags & MessageFlag::Personal) ? 1 : 0;
    EXPECT_EQ(flagged, c.flagged) << c.line;
    // The base is removed so that the next case starts from nothing. Otherwise its packet could be
    // taken as already opened, or its index would also hold the entries of the case before. The
    // text file can stay, as only flags are counted.
    removeFile("DATA/TESTBBS.INF");
    removeFile("DATA/TESTBBS.BBS");
    removeFile("DATA/TESTBBS.IND");
  }
}

TEST_F(ImportTest, PrivateStatusBytes) {
  QwkPacket p;
  for (char status : {'*', '+', ' ', '-', '~'}) {
    // The status byte serves as the subject too, with 'b' in place of the blank, which would leave
    // the subject empty.
    QwkMessage m = msg(0, std::string(1, status == ' ' ? 'b' : status));
    m.status = status;
    p.messages.push_back(m);
  }
  ASSERT_EQ(import(p), ImportResult::Ok);
  int privateCount = 0;
  for (const auto& e : index()) privateCount += (e.flags & MessageFlag::Private) ? 1 : 0;
  // In QWK '*' and '+' mark private messages. The other three statuses must leave the flag off.
  EXPECT_EQ(privateCount, 2);
}

TEST_F(ImportTest, HostileRecordNumbersAndBlockCountsStayInTheFile) {
  QwkPacket p;
  QwkMessage longCount = msg(0, "Liian pitk\x84", {"Alku"});
  longCount.blockCountField = 999999;  // runs past the end of the file
  p.messages = {msg(0, "Hyv\x84"), longCount, msg(0, "Katkaistu")};
  std::vector<QwkFile> files = p.files();
  // The last header is cut in the middle.
  std::string dat = findFile(files, "MESSAGES.DAT")->bytes;
  const long cut = p.recordNumbers()[2];
  // Records are numbered from 1, so a header starts at (number - 1) * 128. The messages before it
  // take records 2 to 5 and the third header is record 6: the file becomes 5 * 128 + 60 = 700
  // bytes and ends inside that header.
  dat.resize(static_cast<std::size_t>((cut - 1) * 128 + 60));
  setFile(files, "MESSAGES.DAT", dat);
  const long size = static_cast<long>(dat.size());
  std::string ndx = findFile(files, "000.NDX")->bytes;
  // 700 / 128 is 5, so this names record 10, which would begin at byte 1152 of a 700-byte file. It
  // must be reported and skipped without a read past the end.
  ndx += ndxRecord(size / 128 + 5);  // beyond MESSAGES.DAT
  setFile(files, "000.NDX", ndx);
  std::string out;
  ASSERT_EQ(import(files, &out), ImportResult::Ok);
  EXPECT_NE(out.find(" = " + std::to_string(size / 128 + 5) + " @ "), std::string::npos) << out;
  EXPECT_NE(out.find(" = " + std::to_string(cut) + " @ "), std::string::npos) << out;
  auto e = index();
  // Four records were named and two are stored. The cut header and the number beyond the file are
  // both dropped without ending the import.
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].lineCount, 1);
  // The long one's text ended at the end of the file: what follows its own
  // block, up to the cut header, became its last line.
  EXPECT_EQ(e[1].lineCount, 2);
  std::string text = dataFile("TESTBBS.MSG");
  // "Alku" and its terminator take 5 bytes of the block, which leaves 123 blanks. The 60 header
  // bytes after them have no line end, so they close with CR LF twice like any unfinished last
  // line. The cut falls inside the sender's name, so there are no trailing blanks to trim.
  EXPECT_TRUE(text.ends_with("Alku\r\n" + blanks(123) + dat.substr(dat.size() - 60) + "\r\n\r\n")) << text;
}

TEST_F(ImportTest, MendedFaultsKeepTextsVisible) {
  QwkPacket p;
  QwkMessage noTerminator = msg(0, "a");
  // With no 0xE3 the text and the blanks that fill its block are one unfinished line. The filling
  // is trimmed and the line is counted, so a reader that goes by the count still shows it.
  noTerminator.rawText = "Ei loppumerkki\xe4 lainkaan";
  QwkMessage crlf = msg(0, "b");
  // CR LF ends the first line, and 0x1A, which some readers take as the end of a text, becomes a
  // blank. The byte after it is an ordinary line end.
  crlf.rawText = "Rivi\r\nkaksi\x1a\xe3";
  p.messages = {noTerminator, crlf};
  ASSERT_EQ(import(p), ImportResult::Ok);
  auto e = index();
  EXPECT_EQ(e[0].lineCount, 1);
  EXPECT_EQ(e[1].lineCount, 2);
  std::string text = dataFile("TESTBBS.MSG");
  // Looking for the end of the heading line as well proves that the body starts right behind it.
  // The subject field is 25 wide, hence one letter and 24 blanks.
  EXPECT_NE(text.find(") a" + blanks(24) + "\r\nEi loppumerkki\xe4 lainkaan\r\n\r\n"), std::string::npos);
  EXPECT_NE(text.find(") b" + blanks(24) + "\r\nRivi\r\nkaksi \r\n"), std::string::npos);
}

TEST_F(ImportTest, FullTableEndsTheImportWithResult20) {
  storeBase(MaxMessages - 5);
  auto before = dataSnapshot();
  QwkPacket p = smallPacket(7);
  // The stated count passes the early check, as 999995 + 5 is exactly 1000000. The packet really
  // holds 7 messages, so the limit is met in the middle of the import, which is the path tested
  // here.
  p.statedCount = 5;
  std::string out;
  EXPECT_EQ(import(p, &out), ImportResult::TableFull);
  EXPECT_TRUE(out.ends_with("\r\n\r\nViestitiedosto täynnä, viestejä ei lisätä\r\n"_cp.str())) << out;
  auto after = dataSnapshot();
  for (std::size_t i = 0; i < before.size(); ++i)
    if (before[i].first != "TESTBBS.MSG") {
      // The index, the area file and the info file must be byte for byte as before: a full table
      // ends the import before any of them is replaced.
      EXPECT_EQ(after[i], before[i]) << before[i].first;
    }
  // The fifth new message took the table's last place; the sixth was appended
  // unreferenced before the table was found full: six blocks of four lines.
  const std::string& text = after.back().second;
  // The stored base began with an empty text file, so the lines counted here are new. The four
  // lines of a block are two of heading, one of body and the closing line.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 24);
}

TEST_F(ImportTest, SizeLimits) {
  struct Case {
    int stored;
    long stated;
    ImportResult result;
    const char* output;  // a piece of the output
  } cases[] = {
      {0, 1000000, ImportResult::Ok, "Testi-BBS  1000000 viestiä paketissa \r\n"},
      {0, 1000001, ImportResult::TooLarge,
       "Liian suuri messupaketti KUVELON käsiteltäväksi! \r\n"
       "KUVELO pystyy käsittelemään enintään 1000000 viestin paketteja\r\n"},
      // A count beyond 32 bits is held at the largest, not wrapped.
      {0, 99999999999L, ImportResult::TooLarge, "KUVELO pystyy käsittelemään enintään 1000000 viestin paketteja\r\n"},
      {1000, 999000, ImportResult::Ok, "Testi-BBS  999000 viestiä paketissa \r\n"},
      {1000, 999001, ImportResult::BaseFull,
       "KUVELO pystyy käsittelemään kerrallaan enintâän 1000000 viestiä \r\n"
       "yhtä BBS-järjestelmää kohden\r\nSinun on poistettava 1 viestiä voidaksesi avata\r\ntämän paketin.\r\n"},
      // A host that writes 0 gets its messages counted: the count is shown
      // and checked against the room, whatever the base holds.
      {305, 0, ImportResult::Ok, "Testi-BBS  3 viestiä paketissa \r\n"},
      {2000, 0, ImportResult::Ok, "Testi-BBS  3 viestiä paketissa \r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.stored) + " + " + std::to_string(c.stated));
    // All four files go, because a stored info file from an earlier case would change both the
    // room left and whether the packet counts as new.
    for (const char* ext : {".INF", ".BBS", ".IND", ".MSG"}) removeFile(std::string("DATA/TESTBBS") + ext);
    if (c.stored > 0) storeBase(c.stored);
    auto before = dataSnapshot();
    // The real packet stays small, since the early check goes by the stated count. 1000 stored
    // plus 999000 stated just fits, and 999001 is one too many, which is the 1 in the message
    // asking for messages to be deleted.
    QwkPacket p = smallPacket(c.result == ImportResult::Ok ? 3 : 1);
    p.statedCount = c.stated;
    std::string out;
    EXPECT_EQ(import(p, &out), c.result);
    EXPECT_NE(out.find(kvl::utf8ToCp437(c.output)), std::string::npos) << out;
    if (c.result != ImportResult::Ok) {
      // A refusal comes before any file is touched, so not even an empty text file may appear.
      EXPECT_EQ(dataSnapshot(), before);
      EXPECT_TRUE(out.ends_with(kvl::utf8ToCp437(c.output))) << out;
    } else {
      // The index grows by the three messages really present, whatever number the packet states.
      EXPECT_EQ(index().size(), static_cast<std::size_t>(c.stored + 3));
    }
  }
}

TEST_F(ImportTest, PacketSeenBeforeRewritesOnlyTheSideFiles) {
  QwkPacket p = smallPacket(2);
  p.sideFiles = {{"WELCOME", "Tervetuloa\r\n"}};
  ASSERT_EQ(import(p), ImportResult::Ok);
  auto before = dataSnapshot();
  // The packet time is unchanged, so the packet is recognised as opened before. Its messages are
  // not stored a second time, but the welcome text is written again.
  p.sideFiles = {{"WELCOME", "Uusi tervehdys\r\n"}};
  std::string out;
  EXPECT_EQ(import(p, &out), ImportResult::Ok);
  EXPECT_EQ(out, "Testi-BBS  2 viestiä paketissa \r\nPaketti on jo avattu aiemmin\r\n\r\n"_cp.str());
  // The expected state is the old snapshot with this one file changed, so an unwanted change to
  // any other file also fails the comparison.
  for (auto& [name, bytes] : before)
    if (name == "TESTBBS.WEL") bytes = "Uusi tervehdys\r\n";
  EXPECT_EQ(dataSnapshot(), before);
}

TEST_F(ImportTest, MissingMessagesDatGivesResult3) {
  std::vector<QwkFile> files = smallPacket(1).files();
  // An empty optional leaves the file out of the packet, which is a different case from a file
  // with no bytes.
  setFile(files, "MESSAGES.DAT", std::nullopt);
  std::string out;
  EXPECT_EQ(import(files, &out), ImportResult::CannotOpen);
  EXPECT_TRUE(out.ends_with("Ei avaa: MESSAGES.DAT\n")) << out;
  EXPECT_EQ(dataFile("TESTBBS.MSG"), "");  // created empty, as the text file is opened first
  EXPECT_FALSE(dataExists("TESTBBS.INF"));
}

TEST_F(ImportTest, TextFileThatCannotBeOpenedGivesResult3) {
  // A directory in the place of the file makes opening it for writing fail for any user. File
  // permissions would not stop a test run by root.
  ASSERT_EQ(::mkdir("DATA/TESTBBS.MSG", 0755), 0);
  std::string out;
  EXPECT_EQ(import(smallPacket(1), &out), ImportResult::CannotOpen);
  EXPECT_TRUE(out.ends_with("Ei avaa: TESTBBS.MSG\r\n")) << out;
  EXPECT_FALSE(dataExists("TESTBBS.INF"));
}

TEST_F(ImportTest, RefusedWorkingTablesGiveResult9) {
  struct Case {
    // The lambdas capture nothing, so they convert to plain function pointers. The third case
    // refuses both tables and expects both messages, so the second table is tried even after the
    // first was refused.
    bool (*refuse)(WorkingTable);
    const char* out;
  } cases[] = {
      {[](WorkingTable t) { return t == WorkingTable::Areas; }, "Muisti loppuu (area)\n"},
      {[](WorkingTable t) { return t == WorkingTable::Messages; }, "Muisti loppuu (msg)\n"},
      {[](WorkingTable) { return true; }, "Muisti loppuu (area)\nMuisti loppuu (msg)\n"},
  };
  for (const auto& c : cases) {
    std::string out;
    ImportOptions options;
    options.refuseTable = c.refuse;
    EXPECT_EQ(import(smallPacket(1).files(), &out, options), ImportResult::NoMemory);
    EXPECT_EQ(out, c.out);
    // The tables are asked for before the data files are opened, so a failure here leaves nothing
    // on disk.
    EXPECT_TRUE(dataSnapshot().empty());
  }
}

TEST_F(ImportTest, DamagedAreaFileIsReportedAndTheImportGoesOn) {
  storeBase(2);
  // The file promises three areas, but its second area line breaks off. Area 0 was read before
  // that point, so its two messages are kept and the new one makes three.
  writeFile("DATA/TESTBBS.BBS", "3\r\n\r\n\r\n0 2 2 0 0 0 Yleinen\r\n5 x\r\n");
  std::string out;
  EXPECT_EQ(import(smallPacket(1, "04-01-1997,10:00:00"), &out), ImportResult::Ok);
  EXPECT_NE(out.find("Virhe tiedostossa TESTBBS.BBS\r\n"), std::string::npos) << out;
  EXPECT_EQ(index().size(), 3u);  // the area read before the damage was carried
}

TEST_F(ImportTest, StoredAreaWithoutNewMessagesIsCarriedSortedAndCounted) {
  storeBase(3, {{0, "Yleinen"}, {1, "Toinen"}});
  // A run left out of order: the import sorts it and moves the first mark.
  auto stored = index();
  const char* names[] = {"c", "a", "b"};
  // The first mark lies on "c", which sorts last. The import must take it from there and give it
  // to "a", although no new message arrives in this area.
  for (int i = 0; i < 3; ++i) setField(stored[i].subject, names[i]);
  // The read mark belongs to the message and must travel with "c" to position 2, while the first
  // mark belongs to the position.
  stored[0].flags |= MessageFlag::Read;
  writeFile("DATA/TESTBBS.IND", encodeIndex(stored));
  writeFile("DATA/TESTBBS.BBS", "2\r\n\r\n\r\n0 3 2 0 1 0 Yleinen\r\n1 0 0 0 0 3 Toinen\r\n3\r\n");
  QwkPacket p = smallPacket(0, "04-01-1997,10:00:00");
  p.conferences = {{0, "Yleinen"}, {1, "Toinen"}};
  p.messages = {msg(1, "Uusi")};
  p.messages[0].personal = true;
  std::string out;
  ASSERT_EQ(import(p, &out), ImportResult::Ok);
  // Only the area with an index file gets a heading; both get a sorting dot.
  EXPECT_EQ(out, ("Testi-BBS  1 viestiä paketissa \r\n"
                  " 1 sinulle osoitttua viestiä\r\n"
                  "\r\n Toinen  *"
                  "\r\n 4 viestiä, joista 1 uutta \r\n"
                  "Lajittelee viestejä ..\r\n"_cp).str());
  auto e = index();
  EXPECT_EQ(subjects(e), (std::vector<std::string>{"a", "b", "c", "Uusi"}));
  EXPECT_EQ(e[0].flags, MessageFlag::Present | MessageFlag::FirstInArea);
  EXPECT_EQ(e[2].flags, MessageFlag::Present | MessageFlag::Read);
  EXPECT_EQ(e[3].flags, MessageFlag::Present | MessageFlag::Personal | MessageFlag::FirstInArea);
  // The totals of Yleinen are carried as they were, 3 and 2 unread. Toinen begins at position 3,
  // right behind the three carried records.
  EXPECT_EQ(dataFile("TESTBBS.BBS"), "2\r\n\r\n\r\n0 3 2 0 1 0 Yleinen\r\n1 1 1 1 0 3 Toinen\r\n4\r\n");
  EXPECT_TRUE(dataFile("TESTBBS.INF").ends_with("04-01-1997,10:00:00\r\n4\r\n2\r\n"));
}

TEST_F(ImportTest, StoredRecordOfAnotherAreaIsDropped) {
  storeBase(3);
  auto e = index();
  // The area file still gives area 0 a run of three records, but the middle one now says 4. It is
  // reported and left out, so two stored records and one new one make the three expected below.
  e[1].area = 4;
  writeFile("DATA/TESTBBS.IND", encodeIndex(e));
  std::string out;
  EXPECT_EQ(import(smallPacket(1, "04-01-1997,10:00:00"), &out), ImportResult::Ok);
  EXPECT_NE(out.find(" Alueen 4 viesti alueella 0 ! "), std::string::npos) << out;
  EXPECT_EQ(index().size(), 3u);
}

TEST_F(ImportTest, StoredRunThatCannotBeFoundIsReported) {
  storeBase(3);
  // The run is said to begin at position 40 of an index with three records. Nothing can be carried
  // from there, so the index ends up with the new message alone.
  writeFile("DATA/TESTBBS.BBS", "1\r\n\r\n\r\n0 3 3 0 0 40 Yleinen\r\n3\r\n");
  std::string out;
  EXPECT_EQ(import(smallPacket(1, "04-01-1997,10:00:00"), &out), ImportResult::Ok);
  EXPECT_NE(out.find(" Ei löydä vanhoja: Yleinen (40) "_cp.str()), std::string::npos) << out;
  EXPECT_EQ(index().size(), 1u);
}

TEST_F(ImportTest, AreaTheControlFileNoLongerListsLeavesTheBase) {
  // The area listed first gets the messages, so both stored ones belong to area 3, which the
  // packet does not name. They disappear with their area, and the single entry left is the new
  // message.
  storeBase(2, {{3, "Vanha alue"}, {0, "Yleinen"}});
  QwkPacket p = smallPacket(1, "04-01-1997,10:00:00");
  std::string out;
  EXPECT_EQ(import(p, &out), ImportResult::Ok);
  EXPECT_EQ(dataFile("TESTBBS.BBS"), "1\r\n\r\n\r\n0 1 1 0 0 0 Yleinen\r\n1\r\n");
  EXPECT_EQ(index().size(), 1u);
}

// Runs an import in a child whose files may not grow beyond `limit` bytes;
// the child's exit status is the result.
ImportResult importWithFileLimit(ImportTest* test, const std::vector<QwkFile>& files, rlim_t limit, std::string* out) {
  cleanWorkDirectory(WorkDir);
  writeQwkDirectory(WorkDir, files);
  int status = -1;
  *out = captureOutput([&] {
    // A child process is used because a lowered hard limit cannot be raised again without
    // privileges and would hamper every later test. Forking inside the capture lets the child
    // inherit the redirected output.
    pid_t pid = ::fork();
    if (pid == 0) {
      // By default SIGXFSZ kills the process. When it is ignored, a write past the limit fails
      // with an error instead, which is the case the importer has to handle.
      std::signal(SIGXFSZ, SIG_IGN);
      rlimit r{limit, limit};
      ::setrlimit(RLIMIT_FSIZE, &r);
      const ImportResult result = importPacket(WorkDir, "TESTBBS.QWK");
      // _exit runs no exit handlers and flushes no stdio buffers, so the console and stdio must be
      // emptied first or the child's messages would be lost.
      kvl::console::flush();
      std::fflush(nullptr);
      ::_exit(static_cast<int>(result));
    }
    int ws = 0;
    ::waitpid(pid, &ws, 0);
    // A child ended by a signal gives -1, so a crash is not mistaken for an import result.
    status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
  });
  (void)test;
  return static_cast<ImportResult>(status);
}

TEST_F(ImportTest, IndexThatCannotBeWrittenLeavesTheOldBase) {
  QwkPacket first = smallPacket(2);
  ASSERT_EQ(import(first), ImportResult::Ok);
  auto before = dataSnapshot();
  // Twenty empty messages: about 60 text bytes but 93 index bytes each.
  QwkPacket second = smallPacket(20, "04-01-1997,10:00:00");
  for (auto& m : second.messages) m.lines.clear();
  std::string out;
  // The new index would take (2 + 20) * 93 = 2046 bytes, over the limit of 1800, while the text
  // file must stay below it. Changing the number or the length of the messages may move the
  // failure to another file.
  EXPECT_EQ(importWithFileLimit(this, second.files(), 1800, &out), ImportResult::CannotOpen);
  EXPECT_NE(out.find("VIRHE! Tiedostoon DATA/TESTBBS.IND ei voi kirjoittaa, viestikanta jää ennalleen\r\n"_cp.str()),
            std::string::npos)
      << out;
  auto after = dataSnapshot();
  // The same set of files also means that no half-written temporary file is left behind.
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(after[i].first, before[i].first);
    if (before[i].first == "TESTBBS.MSG") {
      // The new texts may already have been appended. The old index does not refer to them, so the
      // old base still reads correctly as long as its own bytes are unchanged.
      EXPECT_TRUE(after[i].second.starts_with(before[i].second));
    } else {
      EXPECT_EQ(after[i].second, before[i].second) << before[i].first;
    }
  }
}

TEST_F(ImportTest, InfoFileThatCannotBeReplacedIsReportedAndSkipped) {
  // A file cannot be renamed over a directory, so replacing the info file fails while the index
  // and the area file go through. That is reported but does not fail the import.
  ASSERT_EQ(::mkdir("DATA/TESTBBS.INF", 0755), 0);
  std::string out;
  EXPECT_EQ(import(smallPacket(2), &out), ImportResult::Ok);
  EXPECT_NE(out.find("VIRHE! DATA/TESTBBS.INF \r\n"), std::string::npos) << out;
  // The messages are in the base all the same.
  EXPECT_EQ(index().size(), 2u);
  EXPECT_TRUE(dataExists("TESTBBS.BBS"));
}

TEST_F(ImportTest, IndexThatCannotBeRenamedLeavesTheOldAreaFile) {
  ASSERT_EQ(import(smallPacket(2)), ImportResult::Ok);
  const std::string area = dataFile("TESTBBS.BBS"), info = dataFile("TESTBBS.INF");
  ASSERT_EQ(::rename("DATA/TESTBBS.IND", "DATA/OLD.IND"), 0);
  // The directory blocks the rename of the new index. The area file holds positions in the index,
  // so it must not be replaced when the index was not.
  ASSERT_EQ(::mkdir("DATA/TESTBBS.IND", 0755), 0);
  std::string out;
  EXPECT_EQ(import(smallPacket(3, "04-01-1997,10:00:00"), &out), ImportResult::CannotOpen);
  EXPECT_EQ(dataFile("TESTBBS.BBS"), area);
  EXPECT_EQ(dataFile("TESTBBS.INF"), info);
}

}  // namespace
}  // namespace kvl::test

namespace kvl::test {
namespace {

TEST_F(ImportTest, PacketNamingOneLongMessageOverAndOverStoresItOnce) {
  QwkPacket p;
  p.messages = {msg(0, "Pitk\x84", std::vector<std::string>(200, std::string(60, 'x')))};
  std::vector<QwkFile> files = p.files();
  std::string ndx;
  // The message takes about 12 500 bytes. Stored once for each of the 1000 records it would fill
  // over 12 million, so a small packet could swell the base a thousandfold.
  for (int i = 0; i < 1000; ++i) ndx += ndxRecord(p.recordNumbers()[0]);
  setFile(files, "000.NDX", ndx);
  const long datSize = static_cast<long>(findFile(files, "MESSAGES.DAT")->bytes.size());
  std::string out;
  EXPECT_EQ(import(files, &out), ImportResult::Ok);
  EXPECT_EQ(index().size(), 1u);
  // Converting the text can at most double it, when one 0xE3 byte becomes CR LF. That is why the
  // bound is twice the packet file, with a little over for the heading.
  EXPECT_LE(static_cast<long>(dataFile("TESTBBS.MSG").size()), 2 * datSize + 128);
}

}  // namespace
}  // namespace kvl::test

namespace kvl::test {
namespace {

// The storing rules byte by byte, to check the block-wise routine.
StoredText storedTextModel(const std::string& raw) {
  // The line ends: 0xE3 (with an LF or CR LF after it), CR LF, LF.
  std::vector<std::pair<std::size_t, std::size_t>> ends;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\xe3') {
      // Comparing at i + 1 is valid even when 0xE3 is the last byte: the position then equals the
      // size and the empty rest matches neither string. The length takes in a following LF or CR
      // LF, so "\xe3\r\n" is one end of 3 bytes, but in "\xe3\r" the CR stays text.
      std::size_t length = raw.compare(i + 1, 1, "\n") == 0 ? 2 : raw.compare(i + 1, 2, "\r\n") == 0 ? 3 : 1;
      ends.push_back({i, length});
      i += length - 1;
    } else if (raw[i] == '\n') {
      // The CR joins this line end unless an earlier end already covers it, which is why the last
      // end must stop before i. In "a\r\nb" the LF is at 2 and the end recorded is {1, 2}.
      if (i > 0 && raw[i - 1] == '\r' && (ends.empty() || ends.back().first + ends.back().second < i))
        ends.push_back({i - 1, 2});
      else
        ends.push_back({i, 1});
    }
  }
  StoredText t;
  // A control byte is replaced by one blank and not removed, so the text keeps its length between
  // line ends.
  auto put = [&t](char c) { t.bytes += (c == '\r' || c == '\n' || c == '\x1a') ? ' ' : c; };
  std::size_t at = 0;
  for (auto [end, length] : ends) {
    for (std::size_t i = at; i < end; ++i) put(raw[i]);
    t.bytes += "\r\n";
    ++t.lineCount;
    at = end + length;
  }
  std::string tail = raw.substr(at);
  // The length 2 is needed because the NUL would otherwise end the literal, leaving only the blank
  // in the set. An empty rest also takes this branch and gives the bare closing CR LF.
  if (tail.find_first_not_of(std::string(" \0", 2)) == std::string::npos) {
    t.bytes += tail + "\r\n";
  } else {
    while (!tail.empty() && (tail.back() == ' ' || tail.back() == '\0')) tail.pop_back();
    for (char c : tail) put(c);
    t.bytes += "\r\n\r\n";
    ++t.lineCount;
  }
  return t;
}

TEST(StoredTextTest, BlockWiseStoringAgreesWithTheByteRules) {
  std::vector<std::string> inputs;
  // Each special byte at every place of three 16-byte blocks, alone and in runs.
  for (char special : {'\xe3', '\r', '\n', '\x1a', ' ', '\0'}) {
    for (std::size_t at = 0; at < 48; ++at) {
      for (std::size_t run : {1u, 2u, 17u}) {
        std::string s(48, 'x');
        // Runs are cut at the end of the 48 bytes. A run of 17 is longer than a block, so it
        // crosses a 16-byte boundary wherever it has room.
        for (std::size_t k = at; k < std::min<std::size_t>(48, at + run); ++k) s[k] = special;
        inputs.push_back(s);
        // The same bytes are tried as an unfinished last line and as a finished line with a blank
        // rest, the two ways a text can close.
        inputs.push_back(s + "\xe3" + blanks(5));
      }
    }
  }
  // The list has no string terminator, so sizeof is the number of choices, 8, and the NUL is one
  // of them on purpose.
  const char alphabet[] = {'a', '\xe3', '\r', '\n', '\x1a', ' ', '\0', '\x84'};
  unsigned seed = 11;
  for (int n = 0; n < 20000; ++n) {
    seed = seed * 1103515245u + 12345u;
    std::string s(seed % 100, 'a');
    for (char& c : s) {
      seed = seed * 1103515245u + 12345u;
      // The high bits are used because the low bits of such a generator repeat after a few steps:
      // modulo 8 they would run through one short cycle. The fixed seed makes a failure
      // repeatable.
      c = alphabet[(seed >> 16) % sizeof alphabet];
    }
    inputs.push_back(s);
  }
  for (const std::string& raw : inputs) {
    StoredText expected = storedTextModel(raw);
    StoredText got = storeMessageText(raw);
    ASSERT_EQ(got.lineCount, expected.lineCount) << testing::PrintToString(raw);
    ASSERT_EQ(got.bytes, expected.bytes) << testing::PrintToString(raw);
  }
}

// A UTF-8 body stored and converted in one pass gives what storing it and
// then converting the stored bytes gives, once each character led by 0xE3
// (a character, not a line end, and one code page 437 lacks) stands as
// '?': line ends, blanked bytes and sequences (whole, cut, invalid, led by
// 0xE3) at every place of a block.
TEST(StoredTextTest, Utf8BodyStoresAsStoringThenConvertingWould) {
  // The pieces mix whole sequences of two, three and four bytes with a cut one, lone continuation
  // bytes and 0xE3 both alone and as the lead of a character.
  const std::string pieces[] = {"a",        "\xe3",         "\r",         "\n",           "\x1a",        " ",
                                std::string(1, '\0'), "\xc3\xa4", "\xc3\xb6",  "\xc2\xa0",     "\xe2\x80\x9c", "\xc3",
                                "\x80",     "\xe3\x81\x82", "\xcf\x80",   "\xf0\x9f\x98\x80", "\x84"};
  std::vector<std::string> inputs;
  for (const std::string& piece : pieces)
    for (std::size_t at = 0; at < 40; ++at) {
      // Here the piece follows two-byte characters, so the converted text is already shorter than
      // the body when it is reached. The next input puts plain letters in front, so that the piece
      // starts at exactly byte `at`.
      inputs.push_back(repeat("\xc3\xa4x", at / 2) + std::string(at % 2, 'y') + piece + repeat("b\xc3\xa4", 20));
      inputs.push_back(std::string(at, 'z') + piece + repeat("\xc3\xa4", 20) + "\xe3  ");
    }
  unsigned seed = 5;
  for (int n = 0; n < 20000; ++n) {
    seed = seed * 1103515245u + 12345u;
    std::string s;
    for (unsigned k = seed % 60; k > 0; --k) {
      seed = seed * 1103515245u + 12345u;
      s += pieces[(seed >> 16) % std::size(pieces)];
    }
    inputs.push_back(s);
  }
  // 0xE3 is followed by the lead byte 0xC3 and not by a continuation byte, so it is a line end.
  // This gives 40000 lines, beyond the 32767 where the count stops, in a body of 120000 bytes.
  inputs.push_back(repeat("\xc3\xa4\xe3", 40000));
  for (const std::string& raw : inputs) {
    std::string plain;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      // Plain storing would take this 0xE3 as a line end. The three-byte character is replaced by
      // '?' beforehand, and the two bytes skipped here are its continuation bytes.
      if (raw[i] == '\xe3' && isUtf8Lead(raw, i)) {
        plain += '?';
        i += 2;
      } else {
        plain += raw[i];
      }
    }
    // The count is passed by reference, so the caller's start value is part of the result.
    // Starting from 0 and from 2 shows a routine that sets the count where the other adds to it.
    for (int before : {0, 2}) {
      std::string stored(storedTextRoom(plain), '\0');
      int expectedLines = before;
      // The buffer has room for the largest result, and the returned pointer marks the end of what
      // was written. The difference of the two is the real length.
      stored.resize(static_cast<std::size_t>(storeText(stored.data(), plain, expectedLines) - stored.data()));
      std::string got(storedTextRoom(raw), '\0');
      int lines = before;
      got.resize(static_cast<std::size_t>(storeUtf8Text(got.data(), raw, lines) - got.data()));
      ASSERT_EQ(lines, expectedLines) << testing::PrintToString(raw);
      ASSERT_EQ(got, utf8TextToCp437(stored)) << testing::PrintToString(raw);
    }
  }
}

TEST(StoredTextTest, LineCountStopsAt32767) {
  StoredText t = storeMessageText(repeat("a\xe3", 40000));
  // The count stops at the largest signed 16-bit value and does not wrap to a negative number. A
  // line count beyond it would need a wider field in the index record.
  EXPECT_EQ(t.lineCount, 32767);
  EXPECT_EQ(t.bytes.substr(0, 6), "a\r\na\r\n");
}

}  // namespace
}  // namespace kvl::test

#include "tests/platform/rename_fault.h"

namespace kvl::test {
namespace {

// A rename failing for the index or the area file leaves the three files
// as they were; one failing for the info file alone keeps the new pair and
// reports the info file where it is written, before the sort's line.
TEST_F(ImportTest, RenameFailingForAFileOfTheBaseKeepsItConsistent) {
  struct Case {
    const char* failing;
    ImportResult result;
    std::string line;
  } cases[] = {
      {".IND", ImportResult::CannotOpen, "VIRHE! Tiedostoon DATA/TESTBBS.IND ei voi kirjoittaa, viestikanta jää ennalleen\r\n"_cp.str()},
      {".BBS", ImportResult::CannotOpen, "VIRHE! Tiedostoon DATA/TESTBBS.BBS ei voi kirjoittaa, viestikanta jää ennalleen\r\n"_cp.str()},
      {".INF", ImportResult::Ok, "VIRHE! DATA/TESTBBS.INF \r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing);
    // Each case needs the same old base of two messages. What the case before left would make the
    // first import find its packet already opened.
    for (const char* ext : {".INF", ".BBS", ".IND", ".MSG"}) removeFile(std::string("DATA/TESTBBS") + ext);
    ASSERT_EQ(import(smallPacket(2)), ImportResult::Ok);
    const std::string ind = dataFile("TESTBBS.IND"), bbs = dataFile("TESTBBS.BBS"), inf = dataFile("TESTBBS.INF");
    std::string out;
    {
      // The block limits the fault to this one import, and the object must outlive the import
      // call. The count of one failed rename proves that the intended file was hit.
      RenameFaultOn fault(std::string("DATA/TESTBBS") + c.failing);
      EXPECT_EQ(import(smallPacket(3, "04-01-1997,10:00:00"), &out), c.result);
      EXPECT_EQ(fault.failed(), 1);
    }
    EXPECT_NE(out.find(c.line), std::string::npos) << out;
    // This holds in all three cases: the info file is either not reached, put back, or the very
    // file whose rename failed.
    EXPECT_EQ(dataFile("TESTBBS.INF"), inf);
    if (c.result == ImportResult::Ok) {
      EXPECT_EQ(index().size(), 5u);
      EXPECT_NE(dataFile("TESTBBS.BBS"), bbs);
      // The three pieces are searched as one string, so the error must stand exactly between the
      // count of messages and the sorting line: 2 old and 3 new make 5.
      EXPECT_NE(out.find(" 5 viestiä, joista 3 uutta \r\n"_cp.str() + c.line + "Lajittelee viestejä ."_cp.str()),
                std::string::npos)
          << out;
      EXPECT_TRUE(out.ends_with(".\r\n")) << out;
    } else {
      // When the area file fails, the new index may already be in place, and it has to be the old
      // one again. An index and an area file from different imports would disagree on where the
      // runs begin.
      EXPECT_EQ(dataFile("TESTBBS.IND"), ind);
      EXPECT_EQ(dataFile("TESTBBS.BBS"), bbs);
    }
    // No journal may be left in any case, neither after a finished import nor after one that was
    // undone.
    EXPECT_FALSE(dataExists("TESTBBS.JRN"));
  }
}

}  // namespace
}  // namespace kvl::test
