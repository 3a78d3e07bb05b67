// A base made by the real importer, thinned as the reader does, compacted
// by the real kvlclean: every message left reads back as it did.
#include <gtest/gtest.h>

#include "common/message_entry.h"
#include "common/message_text.h"
#include "platform/file_io.h"
#include "platform/text_reader.h"
#include "tests/support/qwk_packet.h"
#include "tests/support/temp_install.h"

namespace kvl {
namespace {

std::vector<MessageEntry> entriesOf(const std::string& bytes) {
  return decodeIndex(bytes);
}

std::vector<TextBlock> blocksOf(const std::string& msgPath, const std::vector<MessageEntry>& entries) {
  std::vector<TextBlock> out;
  TextReader in(msgPath);
  for (const auto& e : entries) {
    TextBlock block;
    EXPECT_TRUE(readTextBlock(in, e.msgOffset, e.lineCount, 79, block)) << e.msgOffset;
    out.push_back(block);
  }
  return out;
}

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
  auto entries = entriesOf(test::readFile(indPath));
  ASSERT_EQ(entries.size(), 40u);

  // The reader leaves deleted messages out of the index it writes back.
  std::vector<MessageEntry> kept;
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (i % 4 != 1) kept.push_back(entries[i]);
  test::writeFile(indPath, encodeIndex(kept));
  const auto before = blocksOf(msgPath, kept);
  const long oldSize = fileSize(msgPath);

  const auto run = install.run("kvlclean");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.find("Virhe"), std::string::npos) << run.out;
  const auto after = entriesOf(test::readFile(indPath));
  ASSERT_EQ(after.size(), kept.size());
  const auto blocks = blocksOf(msgPath, after);
  for (std::size_t i = 0; i < kept.size(); ++i) {
    MessageEntry same = after[i];
    same.msgOffset = kept[i].msgOffset;
    EXPECT_EQ(encodeIndex(&same, 1), encodeIndex(&kept[i], 1)) << i;
    EXPECT_EQ(blocks[i].line1, before[i].line1) << i;
    EXPECT_EQ(blocks[i].line2, before[i].line2) << i;
    EXPECT_EQ(blocks[i].body, before[i].body) << i;
  }
  EXPECT_LT(fileSize(msgPath), oldSize);
}

}  // namespace
}  // namespace kvl
