// Regression cases the fuzzing found in the stored formats.
#include "common/reply_store.h"
#include "tests/hostile/hostile_support.h"

namespace kvl::test {
namespace {

// A hand-edited reply index whose fields hold a bare CR, a run of CRs before
// a line end, a separator and an end-of-file mark: the reader rewrites it
// with one line per record, and what it wrote loads as the same table.
TEST(ReplyIndexFormat, FieldsWithLineEndsAreWrittenOneRecordPerLine) {
  const std::string dir = makeTempDir("kvl-knd");
  writeFile(dir + "A.KND", std::string("2\r\n0 1 0 1 \xe3") + "B2\r\x03" + "0  \xe3" + "1\r\r\r\n\n\xe3" +
                               "REF\r\n1 3 2 0 \xe3X\xe3Y\xe3" + "12345678\r\n");
  ReplyTable table;
  ASSERT_EQ(loadReplyTable(dir + "A.KND", table), 2);
  ReplyTable withSeparator = table;
  withSeparator[1].subject = "Y\xe3Z\x1a";
  const std::string written = formatReplyIndex(withSeparator);
  int lines = 0;
  for (char c : written) lines += c == '\n';
  EXPECT_EQ(lines, 3) << written;
  writeFile(dir + "B.KND", written);
  ReplyTable back;
  ASSERT_EQ(loadReplyTable(dir + "B.KND", back), 2);
  EXPECT_EQ(formatReplyIndex(back), written);
  EXPECT_EQ(back[1].subject, "Y Z ");
  EXPECT_EQ(back[1].reference, "12345678");
  removeTree(dir);
}

}  // namespace
}  // namespace kvl::test
