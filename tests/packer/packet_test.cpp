// The reply packets kvlvast writes, read back from the real .REP files.
#include <ctime>
#include <map>

#include <gtest/gtest.h>

#include "packer_fixture.h"
#include "platform/cp437.h"
#include "platform/file_io.h"
#include "platform/paths.h"

namespace kvl::test {
namespace {

using namespace kvl::literals;

const std::string Tagline = "\xe3\xe3 \xfe KUVELO 0.10b \xfe\xe3";

class PackerPacket : public ::testing::Test {
 protected:
  PackerPacket() : inst({"kvlvast", "PKZIP"}) { inst.writeIni(); }

  // Runs the packer and checks that every header carries the clock of the run.
  ProcessResult pack() {
    std::time_t before = std::time(nullptr);
    ProcessResult r = inst.run("kvlvast");
    std::time_t after = std::time(nullptr);
    stamps = {clockText(before), clockText(after)};
    EXPECT_EQ(r.status, 0) << r.out;
    return r;
  }

  // The packet as a host reads it; HEADERS.DAT only where a test says so.
  ReplyFile packetOf(const std::string& id, bool withHeadersDat = false) {
    RepPacket p = readRepPacket(inst.path("VASTAUS/" + id + ".REP"), id);
    EXPECT_TRUE(p.file.problems.empty()) << problemText(p.file);
    EXPECT_EQ(p.headersDat.has_value(), withHeadersDat);
    headersDat = p.headersDat.value_or("");
    ReplyFile f = std::move(p.file);
    for (const auto& reply : f.replies) {
      std::string when = reply.header.substr(8, 13);
      EXPECT_TRUE(when == stamps[0] || when == stamps[1]) << when;
    }
    return f;
  }

  TempInstall inst;
  std::vector<std::string> stamps;
  std::string headersDat;  // of the packet read last
};

TEST_F(PackerPacket, HeiKiitosReplyIsOneTextBlock) {
  writeStore(inst, "MYBBS", "My BBS", "Matti Meikäläinen"_cp.str(),
             {{0, 1, 5, "Sysop", "Kokous", "1234    ", "Hei\r\nKiitos\r\n"}});
  pack();
  ReplyFile f = packetOf("MYBBS");
  EXPECT_EQ(f.block0, padded("MYBBS", 128));
  ASSERT_EQ(f.replies.size(), 1u);
  const std::string& h = f.replies[0].header;
  std::string expected = " 5      " + h.substr(8, 13) + padded("SYSOP", 25) +
                         padded("Matti Meikäläinen"_cp.str(), 25) + padded("Kokous", 25) + std::string(12, ' ') +
                         "1234    " + "2     " + "\xe1" + std::string("\x05\x00\x01\x00 ", 5);
  EXPECT_EQ(h, expected);
  std::string text = "Hei\xe3Kiitos\xe3" + Tagline;
  ASSERT_EQ(text.size(), 31u);
  // Blanks fill the block: a host takes the padding for text.
  EXPECT_EQ(f.replies[0].blocks, text + std::string(97, ' '));
}

// One store holding the cases side by side, so their logical numbers and
// the gap of the missing text file show as well.
TEST_F(PackerPacket, EveryHeaderFieldAndTextOfAStore) {
  const std::string line79(79, 'a'), line27(27, 'b'), long200(200, 'c');
  // The full subject a reply carries at the top of its text, 79 characters.
  const std::string subjectLine = "Subject: Verkon jakelu " + std::string(56, 'x');
  writeStore(inst, "KOE", "Koe-BBS", "Maija",
             {
                 {0, 3, 5, "Mäkelä"_cp.str(), "Uusi kysymys", "        ", "Hei\r\nKiitos\r\n"},
                 {1, 1, 2, "Kadonnut", "Ei tekstiä"_cp.str(), "55      ", std::nullopt},
                 {2, 1, 300, "All", "Tasan 128", "77      ", line79 + "\r\n" + line27 + "\r\n"},
                 {7, 1, 0, "Joku Jolla On Hyvin Pitkä Nimi"_cp.str(), "Aihe joka on pidempi kuin kentt"_cp.str(),
                  "9999999 ", long200 + "\r\n" + "loppu"},
                 {8, 1, 32767, "Sysop", "Verkon jakelu", "        ", subjectLine + "\r\nHei\r\n"},
             });
  ProcessResult run = pack();
  // A dot for each reply written, none for the one without its text.
  EXPECT_NE(run.out.find("\r\n Koe-BBS  ....\r\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("....."), std::string::npos) << run.out;
  ReplyFile f = packetOf("KOE", true);
  EXPECT_EQ(f.block0, padded("KOE", 128));

  struct Expected {
    char status;
    std::string area, to, subject, reference;
    std::string areaWord, number;
    std::string text;
  };
  const std::string makela = "MäKELä"_cp.str(), joku = "JOKU JOLLA ON HYVIN PITKä"_cp.str();
  const std::vector<Expected> cases = {
      {'*', "5      ", makela, "Uusi kysymys", "        ", std::string("\x05\x00", 2),
       std::string("\x01\x00", 2), "Hei\xe3Kiitos\xe3"},
      {' ', "300    ", "ALL", "Tasan 128", "77      ", std::string("\x2c\x01", 2), std::string("\x03\x00", 2),
       line79 + "\xe3" + line27 + "\xe3"},
      {' ', "0      ", joku, "Aihe joka on pidempi kuin", "9999999 ",
       std::string("\x00\x00", 2), std::string("\x04\x00", 2),
       std::string(79, 'c') + "\xe3" + std::string(79, 'c') + "\xe3" + std::string(42, 'c') + "\xe3loppu\xe3"},
      {' ', "32767  ", "SYSOP", "Verkon jakelu", "        ", std::string("\xff\x7f", 2), std::string("\x05\x00", 2),
       subjectLine + "\xe3Hei\xe3"},
  };
  ASSERT_EQ(f.replies.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    const Expected& e = cases[i];
    const std::string& h = f.replies[i].header;
    EXPECT_EQ(h[0], e.status);
    EXPECT_EQ(h.substr(1, 7), e.area);
    EXPECT_EQ(h.substr(21, 25), padded(e.to, 25));
    EXPECT_EQ(h.substr(46, 25), padded("Maija", 25));
    EXPECT_EQ(h.substr(71, 25), padded(e.subject, 25));
    EXPECT_EQ(h.substr(96, 12), std::string(12, ' '));
    EXPECT_EQ(h.substr(108, 8), e.reference);
    EXPECT_EQ(h[122], '\xe1');
    EXPECT_EQ(h.substr(123, 2), e.areaWord);
    EXPECT_EQ(h.substr(125, 2), e.number);
    EXPECT_EQ(h[127], ' ');

    std::string body = e.text + Tagline;
    std::size_t textBlocks = body.size() / 128 + 1;
    EXPECT_EQ(h.substr(116, 6), padded(std::to_string(textBlocks + 1), 6));
    body.resize(textBlocks * 128, ' ');
    EXPECT_EQ(f.replies[i].blocks, body);
  }
  // Text and tagline of exactly 128 bytes: a second block of blanks only.
  EXPECT_EQ(f.replies[1].header.substr(116, 6), "3     ");
  EXPECT_EQ(f.replies[1].blocks.substr(128), std::string(128, ' '));
  // The 70-character subject of the last reply, whose header is at 0x480,
  // in HEADERS.DAT; the 30-character name of the record alone has no QWKE
  // line and so no section.
  EXPECT_EQ(f.replies[3].offset, 0x480);
  EXPECT_EQ(headersDat, "[480]\r\nUtf8 = false\r\n" + subjectLine + "\r\n\r\n");
  EXPECT_EQ(f.replies[3].subject(), subjectLine.substr(9));
  EXPECT_EQ(f.replies[2].to(), "JOKU JOLLA ON HYVIN PITKä"_cp.str());
}

// Values longer than the header's 25 characters go to HEADERS.DAT, from
// the QWKE lines at the top of each reply's text, as the host reads them.
TEST_F(PackerPacket, LongAddresseeAndSubjectGoToHeadersDat) {
  const std::string subject40 = "Kokouksen aika ja paikka ensi viikolla!!";
  const std::string to30 = "Pertti K Pitk\x84nimi-Suomalainen";
  const std::string to25 = "Tasan Kaksikymment\x84 viisi";
  ASSERT_EQ(subject40.size(), 40u);
  ASSERT_EQ(to30.size(), 30u);
  ASSERT_EQ(to25.size(), 25u);
  // 20 blocks in all, so that the second reply's header is at 0xa80.
  std::string lines30;
  for (int i = 0; i < 30; ++i) lines30 += std::string(75, 'r') + "\r\n";
  struct Case {
    std::string text;
    std::string fieldTo, fieldSubject;  // the record's, cut to 25
    std::string section;                // its HEADERS.DAT lines after [offset] ("" for none)
    std::string fullTo, fullSubject;    // what the host posts
  } cases[] = {
      {"Subject: " + subject40 + "\r\nHei\r\n" + lines30, "Sysop", subject40.substr(0, 25),
       "Utf8 = false\r\nSubject: " + subject40 + "\r\n\r\n", "SYSOP", subject40},
      {"To: " + to30 + "\r\nSubject: " + subject40 + "\r\n@MSGID: 1:2/3 a\r\nHei\r\n", to30.substr(0, 25),
       subject40.substr(0, 25), "Utf8 = false\r\nTo: " + to30 + "\r\nSubject: " + subject40 + "\r\n\r\n", to30,
       subject40},
      {"To: " + to25 + "\r\nSubject: Lyhyt\r\nMoi\r\n", to25, "Lyhyt", "", upperAscii(to25), "Lyhyt"},
      {"Hei\r\nTo: " + to30 + "\r\n", "Sysop", "Teksti", "", "SYSOP", "Teksti"},
      {"@MSGID: 1:2/3 b\r\nTo: " + to30 + "\r\nMoi\r\n", to30.substr(0, 25), "Moi", "Utf8 = false\r\nTo: " + to30 + "\r\n\r\n",
       to30, "Moi"},
  };
  std::vector<StoredReply> store;
  for (std::size_t i = 0; i < std::size(cases); ++i)
    store.push_back({static_cast<long>(i), 1, 5, cases[i].fieldTo, cases[i].fieldSubject, "        ", cases[i].text});
  writeStore(inst, "PITKA", "Pitk\x84 BBS", "Maija", store);
  pack();
  ReplyFile f = packetOf("PITKA", true);
  ASSERT_EQ(f.replies.size(), std::size(cases));
  EXPECT_EQ(f.replies[0].offset, 0x80);  // the first reply's header follows block 0
  std::string want;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const Case& c = cases[i];
    char name[32];
    std::snprintf(name, sizeof name, "[%lx]\r\n", f.replies[i].offset);
    if (!c.section.empty()) want += name + c.section;
    EXPECT_EQ(f.replies[i].headersDat.empty(), c.section.empty());
    EXPECT_EQ(f.replies[i].to(), c.fullTo);
    EXPECT_EQ(f.replies[i].subject(), c.fullSubject);
    // The header keeps its 25 characters; the text is sent as it was.
    EXPECT_EQ(f.replies[i].header.substr(71, 25), padded(c.fieldSubject, 25));
  }
  EXPECT_EQ(headersDat, want);
  // Offsets are written in lower-case hex.
  EXPECT_EQ(f.replies[1].offset, 0xa80);
  EXPECT_NE(want.find("\r\n[a80]\r\n"), std::string::npos) << want;
}

// A store without long values gives a packet of the .MSG alone.
TEST_F(PackerPacket, ShortValuesGiveNoHeadersDat) {
  writeStore(inst, "LYHYT", "Lyhyt", "Maija",
             {{0, 1, 5, "Sysop", "Aihe", "        ", "To: Sysop\r\nSubject: Aihe\r\nHei\r\n"}});
  pack();
  ReplyFile f = packetOf("LYHYT", false);
  ASSERT_EQ(f.replies.size(), 1u);
  EXPECT_EQ(f.replies[0].subject(), "Aihe");
}

TEST_F(PackerPacket, LongReplyIsCutAfterTheLineThatReaches32000) {
  // 555 lines of 70 characters and a last one of 38: 40 000 bytes.
  std::string file, kept;
  for (int i = 0; i < 556; ++i) {
    std::string line = padded("rivi " + std::to_string(i + 1), i == 555 ? 38 : 70);
    file += line + "\r\n";
    if (i < 451) kept += line + "\xe3";  // 450 lines give 31 950 bytes, the 451st passes 32 000
  }
  ASSERT_EQ(file.size(), 40000u);
  writeStore(inst, "ISO", "Iso", "Kirjoittaja", {{0, 1, 1, "All", "Pitkä"_cp.str(), "        ", file}});
  pack();
  ReplyFile f = packetOf("ISO");
  ASSERT_EQ(f.replies.size(), 1u);
  ASSERT_EQ(kept.size(), 32021u);
  std::string body = kept + Tagline;
  EXPECT_EQ(f.replies[0].header.substr(116, 6), "252   ");
  body.resize(251 * 128, ' ');
  EXPECT_EQ(f.replies[0].blocks, body);
}

TEST_F(PackerPacket, TwoBoardsGiveTwoPacketsInDirectoryOrder) {
  writeStore(inst, "BETA", "Beta-BBS", "Bertta", {{0, 1, 1, "Sysop", "Bee", "        ", "b\r\n"}});
  writeStore(inst, "ALFA", "Alfa-BBS", "Aapo", {{0, 1, 1, "Sysop", "Aa", "        ", "a\r\n"}});
  ProcessResult r = pack();
  std::size_t alfa = r.out.find("\r\n Alfa-BBS  .\r\n");
  std::size_t beta = r.out.find("\r\n Beta-BBS  .\r\n");
  ASSERT_NE(alfa, std::string::npos) << r.out;
  ASSERT_NE(beta, std::string::npos) << r.out;
  EXPECT_LT(alfa, beta);
  // Each packet was zipped from an emptied work directory: its .MSG alone.
  for (const auto& [id, user] : std::map<std::string, std::string>{{"ALFA", "Aapo"}, {"BETA", "Bertta"}}) {
    ReplyFile f = packetOf(id);
    EXPECT_EQ(f.block0, padded(id, 128));
    ASSERT_EQ(f.replies.size(), 1u);
    EXPECT_EQ(f.replies[0].header.substr(46, 25), padded(user, 25));
  }
  EXPECT_FALSE(fileExists(inst.path("TMP/KUVELO$")));
}

TEST_F(PackerPacket, SecondRunGivesTheSamePacketButForDateAndTime) {
  writeStore(inst, "MYBBS", "My BBS", "Matti",
             {{0, 1, 5, "Sysop", "Eka", "1234    ", "Hei\r\n"}, {1, 3, 6, "Pekka", "Toka", "        ", "Moi\r\n"}});
  const std::vector<std::string> store = {"DATA/MYBBS.INF", "REPLY/MYBBS.KND", "REPLY/MYBBS.0", "REPLY/MYBBS.1"};
  std::vector<std::string> before;
  for (const auto& p : store) before.push_back(readFile(inst.path(p)));

  auto withoutClock = [](std::string msg) {
    for (std::size_t pos = 128; pos + 128 <= msg.size();) {
      msg.replace(pos + 8, 13, 13, '#');
      pos += 128 * static_cast<std::size_t>(std::atol(msg.substr(pos + 116, 6).c_str()));
    }
    return msg;
  };
  pack();
  std::string first = readReplyPacket(inst.path("VASTAUS/MYBBS.REP"), "MYBBS");
  pack();
  std::string second = readReplyPacket(inst.path("VASTAUS/MYBBS.REP"), "MYBBS");
  ASSERT_EQ(first.size(), 5u * 128);
  EXPECT_EQ(withoutClock(first), withoutClock(second));
  for (std::size_t i = 0; i < store.size(); ++i) EXPECT_EQ(readFile(inst.path(store[i])), before[i]) << store[i];
}

}  // namespace
}  // namespace kvl::test
