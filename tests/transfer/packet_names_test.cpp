// The names packets wait under, the order kvlavaa takes them in, and the
// reply store's digest that decides whether a sent store may go.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include "common/packet_names.h"
#include "common/reply_store.h"
#include "tests/support/temp_install.h"

namespace kvl {
namespace {

void setTime(const std::string& path, std::time_t when) {
  timespec times[2] = {{when, 0}, {when, 0}};
  ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

TEST(PacketNames, EachBoardsQwkFirstThenWaitingOnesOldestFirst) {
  const std::string dir = test::makeTempDir("kvlnames");
  for (const char* n : {"B.QW1", "B.QWK", "A.qw0", "B.QW0", "A.QWK", "C.QW3", "NOTE.TXT", "D.QWX", ".B.QWK.osa"})
    test::writeFile(dir + n, "x");
  setTime(dir + "B.QW1", 1000);
  setTime(dir + "B.QW0", 2000);  // newer, though its number is lower
  setTime(dir + "A.qw0", 5000);
  EXPECT_EQ(packetsInImportOrder(dir),
            (std::vector<std::string>{"A.QWK", "A.qw0", "B.QWK", "B.QW1", "B.QW0", "C.QW3"}));
  EXPECT_TRUE(isPacketName("x.qwk"));
  EXPECT_TRUE(isPacketName("X.QW9"));
  EXPECT_FALSE(isPacketName("X.QWX"));
  EXPECT_FALSE(isPacketName("QWK"));
  test::removeTree(dir);
}

TEST(PacketNames, TheFirstFreeNameInAnyCaseAndNoneWhenAllElevenAreTaken) {
  const std::string dir = test::makeTempDir("kvlnames");
  EXPECT_EQ(freePacketName(dir, "abc"), "ABC.QWK");
  test::writeFile(dir + "abc.qwk", "x");
  EXPECT_EQ(freePacketName(dir, "ABC"), "ABC.QW0");
  test::writeFile(dir + "ABC.QW0", "x");
  test::writeFile(dir + "abc.qw2", "x");
  EXPECT_EQ(freePacketName(dir, "ABC"), "ABC.QW1");
  for (int i = 0; i < 10; ++i) test::writeFile(dir + "ABC.QW" + std::to_string(i), "x");
  EXPECT_EQ(freePacketName(dir, "ABC"), "");
  EXPECT_EQ(freePacketName(dir, "ABCD"), "ABCD.QWK");
  test::removeTree(dir);
}

TEST(ReplyDigest, ChangesWithEveryPackedFileAndRemoveTakesTheWholeStore) {
  const std::string dir = test::makeTempDir("kvldigest");
  ASSERT_EQ(::chdir(dir.c_str()), 0);
  ::mkdir("REPLY", 0755);
  EXPECT_EQ(replyStoreDigest("BBS"), "");  // no index, no digest
  test::writeFile("REPLY/BBS.KND", "2\r\n0 1 5 0 \xe3" "SYSOP\xe3" "Aihe\xe3        \r\n1 1 5 0 \xe3" "ALL\xe3Toinen\xe3        \r\n");
  test::writeFile("REPLY/BBS.0", "Hei\r\n");
  test::writeFile("REPLY/BBS.1", "Moi\r\n");
  test::writeFile("REPLY/BBS.7", "jäänne, ei indeksissä");
  const std::string packed = replyStoreDigest("BBS");
  ASSERT_FALSE(packed.empty());
  EXPECT_EQ(replyStoreDigest("bbs"), packed);
  test::writeFile("REPLY/BBS.7", "muutettu");  // not packed: no change
  EXPECT_EQ(replyStoreDigest("BBS"), packed);
  test::writeFile("REPLY/BBS.1", "Moi!\r\n");
  EXPECT_NE(replyStoreDigest("BBS"), packed);
  test::writeFile("REPLY/BBS.1", "Moi\r\n");
  EXPECT_EQ(replyStoreDigest("BBS"), packed);
  // Bytes moved from one text to the next.
  test::writeFile("REPLY/BBS.0", "Hei\r\nM");
  test::writeFile("REPLY/BBS.1", "oi\r\n");
  EXPECT_NE(replyStoreDigest("BBS"), packed);
  test::writeFile("REPLY/BBS.0", "Hei\r\n");
  test::writeFile("REPLY/BBS.1", "Moi\r\n");
  ::unlink("REPLY/BBS.1");
  EXPECT_NE(replyStoreDigest("BBS"), packed);
  test::writeFile("REPLY/BBS.1", "Moi\r\n");
  test::writeFile("REPLY/OTHER.KND", "1\r\n");
  removeReplyStore("BBS");
  // The text no record names was never packed: it stays, to be offered again.
  EXPECT_EQ(test::visibleNames("REPLY/"), (std::vector<std::string>{"BBS.7", "OTHER.KND"}));
  removeReplyStore("../x");  // never a path of its own
  ASSERT_EQ(::chdir("/"), 0);
  test::removeTree(dir);
}

}  // namespace
}  // namespace kvl
