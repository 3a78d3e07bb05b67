// The ZIP helpers and the unpacker's defences, called in process.
#include <gtest/gtest.h>
#include <libdeflate.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "archiver/unpack.h"
#include "archiver/zip_archive.h"
#include "platform/cp437.h"
#include "platform/dir_search.h"
#include "platform/file_io.h"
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
  const std::string cp437Name = "ÄÖ.TXT"_cp.str();
  std::vector<ZipMember> in = {
      {"CONTROL.DAT", "MYBBS\r\n"},
      {cp437Name, binary},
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

// A ZIP of one member stored as it is (method 0), which libzip's writer
// never makes.
std::string storedZip(const std::string& name, const std::string& bytes) {
  auto le = [](std::string& out, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  const auto crc = static_cast<std::uint32_t>(libdeflate_crc32(0, bytes.data(), bytes.size()));
  const auto size = static_cast<std::uint32_t>(bytes.size());
  const auto nameSize = static_cast<std::uint32_t>(name.size());
  std::string zip = "PK\x03\x04";
  le(zip, 20, 2), le(zip, 0, 2), le(zip, 0, 2), le(zip, 0, 2), le(zip, 0x21, 2);
  le(zip, crc, 4), le(zip, size, 4), le(zip, size, 4), le(zip, nameSize, 2), le(zip, 0, 2);
  zip += name + bytes;
  const auto central = static_cast<std::uint32_t>(zip.size());
  zip += "PK\x01\x02";
  le(zip, 20, 2), le(zip, 20, 2), le(zip, 0, 2), le(zip, 0, 2), le(zip, 0, 2), le(zip, 0x21, 2);
  le(zip, crc, 4), le(zip, size, 4), le(zip, size, 4), le(zip, nameSize, 2);
  le(zip, 0, 2), le(zip, 0, 2), le(zip, 0, 2), le(zip, 0, 2), le(zip, 0, 4), le(zip, 0, 4);
  zip += name;
  const auto centralSize = static_cast<std::uint32_t>(zip.size()) - central;
  zip += "PK\x05\x06";
  le(zip, 0, 2), le(zip, 0, 2), le(zip, 1, 2), le(zip, 1, 2), le(zip, centralSize, 4), le(zip, central, 4);
  le(zip, 0, 2);
  return zip;
}

// Members unpacked whole (deflated, and stored) give their bytes; one whose CRC in both headers is wrong is damaged
// and leaves no file, whichever way it is read.
TEST_F(ZipArchiveTest, UnpackChecksTheDataOfEveryMethodAgainstItsCrc) {
  std::string text, noise;
  for (int i = 0; i < 40000; ++i) text += "Rivi " + std::to_string(i) + " t\x84ss\x84 viestiss\x84\r\n";
  unsigned state = 7;
  for (int i = 0; i < 70000; ++i) {
    state = state * 1103515245u + 12345u;
    noise += static_cast<char>(state >> 24);
  }
  struct Case {
    const char* name;
    const std::string& bytes;
    int method;  // as the local header names it
  };
  for (const Case& c : {Case{"deflated", text, 8}, Case{"stored", noise, 0}}) {
    SCOPED_TRACE(c.name);
    std::string archive;
    if (c.method == 8)
      ASSERT_TRUE(buildZip({{"MESSAGES.DAT", c.bytes}}, archive));
    else
      archive = storedZip("MESSAGES.DAT", c.bytes);
    ASSERT_EQ(static_cast<unsigned char>(archive[8]), c.method);
    test::writeFile(dir_ + "A.ZIP", archive);
    const std::string out = dir_ + "out-" + c.name;
    ASSERT_EQ(::mkdir(out.c_str(), 0755), 0);
    UnpackResult r = unpackArchive(dir_ + "A.ZIP", out);
    EXPECT_EQ(r.status, UnpackStatus::Ok);
    std::string got;
    ASSERT_TRUE(readWholeFile(out + "/MESSAGES.DAT", got));
    EXPECT_TRUE(got == c.bytes);

    put32(archive, 14, 0x12345678);  // the CRC in the local header
    const std::size_t central = archive.find("PK\x01\x02");
    ASSERT_NE(central, std::string::npos);
    put32(archive, central + 16, 0x12345678);  // and in the central directory
    test::writeFile(dir_ + "A.ZIP", archive);
    ASSERT_EQ(::unlink((out + "/MESSAGES.DAT").c_str()), 0);
    r = unpackArchive(dir_ + "A.ZIP", out);
    EXPECT_EQ(r.status, UnpackStatus::Damaged);
    EXPECT_EQ(r.extracted, 0);
    EXPECT_TRUE(findFiles(out, "*").empty());

    // A compressed size forged to 4 GB sizes no buffer: the member is
    // still only damaged.
    put32(archive, 18, 0xFFFFFFF0);
    put32(archive, central + 20, 0xFFFFFFF0);
    test::writeFile(dir_ + "A.ZIP", archive);
    r = unpackArchive(dir_ + "A.ZIP", out);
    EXPECT_NE(r.status, UnpackStatus::Ok);
    EXPECT_EQ(r.extracted, 0);
    EXPECT_TRUE(findFiles(out, "*").empty());
  }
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
