// A base made by the real importer, thinned as the reader does, compacted
// by the real kvlclean: every message left reads back as it did.
#include <gtest/gtest.h>

#include "common/message_entry.h"
#include "common/message_text.h"
#include "platform/file_io.h"
#include "platform/text_reader.h"
#include "tests/support/board.h"
#include "tests/support/qwk_packet.h"
#include "tests/support/temp_install.h"

namespace kvl {
namespace {

TEST(ImportedBase, MessagesReadBackAsBeforeAfterDeletionAndCompaction) {
  test::TempInstall install({"kvlavaa", "kvlclean", "PKUNZIP"});
  install.writeIni();
  test::QwkPacket packet;
  packet.conferences = {{0, "Yleinen"}, {5, "Ohjelmointi"}};
  for (int i = 0; i < 40; ++i) {
    test::QwkMessage m;
    m.conference = i % 3 == 0 ? 5 : 0;
    m.subject = "Aihe " + std::to_string((i * 7) % 40);
    for (int k = 0; k < i % 9; ++k) m.lines.push_back("Rivi " + std::to_string(k) + " viestiss\x84 " + std::to_string(i));
    if (i == 11) m.lines.push_back(std::string(300, 'x'));  // shown by the reader in pieces of 79
    packet.messages.push_back(m);
  }
  ASSERT_TRUE(test::writeQwkZip(install.path("PAKETIT/TESTBBS.QWK"), packet.files()));
  ASSERT_EQ(install.run("kvlavaa").status, 0);
  const std::string msgPath = install.path("DATA/TESTBBS.MSG");
  const std::string indPath = install.path("DATA/TESTBBS.IND");
  auto entries = test::readIndex(indPath);
  ASSERT_EQ(entries.size(), 40u);

  // The reader leaves deleted messages out of the index it writes back.
  std::vector<MessageEntry> kept;
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (i % 4 != 1) kept.push_back(entries[i]);
  test::writeFile(indPath, encodeIndex(kept));
  std::vector<TextBlock> before;
  EXPECT_EQ(test::viewerBlocks(msgPath, kept, before), "");
  const long oldSize = fileSize(msgPath);

  const auto run = install.run("kvlclean");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.find("Virhe"), std::string::npos) << run.out;
  const auto after = test::readIndex(indPath);
  std::vector<TextBlock> blocks;
  EXPECT_EQ(test::viewerBlocks(msgPath, after, blocks), "");
  EXPECT_EQ(test::compactionChanged(kept, before, after, blocks), "");
  EXPECT_LT(fileSize(msgPath), oldSize);
}

}  // namespace
}  // namespace kvl
