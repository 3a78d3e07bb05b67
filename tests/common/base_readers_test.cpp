// Each program's rule for reading the base files, side by side.
#include <gtest/gtest.h>

#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "common/area_file.h"
#include "common/bbs_info.h"
#include "common/message_entry.h"
#include "common/message_text.h"
#include "tests/support/temp_install.h"

namespace kvl {
namespace {

class BaseReadersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    installDir_.emplace("kvl-readers");
    ASSERT_TRUE(installDir_->entered());
  }
  void TearDown() override {
    ASSERT_TRUE(installDir_->leave());
    installDir_.reset();
  }
  std::optional<test::CurrentInstallDir> installDir_;
};

TEST_F(BaseReadersTest, EachProgramReadsItsInfoLinesWithItsOwnLimit) {
  // Line 1 is longer than 79 characters, so the 79-character readers take
  // its rest as their line 2; maintenance (127) reads it whole.
  const std::string first(100, 'I');
  test::writeFile("DATA/X.INF",
                  test::crlfLines({first, "Boksi", "Sysop", "Kayttaja", "03-17-1997,21:05:00", "4", "2"}));
  std::string menu[MenuInfoLines];
  ASSERT_TRUE(readInfoForMenu("DATA/X.INF", menu));
  EXPECT_EQ(menu[0], first.substr(0, 79));
  EXPECT_EQ(menu[1], first.substr(79));
  EXPECT_EQ(menu[4], "Kayttaja");
  std::string time, name, user;
  ASSERT_TRUE(readInfoForImporter("x", time));
  EXPECT_EQ(time, "Kayttaja");
  ASSERT_TRUE(readInfoForPacker("X", name, user));
  EXPECT_EQ(name, first.substr(79));
  EXPECT_EQ(user, "Sysop");
  ASSERT_TRUE(readInfoForMaintenance("X", name));
  EXPECT_EQ(name, "Boksi");

  test::writeFile("DATA/X.INF", test::crlfLines({"X", "Boksi", "Sysop", "Kayttaja", "03-17-1997,21:05:00"}));
  ASSERT_TRUE(readInfoForImporter("X", time));
  EXPECT_EQ(time, "03-17-1997,21:05:00");
  ASSERT_TRUE(readInfoForPacker("X", name, user));
  EXPECT_EQ(name + "/" + user, "Boksi/Kayttaja");
  EXPECT_EQ(findInfoFiles(), std::vector<std::string>{"DATA/X.INF"});
}

TEST_F(BaseReadersTest, InfoThatCannotBeReadIsRefusedByItsReaders) {
  std::string lines[MenuInfoLines], a, b;
  EXPECT_FALSE(readInfoForMenu("DATA/NONE.INF", lines));
  EXPECT_FALSE(readInfoForImporter("NONE", a));
  EXPECT_FALSE(readInfoForPacker("NONE", a, b));
  EXPECT_FALSE(readInfoForMaintenance("NONE", a));
  // A directory opens but fails its read: only maintenance looks for that.
  ASSERT_EQ(::mkdir("DATA/D.INF", 0755), 0);
  EXPECT_TRUE(readInfoForMenu("DATA/D.INF", lines));
  EXPECT_EQ(lines[0], "");
  EXPECT_FALSE(readInfoForMaintenance("D", a));
}

TEST_F(BaseReadersTest, ReaderBlockOffsetsCountsAndLines) {
  const std::string block =
      "   12 17.03.97 21.05\r\n(3:Yleinen) Aihe\r\n" + std::string(300, 'x') + "\r\nbare\rcr\r\nlast\r\n";
  test::writeFile("DATA/B.MSG", block);
  const long size = static_cast<long>(block.size());
  struct Case {
    long offset;
    int lineCount, maxLines;
    ReaderBlockRead result;
    std::vector<std::string> body;
  } cases[] = {
      {0, 3, 600, ReaderBlockRead::Loaded, {std::string(300, 'x'), "bare cr", "last"}},
      {0, 5, 600, ReaderBlockRead::Loaded, {std::string(300, 'x'), "bare cr", "last", "", ""}},
      {0, 3, 2, ReaderBlockRead::Loaded, {std::string(300, 'x'), "bare cr"}},
      {0, -4, 600, ReaderBlockRead::Loaded, {}},
      {size, 1, 600, ReaderBlockRead::Loaded, {""}},
      {size + 1, 1, 600, ReaderBlockRead::OutsideFile, {}},
      {-1, 1, 600, ReaderBlockRead::OutsideFile, {}},
  };
  for (const Case& c : cases) {
    ReaderBlock got;
    EXPECT_EQ(readBlockForReader("b", c.offset, c.lineCount, c.maxLines, got), c.result) << c.offset;
    EXPECT_EQ(got.body, c.body) << c.offset << " " << c.lineCount;
    EXPECT_EQ(got.readErrorLine, -1);
    if (c.offset == 0) {
      EXPECT_EQ(got.line1 + "|" + got.line2, "   12 17.03.97 21.05|(3:Yleinen) Aihe");
    }
  }
  ReaderBlock got;
  EXPECT_EQ(readBlockForReader("NONE", 0, 1, 600, got), ReaderBlockRead::CannotOpen);
}

TEST_F(BaseReadersTest, ReaderAndImporterTreatADamagedAreaFileEachByItsRule) {
  MessageEntry e;
  test::writeFile("DATA/A.IND", encodeIndex(std::vector<MessageEntry>(2, e)) + "part");
  struct Case {
    const char* name;
    std::string bytes;
    bool readerTakes;
    std::int16_t readerUnread4;  // area 4's unread count after the reader's rule; 0: not held
    bool importerDamaged;
    long importerRecords;
    bool area3Stored;
  } cases[] = {
      // A sound file: both take it, the last line is the record count.
      {"sound", "2\r\n\r\n\r\n3 5 1 0 0 0 Alue\r\n4 1 7 0 0 5 \r\n9\r\n", true, 7, false, 9, true},
      // A line with only its area number: the reader keeps the area with
      // the fields as they were; for the importer the file is damaged and
      // the index gives the count.
      {"short line", "2\r\n\r\n\r\n3 5 1 0 0 0 Alue\r\n4 x\r\n9\r\n", true, -1, true, 2, true},
      // The last line lost: the importer counts the index's whole records.
      // Area 4 has no line: the reader's table no longer holds it.
      {"no last line", "1\r\n\r\n\r\n3 5 1 0 0 0 Alue\r\n", true, 0, false, 2, true},
      // No areas: the reader refuses the file, the importer reads its count.
      {"no areas", "0\r\n\r\n\r\n7\r\n", false, -1, false, 7, false},
      {"no count", "x\r\n", false, -1, true, 2, false},
  };
  for (const Case& c : cases) {
    test::writeFile("DATA/A.BBS", c.bytes);
    AreaTable reader = makeAreaTable();
    reader[4].unreadCount = -1;
    reader[9].state = AreaState::Defined;
    EXPECT_EQ(readAreaFileForReader("A", reader), c.readerTakes) << c.name;
    if (c.readerTakes) {
      EXPECT_EQ(reader.find(9), nullptr) << c.name;
      EXPECT_EQ(reader[3].state, AreaState::Defined) << c.name;
      EXPECT_EQ(reader[3].name, "Alue") << c.name;
      if (c.readerUnread4 == 0)
        EXPECT_EQ(reader.find(4), nullptr) << c.name;
      else
        EXPECT_EQ(reader[4].unreadCount, c.readerUnread4) << c.name;
    } else {
      EXPECT_EQ(reader[9].state, AreaState::Defined) << c.name;
    }
    AreaTable importer = makeAreaTable();
    importer[3].state = AreaState::Defined;
    ImporterAreaRead read;
    ASSERT_TRUE(readAreaFileForImporter("A", importer, read)) << c.name;
    EXPECT_EQ(read.damaged, c.importerDamaged) << c.name;
    EXPECT_EQ(read.recordCount, c.importerRecords) << c.name;
    EXPECT_EQ((importer[3].state & AreaState::HasStored) != 0, c.area3Stored) << c.name;
    EXPECT_EQ(importer[3].name, "") << c.name;
  }
  AreaTable table = makeAreaTable();
  ImporterAreaRead read;
  EXPECT_FALSE(readAreaFileForReader("NONE", table));
  EXPECT_FALSE(readAreaFileForImporter("NONE", table, read));
  EXPECT_EQ(findAreaFiles(), std::vector<std::string>{"A.BBS"});
  EXPECT_EQ(areaFileBbsId("A.BBS"), "A");
}

}  // namespace
}  // namespace kvl
