// The ZIP helpers and the unpacker's defences, called in process.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "archiver/unpack.h"
#include "archiver/zip_archive.h"
#include "platform/cp437.h"
#include "platform/dir_search.h"
#include "tests/support/temp_dir_test.h"
#include "tests/support/temp_install.h"

namespace kvl {
namespace {

using namespace kvl::literals;

class ZipArchiveTest : public test::TempDirTest {
 protected:
  ZipArchiveTest() : TempDirTest("kvl-zip") {}
};

// Overwrites the little-endian 32-bit field at `at`.
void put32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

TEST_F(ZipArchiveTest, WriteThenReadGivesNamesBytesAndLinkFlags) {
  std::string binary("\x00\xE3\xFF\r\n\x1A tail", 9);
  std::vector<ZipMember> in = {
      {"CONTROL.DAT", "MYBBS\r\n"},
      {"ÄÖ.TXT"_cp.str(), binary},
      {"EMPTY", ""},
      {"LINK", "/etc/passwd", true},
      {"SUB/", ""},
  };
  std::string path = dir_ + "A.QWK";
  ASSERT_TRUE(writeZip(path, in));
  std::vector<ZipMember> out;
  ASSERT_TRUE(readZip(path, out));
  ASSERT_EQ(out.size(), in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    EXPECT_EQ(out[i].name, in[i].name);
    EXPECT_EQ(out[i].bytes, in[i].bytes);
    EXPECT_EQ(out[i].symlink, in[i].symlink) << in[i].name;
  }
  // Replaced whole: no temporary file is left beside it.
  EXPECT_EQ(findFiles(dir_, "*"), std::vector<std::string>{"A.QWK"});
}

TEST_F(ZipArchiveTest, MembersAreDeflated) {
  std::string text;
  for (int i = 0; i < 4000; ++i) text += "Hei maailma, t\x84ss\x84 rivi\r\n";
  std::string archive;
  ASSERT_TRUE(buildZip({{"BIG.TXT", text}}, archive));
  EXPECT_LT(archive.size(), text.size() / 20);
  // Compression method field of the local header.
  EXPECT_EQ(archive[8], 8);
}

TEST_F(ZipArchiveTest, NoMembersGiveTheEmptyArchive) {
  std::string archive;
  ASSERT_TRUE(buildZip({}, archive));
  EXPECT_EQ(archive, std::string("PK\x05\x06", 4) + std::string(18, '\0'));
  ASSERT_TRUE(writeZip(dir_ + "E.ZIP", {}));
  std::vector<ZipMember> out = {{"stale", "x"}};
  EXPECT_TRUE(readZip(dir_ + "E.ZIP", out));
  EXPECT_TRUE(out.empty());
}

TEST_F(ZipArchiveTest, BuildRefusesEmptyAndDuplicateNames) {
  std::string archive;
  EXPECT_FALSE(buildZip({{"", "x"}}, archive));
  EXPECT_FALSE(buildZip({{"A.TXT", "1"}, {"A.TXT", "2"}}, archive));
  EXPECT_TRUE(buildZip({{"A.TXT", "1"}, {"a.txt", "2"}}, archive));
}

TEST_F(ZipArchiveTest, ReadRefusesWhatIsNoArchive) {
  test::writeFile(dir_ + "TEXT", "This is not a ZIP archive at all, just text.\r\n");
  test::writeFile(dir_ + "ZERO", "");
  std::vector<ZipMember> out;
  EXPECT_FALSE(readZip(dir_ + "TEXT", out));
  EXPECT_FALSE(readZip(dir_ + "ZERO", out));
  EXPECT_FALSE(readZip(dir_ + "MISSING", out));
}

TEST_F(ZipArchiveTest, ReadStopsAtTheLimit) {
  ASSERT_TRUE(writeZip(dir_ + "B.ZIP", {{"A", std::string(3000, 'a')}, {"B", std::string(3000, 'b')}}));
  std::vector<ZipMember> out;
  EXPECT_FALSE(readZip(dir_ + "B.ZIP", out, 5000));
  EXPECT_TRUE(readZip(dir_ + "B.ZIP", out, 6000));
}

TEST(SafeMemberName, KeepsPlainNamesUpperCasedAndRefusesPaths) {
  struct Case {
    std::string stored;
    std::string expected;  // empty: refused
  } cases[] = {
      {"control.dat", "CONTROL.DAT"},
      {"Messages.Dat", "MESSAGES.DAT"},
      {"\x84\x94.txt", "\x84\x94.TXT"},  // only ASCII letters change
      {"a..b", "A..B"},
      {"..", ""},
      {".", ""},
      {"../x", ""},
      {"/tmp/x", ""},
      {"A/B", ""},
      {"A\\B", ""},
      {"C:X", ""},
      {"", ""},
      {"BAD\x1B[2J", ""},
      {std::string(256, 'N'), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(safeMemberName(c.stored), c.expected) << c.stored;
}

// A member whose headers claim 10 bytes but which inflates to far more:
// the limit must hold against what really comes out.
TEST_F(ZipArchiveTest, UnpackCountsRealBytesNotTheClaimedSize) {
  std::string archive;
  ASSERT_TRUE(buildZip({{"LIAR.DAT", std::string(1 << 20, '\0')}, {"OK.TXT", "fine"}}, archive));
  ASSERT_EQ(archive.compare(0, 4, "PK\x03\x04"), 0);
  put32(archive, 22, 10);  // uncompressed size in the local header
  auto central = archive.find("PK\x01\x02");
  ASSERT_NE(central, std::string::npos);
  put32(archive, central + 24, 10);  // and in the central directory
  test::writeFile(dir_ + "LIAR.ZIP", archive);
  ASSERT_EQ(::mkdir((dir_ + "out").c_str(), 0755), 0);

  UnpackLimits limits;
  limits.memberBytes = 64 << 10;
  limits.totalBytes = 128 << 10;
  UnpackResult r = unpackArchive(dir_ + "LIAR.ZIP", dir_ + "out", limits);
  EXPECT_EQ(findFiles(dir_ + "out", "*"), std::vector<std::string>{"OK.TXT"});
  EXPECT_EQ(r.status, UnpackStatus::Ok);  // too big, not unreadable
  EXPECT_EQ(r.extracted, 1);
  EXPECT_EQ(r.skipped, 1);

  // Within the limits the forged size still shows: the member is damaged.
  ::unlink((dir_ + "out/OK.TXT").c_str());
  r = unpackArchive(dir_ + "LIAR.ZIP", dir_ + "out");
  EXPECT_EQ(r.status, UnpackStatus::Damaged);
  EXPECT_EQ(findFiles(dir_ + "out", "*"), std::vector<std::string>{"OK.TXT"});
}

TEST_F(ZipArchiveTest, UnpackKeepsToTheTotalAndMemberCountLimits) {
  ASSERT_TRUE(writeZip(dir_ + "M.ZIP", {{"A", std::string(600, 'a')},
                                        {"B", std::string(600, 'b')},
                                        {"C", std::string(300, 'c')},
                                        {"D", "d"}}));
  ASSERT_EQ(::mkdir((dir_ + "out").c_str(), 0755), 0);
  UnpackLimits limits;
  limits.memberBytes = 1000;
  limits.totalBytes = 1000;
  limits.members = 3;
  UnpackResult r = unpackArchive(dir_ + "M.ZIP", dir_ + "out", limits);
  EXPECT_EQ(r.status, UnpackStatus::Ok);
  // B would pass the total; C still fits; D is past the member count.
  EXPECT_EQ(findFiles(dir_ + "out", "*"), (std::vector<std::string>{"A", "C"}));
  EXPECT_EQ(r.skipped, 2);
}

}  // namespace
}  // namespace kvl
