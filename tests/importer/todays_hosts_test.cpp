// Packets exactly as today's hosts write them: LF line ends, UTF-8 with and
// without the flag, the Sender key, fields cut inside a character,
// HEADERS.DAT that belongs to another packet, index files by any number or
// none, packets of one minute, conferences past the table.
#include <gtest/gtest.h>

#include "common/body_lines.h"
#include "common/message_entry.h"
#include "import_harness.h"
#include "platform/cp437.h"
#include "platform/file_io.h"
#include "tests/support/qwk_packet.h"
#include "tests/support/temp_install.h"

// Its own namespace: the test program is built in unity batches, beside
// files with helpers of the same names.
namespace kvl::test::todays_hosts {
namespace {

using namespace kvl::literals;

std::vector<std::string> bodyOf(const std::string& msg, const MessageEntry& e) {
  std::vector<std::string> lines = storedLines(msg, e);
  lines.erase(lines.begin(), lines.begin() + std::min<std::ptrdiff_t>(2, static_cast<std::ptrdiff_t>(lines.size())));
  return lines;
}

std::string field(const char (&f)[26]) { return std::string(f, 25); }

QwkMessage message(std::vector<std::string> lines, const std::string& subject = "Testi") {
  QwkMessage m;
  m.subject = subject;
  m.lines = std::move(lines);
  return m;
}

QwkPacket packetOf(std::vector<QwkMessage> messages) {
  QwkPacket p;
  p.messages = std::move(messages);
  return p;
}

class TodaysHostsTest : public ImportTest {};

// The host ends UTF-8 lines with LF alone: each is a line, the QWKE line at
// the top gives its full value and the kludge line stays as it came.
TEST_F(TodaysHostsTest, LfOnlyUtf8MessageWithQwkeLinesAndKludges) {
  QwkMessage m = message({"To: Kaikki foorumin lukijat täällä", "@MSGID: 1:2/3 4e5f", "Hyvää päivää!", "",
                          "Toinen kappale."});
  m.lineEnd = "\n";
  m.utf8 = "true";
  ASSERT_EQ(import(packetOf({m})), ImportResult::Ok);
  auto e = index();
  ASSERT_EQ(e.size(), 1u);
  const std::vector<std::string> body = bodyOf(dataFile("TESTBBS.MSG"), e[0]);
  const std::vector<std::string> expected = {longHeaderLine(LongHeader::To, "Kaikki foorumin lukijat täällä"_cp.str()),
                                             "To: Kaikki foorumin lukijat täällä"_cp.str(),
                                             "@MSGID: 1:2/3 4e5f",
                                             "Hyvää päivää!"_cp.str(),
                                             "",
                                             "Toinen kappale."};
  EXPECT_EQ(body, expected);
  EXPECT_EQ(e[0].lineCount, 6);
}

// An 0xE3 that begins a character of a UTF-8 message is part of it; the
// other 0xE3 bytes still end lines.
TEST_F(TodaysHostsTest, JapaneseWithE3InsideCharacters) {
  QwkMessage m = message({"こんにちは。", "「テスト」です", "ok"});
  m.utf8 = "true";
  ASSERT_EQ(import(packetOf({m})), ImportResult::Ok);
  auto e = index();
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].lineCount, 3);
  // Code page 437 has none of them: each character is one '?'.
  const std::vector<std::string> expected = {"??????", "???????", "ok"};
  EXPECT_EQ(bodyOf(dataFile("TESTBBS.MSG"), e[0]), expected);
}

// UTF-8 without the flag is known by its bytes; code page 437 text and
// block art stay as they are, though some of their pairs decode as UTF-8.
TEST_F(TodaysHostsTest, UnflaggedUtf8BesideCodePage437Art) {
  struct Case {
    const char* name;
    std::string line;
    std::optional<std::string> utf8;  // the Utf8 line of its section
    std::string stored;
  } cases[] = {
      {"UTF-8 letters", "Hyvää päivää", std::nullopt, "Hyvää päivää"_cp.str()},
      {"UTF-8 box drawing and a euro", "┌─┐ 5 €", std::nullopt, "\xDA\xC4\xBF 5 ?"},
      {"UTF-8 emoji", "Kiitos 😀", std::nullopt, "Kiitos ?"},
      {"code page 437 block art", "\xDB\xB2\xDB\xB2\xB1\xB0", std::nullopt, "\xDB\xB2\xDB\xB2\xB1\xB0"},
      {"code page 437 letters", "Hyv\x84\x84 p\x84iv\x84\x84", std::nullopt, "Hyv\x84\x84 p\x84iv\x84\x84"},
      {"both at once", "\xC3\xA4 ja \x84", std::nullopt, "\xC3\xA4 ja \x84"},
      {"Cyrillic is no Latin board's", "Д", std::nullopt, "\xD0\x94"},
      {"Utf8 false forces code page 437", "Hyvää", "false", "Hyv\xC3\xA4\xC3\xA4"},
      {"a code page 437 sender keeps the whole message so", "Hyvää", std::nullopt, "Hyv\xC3\xA4\xC3\xA4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QwkMessage m = message({c.line, "Rivi"});
    // The header's fields are read with the text.
    m.from = std::string_view(c.name).starts_with("a code page 437 sender") ? "Meik\x84l\x84inen" : "Matti Virtanen";
    m.utf8 = c.utf8;
    ASSERT_EQ(import(packetOf({m})), ImportResult::Ok);
    auto e = index();
    ASSERT_EQ(e.size(), 1u);
    const std::vector<std::string> expected = {c.stored, "Rivi"};
    EXPECT_EQ(bodyOf(dataFile("TESTBBS.MSG"), e[0]), expected);
    for (const char* name : {"DATA/TESTBBS.INF", "DATA/TESTBBS.BBS", "DATA/TESTBBS.IND", "DATA/TESTBBS.MSG"})
      removeFile(name);
  }
}

// The most-run host names the sender's key Sender.
TEST_F(TodaysHostsTest, SenderKeyGivesTheLongSenderItsLine) {
  QwkMessage m = message({"Rivi"});
  m.fullFrom = "Maija Meikäläinen-Virtanen Helsingistä"_cp.str();
  m.senderKey = true;
  QwkPacket p = packetOf({m});
  ASSERT_NE(p.headersDat().find("Sender: "), std::string::npos);
  ASSERT_EQ(import(p), ImportResult::Ok);
  auto e = index();
  ASSERT_EQ(e.size(), 1u);
  const std::vector<std::string> body = bodyOf(dataFile("TESTBBS.MSG"), e[0]);
  ASSERT_EQ(body.size(), 2u);
  EXPECT_EQ(body[0], longHeaderLine(LongHeader::From, *m.fullFrom));
}

// The header's 25 bytes of a UTF-8 message may end inside a character: the
// record takes the full value, or drops the cut sequence, and is padded
// with blanks.
TEST_F(TodaysHostsTest, FieldsCutInsideACharacter) {
  QwkMessage m = message({"Rivi"});
  m.utf8 = "true";
  m.fullSubject = std::string(24, 'x') + "ä ja muuta";  // the header holds 24 x and 0xC3
  m.from = std::string(24, 'y') + "ö";                  // no full value: cut in the header
  m.to = "Pöytä";
  ASSERT_EQ(import(packetOf({m})), ImportResult::Ok);
  auto e = index();
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(field(e[0].subject), std::string(24, 'x') + "\x84");
  EXPECT_EQ(field(e[0].from), std::string(24, 'y') + " ");
  EXPECT_EQ(field(e[0].to), "P\x94yt\x84" + std::string(20, ' '));
  EXPECT_EQ(storedLines(dataFile("TESTBBS.MSG"), e[0])[1], "(0:Yleinen) " + std::string(24, 'x') + "\x84");
}

// A HEADERS.DAT from another packet, or shifted by one message, names
// other subjects and senders: no header line, no conversion, one line
// counting its sections.
TEST_F(TodaysHostsTest, ForeignAndShiftedHeadersDat) {
  auto longValue = [](int i) { return "Aihe numero " + std::to_string(i) + ", joka on pitkä ja vielä pidempi"; };
  QwkPacket own;
  for (int i = 0; i < 3; ++i) {
    QwkMessage m = message({"Д"});  // Cyrillic: converted only under the flag
    m.fullSubject = utf8ToCp437(longValue(i));
    m.utf8 = "true";
    own.messages.push_back(m);
  }
  // The packet's own HEADERS.DAT is used: the control case.
  ASSERT_EQ(import(own), ImportResult::Ok);
  for (const MessageEntry& e : index()) EXPECT_EQ(e.lineCount, 2);
  for (const char* name : {"DATA/TESTBBS.INF", "DATA/TESTBBS.BBS", "DATA/TESTBBS.IND", "DATA/TESTBBS.MSG"})
    removeFile(name);

  QwkPacket other = own;
  for (std::size_t i = 0; i < 3; ++i) other.messages[i].fullSubject = "Toisen paketin aihe, joka on pitkä " + std::to_string(i);
  QwkPacket foreign = own;
  for (QwkMessage& m : foreign.messages) m.subject = "Oma aihe";
  for (QwkMessage& m : foreign.messages) m.fullSubject.reset(), m.utf8.reset();
  foreign.headersFile = other.headersDat();
  QwkPacket shifted = own;
  shifted.headersShift = 1;
  for (const QwkPacket* p : {&foreign, &shifted}) {
    SCOPED_TRACE(p == &foreign ? "foreign" : "shifted");
    std::string out;
    ASSERT_EQ(import(*p, &out), ImportResult::Ok);
    auto e = index();
    ASSERT_EQ(e.size(), 3u);
    for (const MessageEntry& entry : e) {
      const std::vector<std::string> body = bodyOf(dataFile("TESTBBS.MSG"), entry);
      EXPECT_EQ(body, std::vector<std::string>{"\xD0\x94"});
    }
    EXPECT_NE(out.find(" HEADERS.DAT: 3 osiota ei kuulu tämän paketin viesteille, niitä ei käytetty"_cp.str()),
              std::string::npos)
        << out;
    for (const char* name : {"DATA/TESTBBS.INF", "DATA/TESTBBS.BBS", "DATA/TESTBBS.IND", "DATA/TESTBBS.MSG"})
      removeFile(name);
  }
}

// An index file named by any number in any case names that conference. The
// first message's block count runs over the second's header, so only the
// index finds the second.
TEST_F(TodaysHostsTest, IndexFilesByAnyNumber) {
  struct Case {
    std::string name;
    int conference;
  } cases[] = {{"5.NDX", 5}, {"12.NDX", 12}, {"1001.NDX", 1001}, {"00005.NDX", 5}, {"5.ndx", 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QwkPacket p;
    p.conferences = {{c.conference, "Alue"}};
    QwkMessage first = message({"Eka"}, "Eka");
    first.conference = c.conference;
    first.blockCountField = 4;  // the true count is 2
    QwkMessage second = message({"Toka"}, "Toka");
    second.conference = c.conference;
    p.messages = {first, second};
    std::vector<QwkFile> files = p.files();
    const QwkFile* ndx = findFile(files, c.conference > 999 ? "1001.NDX" : c.conference == 5 ? "005.NDX" : "012.NDX");
    ASSERT_NE(ndx, nullptr);
    const std::string bytes = ndx->bytes;
    setFile(files, ndx->name, std::nullopt);
    setFile(files, c.name, bytes);
    std::string out;
    ASSERT_EQ(import(files, &out), ImportResult::Ok) << out;
    auto e = index();
    ASSERT_EQ(e.size(), 2u) << out;
    EXPECT_EQ(e[1].area, c.conference);
    EXPECT_EQ(fieldText(e[1].subject).substr(0, 4), "Toka");
    for (const char* name : {"DATA/TESTBBS.INF", "DATA/TESTBBS.BBS", "DATA/TESTBBS.IND", "DATA/TESTBBS.MSG"})
      removeFile(name);
  }
}

// Without index files every message is read from MESSAGES.DAT, into its
// header's conference; without PERSONAL.NDX the addressee tells who the
// mail is for.
TEST_F(TodaysHostsTest, NoIndexFilesAtAll) {
  QwkPacket p;
  p.conferences = {{0, "Yleinen"}, {7, "Seitsemän"_cp.str()}};
  p.indexNames = QwkPacket::IndexNames::None;
  QwkMessage a = message({"A"}, "A");
  QwkMessage b = message({"B"}, "B");
  b.conference = 7;
  b.to = "Kalle Koekanin";  // the user name of CONTROL.DAT, in another case
  QwkMessage c = message({"C"}, "C");
  p.messages = {a, b, c};
  std::vector<QwkFile> files = p.files();
  for (const QwkFile& f : files) ASSERT_FALSE(f.name.ends_with(".NDX")) << f.name;
  ASSERT_EQ(import(files), ImportResult::Ok);
  auto e = index();
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0].area, 0);
  EXPECT_EQ(e[1].area, 0);
  EXPECT_EQ(e[2].area, 7);
  EXPECT_EQ(e[2].flags, MessageFlag::Present | MessageFlag::FirstInArea | MessageFlag::Personal);
  EXPECT_EQ(e[0].flags & MessageFlag::Personal, 0);
  EXPECT_EQ(dataFile("TESTBBS.BBS"), "2\r\n\r\n\r\n0 2 2 0 0 0 Yleinen\r\n7 1 1 1 0 2 Seitsem\x84n\r\n3\r\n");
  // A message no index names, in a packet that has indexes, is stored too.
  QwkPacket next = smallPacket(3, "03-18-1997,08:00:00");
  next.conferences = p.conferences;
  next.messages[1].indexed = false;
  ASSERT_EQ(import(next), ImportResult::Ok);
  EXPECT_EQ(index().size(), 6u);
}

// An index record that points into a text block names no message: it is
// reported, and its blocks are not taken for a message of the conference
// their bytes happen to give (blanks read as conference 8224).
TEST_F(TodaysHostsTest, IndexRecordIntoATextBlockNamesNoMessage) {
  QwkPacket p;
  p.conferences = {{0, "Yleinen"}, {8224, "Tyhjat"}};
  p.messages = {message({"Rivi"})};
  std::vector<QwkFile> files = p.files();
  setFile(files, "000.NDX", findFile(files, "000.NDX")->bytes + ndxRecord(p.recordNumbers()[0] + 1));
  std::string out;
  ASSERT_EQ(import(files, &out), ImportResult::Ok);
  EXPECT_NE(out.find(" @Virhe@ "), std::string::npos) << out;
  EXPECT_EQ(index().size(), 1u);
  EXPECT_EQ(dataFile("TESTBBS.BBS"), "2\r\n\r\n\r\n0 1 1 0 0 0 Yleinen\r\n8224 0 0 0 0 1 Tyhjat\r\n1\r\n");
}

// The host writes the time without seconds: a second packet of the same
// minute with other messages is imported; the same packet again is not.
TEST_F(TodaysHostsTest, TwoPacketsOfOneMinute) {
  QwkPacket first = smallPacket(2, "12-25-2026,21:05");
  QwkPacket second = smallPacket(3, "12-25-2026,21:05");
  for (QwkMessage& m : second.messages) m.subject = "Uusi " + m.subject;
  ASSERT_EQ(import(first), ImportResult::Ok);
  ASSERT_TRUE(dataExists("TESTBBS.PKT"));
  std::string out;
  ASSERT_EQ(import(second, &out), ImportResult::Ok);
  EXPECT_EQ(out.find("Paketti on jo avattu aiemmin"), std::string::npos) << out;
  EXPECT_EQ(index().size(), 5u);
  ASSERT_EQ(import(second, &out), ImportResult::Ok);
  EXPECT_NE(out.find("Paketti on jo avattu aiemmin\r\n\r\n"), std::string::npos) << out;
  EXPECT_EQ(index().size(), 5u);
  // A base without the file, or with one left from an import before, goes
  // by the time alone.
  const std::string stamp = dataFile("TESTBBS.PKT");
  for (const std::string& bytes : {std::string(), "12-25-2026,21:04\r\n" + stamp.substr(stamp.find("\r\n") + 2)}) {
    if (bytes.empty())
      removeFile("DATA/TESTBBS.PKT");
    else
      writeFile("DATA/TESTBBS.PKT", bytes);
    ASSERT_EQ(import(first, &out), ImportResult::Ok);
    EXPECT_NE(out.find("Paketti on jo avattu aiemmin\r\n\r\n"), std::string::npos) << out;
    EXPECT_EQ(index().size(), 5u);
  }
}

}  // namespace
}  // namespace kvl::test::todays_hosts
