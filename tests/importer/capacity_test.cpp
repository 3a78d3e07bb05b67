// The bound of a million messages at its edges, on a board of 999 990
// records written by the board builder, and the text file's 2 GiB.
#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>

#include "common/message_entry.h"
#include "import_harness.h"
#include "platform/cp437.h"
#include "platform/file_io.h"
#include "tests/support/large_board.h"

namespace kvl::test {
namespace {

using namespace kvl::literals;

constexpr long StoredRecords = 999990;

class CapacityTest : public ImportTest {
 protected:
  void SetUp() override {
    ImportTest::SetUp();
    LargeBoard b;
    b.id = "TESTBBS";
    b.messages = StoredRecords;
    b.areas = 10;
    b.ownBlocks = false;
    b.packetTime = "01-01-1997,00:00:00";
    ASSERT_TRUE(writeLargeBoard("", b));
    ASSERT_TRUE(readWholeFile("DATA/TESTBBS.IND", storedIndex));
  }

  // `count` messages for area 10 (the last), subjects that sort among the
  // stored ones ("Aihe 0050000x") and after them ("Uusi").
  static QwkPacket packet(int count, int lines = 1) {
    QwkPacket p;
    p.packetTime = "03-17-1997,21:05:00";
    p.conferences.clear();
    for (int a = 1; a <= 10; ++a) p.conferences.emplace_back(a, "Alue " + std::to_string(a));
    for (int i = 0; i < count; ++i) {
      QwkMessage m;
      m.conference = 10;
      m.subject = i % 2 ? "Uusi " + std::to_string(i) : "Aihe 0050000x" + std::to_string(i);
      m.lines.assign(static_cast<std::size_t>(lines), std::string(75, 'r'));
      p.messages.push_back(m);
    }
    return p;
  }

  std::string file(const std::string& name) const {
    std::string bytes;
    readWholeFile("DATA/TESTBBS" + name, bytes);
    return bytes;
  }

  std::string storedIndex;
};

TEST_F(CapacityTest, TenMoreFillTheBoardAndAreMergedIntoTheirRun) {
  std::string out;
  ASSERT_EQ(import(packet(10), &out), ImportResult::Ok) << out;
  const std::string index = file(".IND");
  ASSERT_EQ(index.size(), static_cast<std::size_t>(MaxMessages) * IndexRecordSize);
  // Areas 1 to 9 are carried over byte for byte; area 10's run starts
  // where it did.
  const std::size_t area10 = static_cast<std::size_t>((StoredRecords * 9 + 9) / 10);
  EXPECT_TRUE(std::memcmp(index.data(), storedIndex.data(), area10 * IndexRecordSize) == 0);
  const std::vector<MessageEntry> entries = decodeIndex(std::string_view(index).substr(area10 * IndexRecordSize));
  ASSERT_EQ(entries.size(), static_cast<std::size_t>(MaxMessages) - area10);
  int firsts = 0, newOnes = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    firsts += (entries[i].flags & MessageFlag::FirstInArea) ? 1 : 0;
    newOnes += (entries[i].flags & MessageFlag::Read) ? 0 : (entries[i].msgOffset > 0 ? 1 : 0);
    if (i > 0) {
      ASSERT_LE(std::strcmp(entries[i - 1].subject, entries[i].subject), 0) << i;
    }
  }
  EXPECT_EQ(firsts, 1);
  EXPECT_TRUE(entries[0].flags & MessageFlag::FirstInArea);
  EXPECT_EQ(newOnes, 10);
  // The five "Aihe 0050000x" stand after the stored "Aihe 0050000", the
  // five "Uusi" at the end.
  EXPECT_EQ(std::string(entries[50001].subject).substr(0, 13), "Aihe 0050000x");
  EXPECT_EQ(std::string(entries.back().subject).substr(0, 4), "Uusi");
  const std::string areas = file(".BBS");
  EXPECT_NE(areas.find("\r\n10 " + std::to_string(MaxMessages - area10) + " " +
                       std::to_string(MaxMessages - area10) + " 0 0 " + std::to_string(area10) + " Alue 10\r\n"),
            std::string::npos)
      << areas.substr(areas.size() - 200);
  EXPECT_TRUE(areas.ends_with("\r\n1000000\r\n"));
}

TEST_F(CapacityTest, ElevenMoreAreRefusedNamingOneToDelete) {
  const std::string text = file(".MSG"), areas = file(".BBS");
  std::string out;
  EXPECT_EQ(import(packet(11), &out), ImportResult::BaseFull);
  EXPECT_TRUE(out.ends_with("KUVELO pystyy käsittelemään kerrallaan enintâän 1000000 viestiä \r\n"
                            "yhtä BBS-järjestelmää kohden\r\nSinun on poistettava 1 viestiä voidaksesi avata\r\n"
                            "tämän paketin.\r\n"_cp.str()))
      << out;
  EXPECT_TRUE(file(".IND") == storedIndex);
  EXPECT_EQ(file(".BBS"), areas);
  EXPECT_EQ(file(".MSG"), text);
}

TEST_F(CapacityTest, APacketStatingMoreThanAMillionIsRefusedUnread) {
  QwkPacket p = packet(3);
  p.statedCount = 1000001;
  // Without MESSAGES.DAT: the refusal comes before any message is read.
  std::vector<QwkFile> files;
  for (QwkFile& f : p.files())
    if (f.name != "MESSAGES.DAT") files.push_back(std::move(f));
  const std::string text = file(".MSG");
  std::string out;
  EXPECT_EQ(import(files, &out), ImportResult::TooLarge);
  EXPECT_TRUE(out.ends_with("Liian suuri messupaketti KUVELON käsiteltäväksi! \r\n"
                            "KUVELO pystyy käsittelemään enintään 1000000 viestin paketteja\r\n"_cp.str()))
      << out;
  EXPECT_TRUE(file(".IND") == storedIndex);
  EXPECT_EQ(file(".MSG"), text);
}

TEST_F(CapacityTest, TextFilePastTwoGibibytesIsRefusedWithNothingAppended) {
  // A sparse text file short of the bound by 400 000 bytes: the first
  // three messages of about 90 000 bytes fit (and are written out), the
  // fourth would not.
  const long size = MaxTextFileSize - 400000;
  ASSERT_EQ(::truncate("DATA/TESTBBS.MSG", size), 0);
  const std::string areas = file(".BBS"), info = file(".INF");
  std::string out;
  EXPECT_EQ(import(packet(10, 1200), &out), ImportResult::CannotOpen);
  EXPECT_NE(out.find("VIRHE! Tiedosto DATA/TESTBBS.MSG kasvaisi liian suureksi, paketti jätetään tuomatta\r\n"_cp.str()),
            std::string::npos)
      << out;
  EXPECT_EQ(fileSize("DATA/TESTBBS.MSG"), size);
  EXPECT_TRUE(file(".IND") == storedIndex);
  EXPECT_EQ(file(".BBS"), areas);
  EXPECT_EQ(file(".INF"), info);
}

}  // namespace
}  // namespace kvl::test
