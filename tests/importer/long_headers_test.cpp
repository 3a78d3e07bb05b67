// Packets of today's boards: HEADERS.DAT and QWKE lines give full headers,
// written as lines at the top of the stored body; UTF-8 messages converted;
// kludge lines and long lines stored as they came.
#include <gtest/gtest.h>

#include <cstdio>

#include "common/body_lines.h"
#include "common/message_entry.h"
#include "importer/headers_dat.h"
#include "import_harness.h"
#include "platform/cp437.h"
#include "platform/file_io.h"
#include "tests/support/temp_install.h"

namespace kvl::test {
namespace {

using namespace kvl::literals;

const std::string E3 = "\xE3";

QwkMessage message(std::vector<std::string> lines) {
  QwkMessage m;
  m.lines = std::move(lines);
  return m;
}

QwkPacket packetOf(std::vector<QwkMessage> messages) {
  QwkPacket p;
  p.messages = std::move(messages);
  return p;
}

// Trailing spaces are padding in the fixed-width field. For a blank field find_last_not_of gives
// npos, npos + 1 is 0, and the result is empty.
std::string field(const char (&f)[26]) {
  std::string s(fieldText(f));
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

TEST(HeadersFileTest, SectionsKeysAndDamage) {
  TempInstall install;
  // Section names are hex offsets, so [80] is looked up at 0x80 and [1A80] at 0x1a80. In the
  // repeated section the later To replaces "a" with "b", while the Subject set earlier stays. A 10
  // 000-byte line is dropped, and the line after it is still read.
  struct Case {
    const char* name;
    std::string bytes;
    long long offset;
    std::optional<std::string> subject, from, to;
    bool utf8;
  } cases[] = {
      {"both forms", "[80]\r\nSubject: Pitkä aihe\r\nFrom = Lähettäjä  \r\nUtf8: true\r\n", 0x80, "Pitkä aihe",
       "Lähettäjä", std::nullopt, true},
      {"hex offset, any case", "[1A80]\nsubject:x\nTO:   y\nUTF8 = TRUE\n", 0x1a80, "x", std::nullopt, "y", true},
      {"unknown keys and lines", "[80]\r\nColor: blue\r\njust text\r\nTo: z\r\n", 0x80, std::nullopt, std::nullopt,
       "z", false},
      {"Utf8 neither true nor false", "[80]\r\nUtf8: yes\r\nSubject: s\r\n", 0x80, "s", std::nullopt, std::nullopt,
       false},
      {"non-hex section", "[80]\r\nTo: a\r\n[8g]\r\nTo: b\r\n", 0x80, std::nullopt, std::nullopt, "a", false},
      {"repeated section", "[80]\r\nTo: a\r\nSubject: s\r\n[100]\r\nTo: c\r\n[80]\r\nTo: b\r\n", 0x80, "s",
       std::nullopt, "b", false},
      {"10 000-byte line", "[80]\r\nSubject: " + std::string(10000, 'x') + "\r\nTo: t\r\n", 0x80, std::nullopt,
       std::nullopt, "t", false},
      {"no line ends", "[80]Subject: s To: t", 0x80, std::nullopt, std::nullopt, std::nullopt, false},
      {"last line without an end", "[80]\r\nTo: t", 0x80, std::nullopt, std::nullopt, "t", false},
  };
  for (const Case& c : cases) {
    writeFile(install.path("HEADERS.DAT"), c.bytes);
    HeadersFile f;
    // 0x2000 stands for the size of MESSAGES.DAT, against which the section offsets are checked.
    ASSERT_TRUE(f.read(install.path("HEADERS.DAT"), 0x2000)) << c.name;
    const std::optional<LongHeaders> h = f.find(c.offset);
    // For a case that expects nothing, a missing entry and an entry without headers are equally
    // good.
    if (!c.subject && !c.from && !c.to && !c.utf8) {
      EXPECT_TRUE(!h || (!h->subject && !h->from && !h->to)) << c.name;
      continue;
    }
    ASSERT_TRUE(h) << c.name;
    EXPECT_EQ(h->subject, c.subject) << c.name;
    EXPECT_EQ(h->from, c.from) << c.name;
    EXPECT_EQ(h->to, c.to) << c.name;
    EXPECT_EQ(h->utf8, c.utf8) << c.name;
  }
  // Sections that name no header block of MESSAGES.DAT are not kept.
  writeFile(install.path("HEADERS.DAT"), "[2000]\r\nTo: a\r\n[81]\r\nTo: b\r\n[1f80]\r\nTo: c\r\n");
  HeadersFile f;
  ASSERT_TRUE(f.read(install.path("HEADERS.DAT"), 0x2000));
  // 0x2000 is just past the end, and 0x81 below is not a multiple of 128. 0x1f80 is 0x2000 - 0x80,
  // the last header block that fits, so it is kept.
  EXPECT_FALSE(f.find(0x2000));
  EXPECT_FALSE(f.find(0x81));
  ASSERT_TRUE(f.find(0x1f80));
  EXPECT_FALSE(f.read("", 0x2000));
}

// Any order of the sections finds the same values: ascending as boards
// write them, descending, and shuffled with a section repeated.
TEST(HeadersFileTest, SectionsInAnyOrder) {
  TempInstall install;
  constexpr int Sections = 300;
  auto section = [](int i) {
    char name[32];
    // i = 0 gives [80] and i = 299 gives [9600], since 300 * 128 is 38400. Offset 0 gets no
    // section, and find(0) below must return nothing.
    std::snprintf(name, sizeof name, "[%x]\r\n", (i + 1) * 128);
    return std::string(name) + "Subject: aihe " + std::to_string(i) + "\r\nTo: " + std::to_string(i) + "\r\n";
  };
  std::vector<int> ascending(Sections), descending(Sections), shuffled(Sections);
  for (int i = 0; i < Sections; ++i) {
    ascending[i] = i;
    descending[i] = Sections - 1 - i;
    // Gives 0, 7, 14 up to 294, then 1, 8 and so on: every number from 0 to 299 once, with the
    // offsets jumping back now and then.
    shuffled[i] = (i * 7) % Sections;  // 7 and 300 share no factor
  }
  for (const auto* order : {&ascending, &descending, &shuffled}) {
    std::string bytes;
    for (int i : *order) bytes += section(i);
    // A repeat of a section adds to the first one, wherever it stands.
    bytes += "[80]\r\nFrom: toinen\r\n";
    writeFile(install.path("HEADERS.DAT"), bytes);
    HeadersFile f;
    // The limit is 301 * 128 = 38528, so the section at 38400 is the last that fits and the lookup
    // at 38528 is past the end.
    ASSERT_TRUE(f.read(install.path("HEADERS.DAT"), (Sections + 1) * 128));
    for (int i = 0; i < Sections; ++i) {
      const std::optional<LongHeaders> h = f.find((i + 1) * 128);
      ASSERT_TRUE(h) << i;
      // This holds for section 0 too, whose repeat at the end adds a From line and must leave
      // Subject and To alone.
      EXPECT_EQ(h->subject, "aihe " + std::to_string(i));
      EXPECT_EQ(h->to, std::to_string(i));
    }
    EXPECT_EQ(f.find(0x80)->from, "toinen");
    EXPECT_FALSE(f.find(0));
    EXPECT_FALSE(f.find((Sections + 1) * 128));
  }
}

// The fixed header fields hold 25 characters. The subject and the sender are longer and get a line
// each at the top of the stored body; the recipient fits and gets none.
TEST_F(ImportTest, LongHeadersFromHeadersDatGoAtTheTopOfTheBody) {
  QwkMessage m = message({"Ensimmäinen rivi"_cp.str(), "Toinen"});
  m.fullSubject = "Hyvin pitkä aihe, joka ei mahdu 25 merkkiin"_cp.str();
  m.fullFrom = "Maija Meikäläinen-Virtanen"_cp.str();  // 26
  m.fullTo = "Kaikki lukijat";                          // fits: no line
  QwkMessage plain = message({"Rivi"});
  QwkPacket p = packetOf({m, plain});
  ASSERT_EQ(import(p), ImportResult::Ok);
  auto e = index();
  ASSERT_EQ(e.size(), 2u);
  const std::string msg = dataFile("TESTBBS.MSG");
  // Sorted by subject: "Hyvin..." before "Testi".
  EXPECT_EQ(field(e[0].subject), "Hyvin pitkä aihe, joka ei"_cp.str());
  // 26 characters cut to 25: the field loses the last n, and the long-header line checked below
  // keeps it.
  EXPECT_EQ(field(e[0].from), "Maija Meikäläinen-Virtane"_cp.str());
  // Two long-header lines plus the two lines of the message.
  EXPECT_EQ(e[0].lineCount, 4);
  std::vector<std::string> lines = storedLines(msg, e[0]);
  // The block's own two header lines come first, so 2 + 4 = 6 and the body starts at index 2.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[1], "(0:Yleinen) Hyvin pitkä aihe, joka ei"_cp.str());
  EXPECT_EQ(lines[2], longHeaderLine(LongHeader::Subject, *m.fullSubject));
  EXPECT_EQ(lines[3], longHeaderLine(LongHeader::From, *m.fullFrom));
  EXPECT_EQ(lines[4], "Ensimmäinen rivi"_cp.str());
  EXPECT_EQ(lines[5], "Toinen");
  // The second message has no full headers, so its count is just its one line.
  EXPECT_EQ(e[1].lineCount, 1);
  EXPECT_EQ(storedLines(msg, e[1])[2], "Rivi");
}

TEST_F(ImportTest, QwkeLinesAtTheTopGiveLongHeadersAndAreStoredAsTheyCame) {
  const std::string subject = "Aihe joka on pidempi kuin kaksikymmentäviisi"_cp.str();
  const std::string to = "Vastaanottaja Pitkänimi-Esimerkki"_cp.str();
  // QWKE lines stay in the body below the long-header lines made from them, so two of them and
  // "Rivi" give five lines. When HEADERS.DAT has a subject, the long line is made from that one,
  // and the QWKE line is still stored. The last case has lines of exactly 1000 characters: 9 + 991
  // and 6 + 994.
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::optional<std::string> fileSubject;  // HEADERS.DAT's, which wins
    std::vector<std::string> expectTop;      // the stored body's first lines
  } cases[] = {
      {"QWKE only", {"Subject: " + subject, "To: " + to, "Rivi"}, std::nullopt,
       {longHeaderLine(LongHeader::Subject, subject), longHeaderLine(LongHeader::To, to), "Subject: " + subject,
        "To: " + to, "Rivi"}},
      {"HEADERS.DAT wins", {"Subject: " + subject, "Rivi"}, "Tiedoston oma aihe, yli 25 merkkiä"_cp.str(),
       {longHeaderLine(LongHeader::Subject, "Tiedoston oma aihe, yli 25 merkkiä"_cp.str()), "Subject: " + subject,
        "Rivi"}},
      // Only at the very top: after another line it is body text.
      {"not at the top", {"Rivi", "Subject: " + subject}, std::nullopt, {"Rivi", "Subject: " + subject}},
      {"1000-character lines",
       {"Subject: " + std::string(991, 's'), "From: " + std::string(994, 'f'), "Rivi"},
       std::nullopt,
       {longHeaderLine(LongHeader::Subject, std::string(991, 's')),
        longHeaderLine(LongHeader::From, std::string(994, 'f')), "Subject: " + std::string(991, 's'),
        "From: " + std::string(994, 'f'), "Rivi"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QwkMessage m = message(c.lines);
    m.fullSubject = c.fileSubject;
    ASSERT_EQ(import(packetOf({m})), ImportResult::Ok);
    auto e = index();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].lineCount, static_cast<int>(c.expectTop.size()));
    std::vector<std::string> lines = storedLines(dataFile("TESTBBS.MSG"), e[0]);
    ASSERT_EQ(lines.size(), c.expectTop.size() + 2);
    // Index i + 2 steps over the two header lines of the stored block.
    for (std::size_t i = 0; i < c.expectTop.size(); ++i) EXPECT_EQ(lines[i + 2], c.expectTop[i]) << i;
    // The cases share one base name, so its files go before the next round; otherwise index()
    // could hold more than the one message expected.
    for (const char* name : {"DATA/TESTBBS.INF", "DATA/TESTBBS.BBS", "DATA/TESTBBS.IND", "DATA/TESTBBS.MSG"})
      removeFile(name);
  }
}

TEST_F(ImportTest, Utf8MessagesAreStoredInCodePage437) {
  QwkMessage m = message({"Hyv\xC3\xA4\xC3\xA4 p\xC3\xA4iv\xC3\xA4\xC3\xA4 \xE2\x80\x93 \xE2\x80\x9Clainaus\xE2\x80\x9D\xE2\x80\xA6",
                          "\xCF\x80 on pii, \xE2\x82\xAC ei ole, \xFF j\xC3\xA4\xC3\xA4", "Loppu"});
  m.from = "\xC3\x84iti";
  m.utf8 = "true";
  m.fullSubject = "Pitk\xC3\xA4 aihe, jossa on yli 25 merkki\xC3\xA4";
  // Both messages have the same body bytes, so the difference in what is stored comes from the
  // mark and not from a guess at the text.
  QwkMessage same = m;  // the same bytes, not marked UTF-8
  // "kyllä" is neither true nor false and counts as no mark.
  same.utf8 = "kyll\xC3\xA4";
  same.fullSubject.reset();
  ASSERT_EQ(import(packetOf({m, same})), ImportResult::Ok);
  auto e = index();
  ASSERT_EQ(e.size(), 2u);
  // The order in the index is not relied on. The converted message is known by its 4 lines, three
  // of its own and the long subject; the other has 3.
  const MessageEntry& u = e[0].lineCount == 4 ? e[0] : e[1];
  const MessageEntry& raw = e[0].lineCount == 4 ? e[1] : e[0];
  // Five UTF-8 bytes become four: Ä takes two bytes in UTF-8 and one in code page 437.
  EXPECT_EQ(field(u.from), "Äiti"_cp.str());
  std::vector<std::string> lines = storedLines(dataFile("TESTBBS.MSG"), u);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[2], longHeaderLine(LongHeader::Subject, "Pitkä aihe, jossa on yli 25 merkkiä"_cp.str()));
  // Some characters that code page 437 lacks get a plain equivalent: the dash becomes '-', the
  // curly quotes '"' and the ellipsis three dots. The euro sign in the next line has none and
  // becomes '?'.
  EXPECT_EQ(lines[3], "Hyvää päivää - \"lainaus\"..."_cp.str());
  // π is CP437 0xE3, a character here and not a line end; a stray byte stays.
  EXPECT_EQ(lines[4], std::string("\xE3 on pii, ? ei ole, \xFF j") + "ää"_cp.str());
  EXPECT_EQ(lines[5], "Loppu");
  EXPECT_EQ(raw.lineCount, 3);
  // Unmarked, the same name keeps both bytes of its Ä.
  EXPECT_EQ(field(raw.from), "\xC3\x84iti");
  EXPECT_EQ(storedLines(dataFile("TESTBBS.MSG"), raw)[2].substr(0, 5), "Hyv\xC3\xA4");
}

TEST_F(ImportTest, KludgeLinesAndLongLinesAreStoredWhole) {
  const std::vector<std::string> kludges = {"@MSGID: 1:2/3 4567abcd", "@REPLY: 1:2/3 89", "@TZ: 0200",
                                            "\x01PID: Testi 1.0"};
  // line200 is 150 + 1 + 49 characters; its space is where an import that wrapped lines would
  // break it.
  const std::string line300(300, 'p'), line200 = std::string(150, 'a') + " " + std::string(49, 'b');
  const std::string line32000(32000, 'q');
  struct Case {
    const char* name;
    std::vector<std::string> lines;
  } cases[] = {
      {"kludge lines only", kludges},
      {"kludges then text", {kludges[0], kludges[1], "Teksti", line200, line300}},
      {"one 32 000-byte line", {line32000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(import(packetOf({message(c.lines)})), ImportResult::Ok);
    auto e = index();
    ASSERT_EQ(e.size(), 1u);
    // Equal to the number of lines sent: none is dropped as a kludge and none is split for its
    // length.
    EXPECT_EQ(e[0].lineCount, static_cast<int>(c.lines.size()));
    std::vector<std::string> lines = storedLines(dataFile("TESTBBS.MSG"), e[0]);
    ASSERT_EQ(lines.size(), c.lines.size() + 2);
    for (std::size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(lines[i + 2], c.lines[i]) << i;
    for (const char* name : {"DATA/TESTBBS.INF", "DATA/TESTBBS.BBS", "DATA/TESTBBS.IND", "DATA/TESTBBS.MSG"})
      removeFile(name);
  }
}

TEST_F(ImportTest, DamagedHeadersDatLeavesEveryMessageStored) {
  const std::string longSubject = "Aihe jonka pituus ylittää 25 merkkiä"_cp.str();
  QwkPacket p = packetOf({message({"Yksi"}), message({"Kaksi"}), message({"Kolme"})});
  // The header's subject is the full one cut, so each section is its message's own.
  for (QwkMessage& m : p.messages) m.subject = longSubject;
  // Record numbers count 128-byte records from 1, so a message whose header is record 2 starts at
  // (2 - 1) * 128 = 128, and offset() returns "80".
  const std::vector<long> n = p.recordNumbers();
  auto offset = [&](int i) {
    char s[16];
    std::snprintf(s, sizeof s, "%lx", (n[static_cast<std::size_t>(i)] - 1) * 128);
    return std::string(s);
  };
  // longLines is the sum over the three messages. A section past the end is ignored beside a good
  // one, and a section given twice still makes one line, so both cases give 1. The binary case
  // passes its length, 9, because the text begins with a zero byte and would otherwise be taken as
  // empty.
  struct Case {
    const char* name;
    std::string bytes;
    int longLines;  // long-header lines expected in all
  } cases[] = {
      {"sections past the end", "[ffff80]\r\nSubject: " + longSubject + "\r\n[" + offset(1) + "]\r\nSubject: " +
                                    longSubject + "\r\n", 1},
      {"repeated sections", "[" + offset(0) + "]\r\nSubject: " + longSubject + "\r\n[" + offset(0) +
                                "]\r\nSubject: " + longSubject + "\r\n", 1},
      {"10 000-byte lines", std::string(10000, 'x') + "\r\n[" + offset(2) + "]\r\nSubject: " + std::string(10000, 'y') +
                                "\r\nSubject: " + longSubject + "\r\n", 1},
      {"no line ends", std::string(50000, '['), 0},
      {"non-hex section", "[" + offset(0) + "x]\r\nSubject: " + longSubject + "\r\n", 0},
      {"Utf8 other than true or false", "[" + offset(0) + "]\r\nUtf8: 1\r\nSubject: " + longSubject + "\r\n", 1},
      {"binary", std::string("\0\xff\x1a\r\n[80]\0", 9), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    p.headersFile = c.bytes;
    ASSERT_EQ(import(p), ImportResult::Ok);
    auto e = index();
    ASSERT_EQ(e.size(), 3u);
    int longLines = 0;
    // The messages have one body line each, so what lineCount holds beyond 1 is long-header lines.
    for (const auto& entry : e) longLines += entry.lineCount - 1;
    EXPECT_EQ(longLines, c.longLines);
    // The 10 000-byte subject is made of y's; a stored line with "Aihe: y" would mean that it was
    // taken, at least in part.
    EXPECT_EQ(dataFile("TESTBBS.MSG").find("Aihe: "_cp.str() + "y"), std::string::npos);
    // The next case imports the same packet again, and with the base still there it would be taken
    // as one seen before.
    for (const char* name : {"DATA/TESTBBS.INF", "DATA/TESTBBS.BBS", "DATA/TESTBBS.IND", "DATA/TESTBBS.MSG"})
      removeFile(name);
  }
}

}  // namespace
}  // namespace kvl::test
