// What counts as a fetched packet: a ZIP PKUNZIP opens, holding CONTROL.DAT
// and MESSAGES.DAT under the names it gives them.
#include <gtest/gtest.h>

#include "archiver/zip_archive.h"
#include "tests/support/temp_install.h"
#include "transfer/packet_check.h"

namespace kvl {
namespace {

TEST(PacketCheck, OnlyAZipWithBothControlFilesIsAPacket) {
  const std::string dir = test::makeTempDir("kvlcheck");
  struct Case {
    std::vector<ZipMember> members;
    bool packet;
  };
  const std::vector<Case> cases = {
      {{{"CONTROL.DAT", "x"}, {"MESSAGES.DAT", "y"}}, true},
      {{{"control.dat", "x"}, {"messages.dat", "y"}, {"1.NDX", "z"}}, true},  // PKUNZIP names them in capitals
      {{{"CONTROL.DAT", "x"}}, false},
      {{{"MESSAGES.DAT", "y"}}, false},
      {{{"A/CONTROL.DAT", "x"}, {"MESSAGES.DAT", "y"}}, false},  // a path is never unpacked
      {{}, false},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string path = dir + "P" + std::to_string(i);
    ASSERT_TRUE(writeZip(path, cases[i].members)) << i;
    EXPECT_EQ(isQwkPacketFile(path), cases[i].packet) << i;
  }
  // A whole packet cut short, an HTML page, nothing at all.
  const std::string whole = test::readFile(dir + "P0");
  test::writeFile(dir + "cut", whole.substr(0, whole.size() - 10));
  EXPECT_FALSE(isQwkPacketFile(dir + "cut"));
  test::writeFile(dir + "html", "<html><body>Virhe</body></html>");
  EXPECT_FALSE(isQwkPacketFile(dir + "html"));
  test::writeFile(dir + "empty", "");
  EXPECT_FALSE(isQwkPacketFile(dir + "empty"));
  EXPECT_FALSE(isQwkPacketFile(dir + "missing"));
  test::removeTree(dir);
}

}  // namespace
}  // namespace kvl
