// The reply packets kvlvast writes, read back from the real .REP files.
#include <ctime>
#include <map>

#include <gtest/gtest.h>

#include "packer_fixture.h"
#include "platform/cp437.h"
#include "platform/file_io.h"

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

  ReplyFile packetOf(const std::string& id) {
    ReplyFile f = parseReplyFile(readReplyPacket(inst.path("VASTAUS/" + id + ".REP"), id));
    for (const auto& reply : f.replies) {
      std::string when = reply.header.substr(8, 13);
      EXPECT_TRUE(when == stamps[0] || when == stamps[1]) << when;
    }
    return f;
  }

  TempInstall inst;
  std::vector<std::string> stamps;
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
  EXPECT_EQ(f.replies[0].blocks, text + std::string(97, '\0'));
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
  ReplyFile f = packetOf("KOE");
  EXPECT_EQ(f.block0, padded("KOE", 128));

  struct Expected {
    char status;
    std::string area, to, subject, reference;
    std::string areaWord, number;
    std::string text;
  };
  const std::vector<Expected> cases = {
      {'*', "5      ", "MäKELä"_cp.str(), "Uusi kysymys", "        ", std::string("\x05\x00", 2),
       std::string("\x01\x00", 2), "Hei\xe3Kiitos\xe3"},
      {' ', "300    ", "ALL", "Tasan 128", "77      ", std::string("\x2c\x01", 2), std::string("\x03\x00", 2),
       line79 + "\xe3" + line27 + "\xe3"},
      {' ', "0      ", "JOKU JOLLA ON HYVIN PITKä"_cp.str(), "Aihe joka on pidempi kuin", "9999999 ",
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
    body.resize(textBlocks * 128, '\0');
    EXPECT_EQ(f.replies[i].blocks, body);
  }
  // Text and tagline of exactly 128 bytes: a second block of zero bytes only.
  EXPECT_EQ(f.replies[1].header.substr(116, 6), "3     ");
  EXPECT_EQ(f.replies[1].blocks.substr(128), std::string(128, '\0'));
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
  body.resize(251 * 128, '\0');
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
