/*
 * Pins down the bytes of the files the programs share: QWK headers and index records, area files,
 * board information, message indexes, message text, side files and reply indexes. Most tests set a
 * value built in memory against bytes written out by hand, then read those bytes back, so that
 * writer and reader cannot drift apart together. Others feed in damaged, cut or overlong data and
 * fix what each reader keeps of it. A failure here means that files already on disk would be read
 * or written differently.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "common/area_file.h"
#include "common/bbs_id.h"
#include "common/bbs_info.h"
#include "common/message_entry.h"
#include "common/message_text.h"
#include "common/qwk_format.h"
#include "common/reply_store.h"
#include "common/side_file.h"
#include "platform/text_reader.h"
#include "tests/support/temp_dir_test.h"
#include "tests/support/temp_install.h"

namespace kvl {
namespace {

// Fixture for the tests that need real files, which they place under dir_. Tests that work on
// values in memory use plain TEST instead.
class FormatsTest : public test::TempDirTest {
 protected:
  FormatsTest() : TempDirTest("kvl-formats") {}
};

// A message header written out by hand, field by field, and the values in it.
TEST(QwkFormatTest, HeaderFieldsReadAndWriteTheirOwnBytes) {
  using F = QwkHeaderField;
  // The widths add up to one block of 128 bytes. The four binary bytes are two little-endian
  // words, 0x012c = 300 and 0x0007 = 7; they are given with an explicit length because the last
  // one is a NUL, which would otherwise end the string.
  const std::string literal = std::string("*") + "4711   " + "03-17-97" + "21:05" + "SAMPO SYSOP              " +
                              "Matti Meik\x84l\x84inen        " + "Kokous                   " + "SALA        " +
                              "12345678" + "3     " + "\xe1" + std::string("\x2c\x01\x07\x00", 4) + "N";
  ASSERT_EQ(literal.size(), QwkBlockSize);
  const struct {
    F field;
    std::string value;  // as written: cut to the field's width
    std::string stored; // the field's bytes
  } cases[] = {
      {F::Status, "*", "*"},
      {F::Number, "4711", "4711   "},
      {F::Date, "03-17-97", "03-17-97"},
      {F::Time, "21:05", "21:05"},
      {F::To, "SAMPO SYSOP", "SAMPO SYSOP              "},
      {F::From, "Matti Meik\x84l\x84inen", "Matti Meik\x84l\x84inen        "},
      {F::Subject, "Kokous", "Kokous                   "},
      {F::Password, "SALA", "SALA        "},
      {F::Reference, "123456789", "12345678"},  // cut
      {F::BlockCount, "3", "3     "},
      {F::Active, "\xe1", "\xe1"},
      {F::NetTag, "NO", "N"},
  };
  const auto* bytes = reinterpret_cast<const unsigned char*>(literal.data());
  // Starting from spaces lets a short value such as "4711" match its padded seven-byte field. The
  // loop fills the text fields and the two word writes below fill the rest, so the whole block can
  // be compared only after both.
  std::string written(QwkBlockSize, ' ');
  for (const auto& c : cases) {
    EXPECT_EQ(readQwkField(bytes, c.field), c.stored) << c.stored;
    writeQwkField(written, c.field, c.value);
  }
  EXPECT_EQ(readQwkWord(bytes, F::Conference), 300u);
  EXPECT_EQ(readQwkWord(bytes, F::LogicalNumber), 7u);
  writeQwkWord(written, F::Conference, 300);
  writeQwkWord(written, F::LogicalNumber, 7);
  EXPECT_EQ(written, literal);
  // Block numbers start at 1, so block 3 begins after two blocks: 2 * 128 = 256.
  EXPECT_EQ(qwkBlockOffset(1), 0);
  EXPECT_EQ(qwkBlockOffset(3), 256);
}

TEST(QwkFormatTest, RecordNumbersAsMbfBytes) {
  // The last byte is the exponent plus 0x80, and the bytes before it hold the mantissa, low byte
  // first, without its leading 1 bit. For 3 the exponent is 0x82 - 0x80 = 2 and the mantissa is
  // binary 0.11, or 0.75, so 0.75 * 4 = 3. The largest case, 16777215, is 2^24 - 1 and fills all
  // 24 mantissa bits.
  const struct {
    long number;
    std::string mbf;
  } cases[] = {
      {1, std::string("\x00\x00\x00\x81", 4)},       {2, std::string("\x00\x00\x00\x82", 4)},
      {3, std::string("\x00\x00\x40\x82", 4)},       {128, std::string("\x00\x00\x00\x88", 4)},
      {1305, std::string("\x00\x20\x23\x8b", 4)},    {16777215, std::string("\xff\xff\x7f\x98", 4)},
  };
  for (const auto& c : cases) {
    unsigned char b[MbfSize];
    ASSERT_TRUE(recordNumberToMbf(c.number, b)) << c.number;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b), MbfSize), c.mbf) << c.number;
    EXPECT_EQ(mbfToRecordNumber(reinterpret_cast<const unsigned char*>(c.mbf.data())), c.number) << c.number;
  }
  // Filled with other values first, so the check for zero proves that all four bytes are really
  // written.
  unsigned char b[MbfSize] = {1, 2, 3, 4};
  EXPECT_TRUE(recordNumberToMbf(0, b));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b), MbfSize), std::string(4, '\0'));
  EXPECT_FALSE(recordNumberToMbf(16777216, b));  // more than a mantissa holds

  unsigned char record[QwkIndexRecordSize];
  // The record is the four number bytes followed by one conference byte. Conference 0x1c2 is 450
  // and is stored as 0xc2, the same as conference 194, so the record alone does not tell the two
  // apart.
  ASSERT_TRUE(encodeQwkIndexRecord(3, 0x1c2, record));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(record), QwkIndexRecordSize),
            std::string("\x00\x00\x40\x82\xc2", 5));  // the conference's low byte only
  EXPECT_EQ(qwkIndexRecordNumber(record), 3);
  EXPECT_EQ(qwkIndexFileName(7), "007.NDX");
  EXPECT_EQ(qwkIndexFileName(123), "123.NDX");
}

// An identifier becomes part of a file name, so it must have 1 to 8 characters, and dots, slashes,
// spaces and wildcards are refused. Without that rule "../X" would lead out of the data directory.
TEST(BbsIdTest, OnlySafeIdentifiersPass) {
  for (const char* good : {"MYBBS", "a", "12345678", "_-$#&@!%", "'()^{}~"}) EXPECT_TRUE(isValidBbsId(good)) << good;
  for (const char* bad : {"", "123456789", "../X", "A/B", "..", "A B", "A.B", "A\\B", "\x84X", "*"})
    EXPECT_FALSE(isValidBbsId(bad)) << bad;
}

TEST(BbsIdTest, EachFileOfABoardHasItsNameInData) {
  using F = BoardFile;
  const std::pair<F, const char*> files[] = {
      {F::Info, "DATA/MYBBS.INF"},    {F::Areas, "DATA/MYBBS.BBS"},    {F::Index, "DATA/MYBBS.IND"},
      {F::Text, "DATA/MYBBS.MSG"},    {F::Journal, "DATA/MYBBS.JRN"},  {F::Lock, "DATA/MYBBS.LCK"},
      {F::NewText, "DATA/MYBBS.MSX"}, {F::NewIndex, "DATA/MYBBS.INX"}, {F::Welcome, "DATA/MYBBS.WEL"},
      {F::NewFiles, "DATA/MYBBS.FLS"}, {F::News, "DATA/MYBBS.NWS"},   {F::Goodbye, "DATA/MYBBS.OFF"},
      {F::Stamp, "DATA/MYBBS.PKT"},
  };
  // The identifier is given in mixed case on purpose: the path must come out in upper case, or a
  // file system that tells case apart would see two different boards.
  for (const auto& [file, path] : files) EXPECT_EQ(boardFilePath("MyBbs", file), path);
}

TEST(AreaFileTest, AreaLineOfTheExample) {
  AreaRecord r;
  r.state = AreaState::Defined;
  r.name = "Yleinen";
  r.totalCount = 40;
  r.unreadCount = 3;
  r.personalCount = 1;
  r.firstIndex = 118;
  // The order is area number, total, unread, personal, a fifth number that is 0 here, first index
  // and name. The name comes last because it may contain spaces.
  EXPECT_EQ(formatAreaLine(12, r), "12 40 3 1 0 118 Yleinen");
  r.name.clear();
  r.firstIndex = -2;
  // An empty name still leaves the space after the last number, and a negative first index is
  // written as it is.
  EXPECT_EQ(formatAreaLine(0, r), "0 40 3 1 0 -2 ");
}

TEST_F(FormatsTest, AreaTableHoldsAThousandSparseNumbersInAscendingOrder) {
  AreaTable table = makeAreaTable();
  // Area numbers run from 0 to 32767. Outside that range add() reports failure with a null
  // pointer, while the [] operator throws, so code holding an unchecked number should go through
  // add() or find().
  EXPECT_EQ(table.add(-1), nullptr);
  EXPECT_EQ(table.add(32768), nullptr);
  EXPECT_THROW(table[32768], std::out_of_range);
  // Added out of order, listed ascending; adding again gives the same record.
  for (int k : {32767, 2001, 0, 1001, 2002}) table[k].name = std::to_string(k);
  EXPECT_EQ(table.add(2001)->name, "2001");
  EXPECT_EQ(table.find(1000), nullptr);
  std::vector<int> numbers;
  for (const AreaTable::Entry& e : table) {
    numbers.push_back(e.number);
    EXPECT_EQ(e.record.name, std::to_string(e.number));
  }
  EXPECT_EQ(numbers, (std::vector<int>{0, 1001, 2001, 2002, 32767}));
  // Steps of 7 from 3 give 3, 10, 17 and so on, and the loop ends on the table's size, not on k.
  // The number 4 is never reached this way, so it is still new when the full table has to refuse
  // it.
  for (int k = 3; table.size() < MaxAreas; k += 7) table.add(k);
  EXPECT_TRUE(table.full());
  EXPECT_EQ(table.add(4), nullptr);            // a new number past the thousandth
  EXPECT_NE(table.add(2002), nullptr);         // a held one is still found
  EXPECT_EQ(table.size(), MaxAreas);
}

TEST_F(FormatsTest, AreaFileWritesDefinedAreasInOrderAndReadsBack) {
  AreaTable table = makeAreaTable();
  // Filled in the order 5, 0, 1 to show that the file follows the area numbers and not the order
  // of adding. Area 5 gets the total 5 + 1 = 6 and the first index 5 * 2 = 10.
  for (int k : {5, 0, 1}) {
    table[k].state = AreaState::Defined;
    table[k].name = "Alue " + std::to_string(k);
    table[k].totalCount = static_cast<std::int16_t>(k + 1);
    table[k].firstIndex = static_cast<std::int16_t>(k * 2);
  }
  std::string bytes = formatAreaFile(3, table, 9);
  EXPECT_EQ(bytes, "3\r\n\r\n\r\n0 1 0 0 0 0 Alue 0\r\n1 2 0 0 0 2 Alue 1\r\n5 6 0 0 0 10 Alue 5\r\n9\r\n");
  test::writeFile(dir_ + "X.BBS", bytes);
  TextReader in(dir_ + "X.BBS");
  long n = 0;
  ASSERT_TRUE(in.readInt(n));
  EXPECT_EQ(n, 3);
  // The two empty lines after the count are not read here by hand; reading a number passes over
  // them.
  AreaNumbers line = readAreaNumbers(in);
  EXPECT_EQ(line.read, 6);
  EXPECT_EQ(line.value[0], 0);
  // Reading the numbers stops right after the sixth, so the name still has its leading space. This
  // rest of the line must be taken before the next area's numbers are read.
  EXPECT_EQ(in.readLine(79), " Alue 0");
  line = readAreaNumbers(in);
  EXPECT_EQ(in.readLine(79), " Alue 1");
  line = readAreaNumbers(in);
  EXPECT_EQ(line.value[0], 5);
  EXPECT_EQ(line.value[5], 10);
  EXPECT_EQ(in.readLine(79), " Alue 5");
  long count = 0;
  ASSERT_TRUE(in.readInt(count));
  EXPECT_EQ(count, 9);
}

TEST(AreaFileTest, DamagedLineStopsAtTheFirstBadNumber) {
  std::string dir = test::makeTempDir("kvl-area");
  test::writeFile(dir + "X.BBS", "1\r\n\r\n\r\n4 10 x 1 0 0 Nimi\r\n");
  TextReader in(dir + "X.BBS");
  long n;
  in.readInt(n);
  AreaNumbers line = readAreaNumbers(in);
  // 4 and 10 are read and "x" stops the line, so the count says how many values may be used. The
  // reader is no longer good afterwards, and a caller that goes on must deal with that first.
  EXPECT_EQ(line.read, 2);
  EXPECT_FALSE(in.good());
  test::removeTree(dir);
}

TEST(BbsInfoTest, SevenLinesEvenWhenFieldsAreEmpty) {
  BbsInfo info{"MYBBS", "Testi BBS", "", "Matti Meik\x84l\x84inen", "03-17-1997,21:05:00", 12, 3};
  // The empty third field still gets its own line. Leaving it out would move each later field up
  // by one, and readers find these fields by line number.
  EXPECT_EQ(formatBbsInfo(info),
            "MYBBS\r\nTesti BBS\r\n\r\nMatti Meik\x84l\x84inen\r\n03-17-1997,21:05:00\r\n12\r\n3\r\n");
}

// Builds a record whose values depend on i, so that swapped or shifted records show up in a
// comparison. Odd entries are personal and entry 0 alone is first in its area. Entry 1304, for
// example, gets area 305, offset 1404000 and 105 lines.
MessageEntry sampleEntry(int i) {
  MessageEntry e;
  e.flags = static_cast<std::uint8_t>(MessageFlag::Present | (i % 2 ? MessageFlag::Personal : 0) | (i == 0 ? MessageFlag::FirstInArea : 0));
  e.flags2 = static_cast<std::uint8_t>(i & 7);
  setField(e.from, "MATTI MEIK\x84L\x84INEN       ");
  setField(e.to, "ALL                      ");
  setField(e.subject, "Aihe " + std::to_string(i) + std::string(25 - 5 - std::to_string(i).size(), ' '));
  setField(e.date, "17.03.97");
  e.area = static_cast<std::int16_t>(i % 999);
  e.msgOffset = 100000 + i * 1000;
  e.lineCount = static_cast<std::int16_t>(i % 120 + 1);
  return e;
}

TEST(IndexRecordTest, LayoutIsLittleEndianAtFixedOffsets) {
  MessageEntry e = sampleEntry(1);
  e.area = 0x1234;
  e.msgOffset = 0x01020304;
  e.lineCount = -2;
  unsigned char rec[IndexRecordSize];
  encodeIndexRecord(e, rec);
  EXPECT_EQ(rec[0], e.flags);
  EXPECT_EQ(rec[1], e.flags2);
  EXPECT_EQ(std::memcmp(rec + 2, "MATTI MEIK\x84L\x84INEN       ", 25), 0);
  EXPECT_EQ(std::memcmp(rec + 27, "ALL", 3), 0);
  EXPECT_EQ(std::memcmp(rec + 77, "17.03.97", 8), 0);
  // From byte 85 on come the area in two bytes, the text offset in four and the line count in two,
  // each with its low byte first. The line count is signed: -2 is stored as FE FF and must come
  // back as -2.
  const unsigned char tail[] = {0x34, 0x12, 0x04, 0x03, 0x02, 0x01, 0xFE, 0xFF};
  EXPECT_EQ(std::memcmp(rec + 85, tail, 8), 0);
  MessageEntry back = decodeIndexRecord(rec);
  EXPECT_EQ(back.area, 0x1234);
  EXPECT_EQ(back.msgOffset, 0x01020304);
  EXPECT_EQ(back.lineCount, -2);
  EXPECT_EQ(fieldText(back.from), "MATTI MEIK\x84L\x84INEN       ");
}

TEST(IndexRecordTest, FieldIsCutAtItsFirstNul) {
  unsigned char rec[IndexRecordSize] = {};
  // Subject is the 25-byte field at offset 52. Its text ends at the NUL, but the bytes behind it
  // are kept in the entry, so rewriting a record that nobody changed leaves the file identical.
  std::memcpy(rec + 52, "Abc\0garbage after the nul", 25);
  MessageEntry e = decodeIndexRecord(rec);
  EXPECT_EQ(fieldText(e.subject), "Abc");
  unsigned char again[IndexRecordSize];
  encodeIndexRecord(e, again);
  EXPECT_EQ(std::memcmp(rec, again, IndexRecordSize), 0);  // stored bytes kept
}

TEST_F(FormatsTest, FullIndexRoundTripsByteForByte) {
  // A board as full as the old bound of 1305 allowed.
  constexpr int OldFullBoard = 1305;
  std::vector<MessageEntry> entries;
  for (int i = 0; i < OldFullBoard; ++i) entries.push_back(sampleEntry(i));
  std::string bytes = encodeIndex(entries);
  // 1305 records of 93 bytes each.
  EXPECT_EQ(bytes.size(), 121365u);
  // 50 bytes are less than one record of 93, so neither the count nor the reading may include
  // them. decodeIndex() below has to drop the same rest.
  test::writeFile(dir_ + "X.IND", bytes + std::string(50, 'z'));  // a truncated last record
  IndexReader in;
  ASSERT_TRUE(in.open(dir_ + "X.IND"));
  EXPECT_EQ(in.recordCount(), OldFullBoard);
  std::vector<MessageEntry> back;
  MessageEntry e;
  while (in.next(e)) back.push_back(e);
  ASSERT_EQ(back.size(), entries.size());
  EXPECT_EQ(encodeIndex(back), bytes);
  EXPECT_EQ(encodeIndex(decodeIndex(bytes + std::string(50, 'z'))), bytes);
  // Record numbers start at 0, so 1304 is the last one. The loop above has already run into the
  // end of the file, so this also shows that seeking makes the reader usable again.
  ASSERT_TRUE(in.seekRecord(1304));
  ASSERT_TRUE(in.next(e));
  EXPECT_EQ(e.msgOffset, 100000 + 1304 * 1000);
}

TEST_F(FormatsTest, TextBlocksAppendAtTheFileEndAndReadBack) {
  std::string path = dir_ + "X.MSG";
  MessageTextAppender out;
  ASSERT_TRUE(out.open(path));
  EXPECT_EQ(out.offset(), 0);
  out.writeLine("   1234 17.03.97 21.05");
  out.writeLine("(12:Yleinen) Kokous                  ");
  out.writeLine("Rivi yksi");
  // CR, LF and 0x1a each become a space. A line break left inside the text would split it in two,
  // and a block's length is counted in lines.
  out.writeLine("cr\rlf\nend\x1a");
  out.writeLine("");
  out.writeLine("    ");
  // The offset must be taken before the block's first line is written, since it is what the index
  // stores to find the block again. That line has 22 characters plus CR LF, hence the 24 below.
  long second = out.offset();
  out.writeLine("   1235 17.03.97 21.06");
  ASSERT_TRUE(out.close());
  EXPECT_EQ(second, static_cast<long>(test::readFile(path).size()) - 24);

  MessageTextAppender more;
  // Opening an existing file goes on at its end: the offset starts at the old size and not at 0.
  ASSERT_TRUE(more.open(path));
  EXPECT_EQ(more.offset(), second + 24);
  more.close();

  TextReader in(path);
  TextBlock block;
  // The line count leaves out the two header lines. Four body lines were written and three are
  // asked for, so the line of spaces stays unread.
  ASSERT_TRUE(readTextBlock(in, 0, 3, 79, block));
  EXPECT_EQ(block.line1, "   1234 17.03.97 21.05");
  EXPECT_EQ(block.line2, "(12:Yleinen) Kokous                  ");
  EXPECT_EQ(block.body, (std::vector<std::string>{"Rivi yksi", "cr lf end ", ""}));
  // With a count of 0 just the header lines are read, from the offset noted while writing.
  ASSERT_TRUE(readTextBlock(in, second, 0, 79, block));
  EXPECT_EQ(block.line1, "   1235 17.03.97 21.06");
}

TEST_F(FormatsTest, SideFileCopySplitsLongLinesAndSkipsMissingSource) {
  test::writeFile(dir_ + "SRC", std::string(300, 'a') + "\nb\r\nlast");
  copyTextFile(dir_ + "SRC", dir_ + "X.WEL");
  // A line is cut into pieces of at most 255 characters, so 300 become 255 and 45 on two lines. A
  // bare LF is turned into CR LF, and the last line gets the line break it lacked.
  EXPECT_EQ(test::readFile(dir_ + "X.WEL"), std::string(255, 'a') + "\r\n" + std::string(45, 'a') + "\r\nb\r\nlast\r\n");
  // A missing source leaves the earlier copy as it was, neither emptied nor removed.
  copyTextFile(dir_ + "MISSING", dir_ + "X.WEL");
  EXPECT_EQ(test::readFile(dir_ + "X.WEL").substr(0, 3), "aaa");
}

// Two replies in slots 0 and 1, the second one private. The last value is the area: 12 and 3.
ReplyTable sampleReplies() {
  ReplyTable t{};
  t[0] = {ReplyFlag::Saved, "SYSOP", "Kokous", "1234    ", 0, 12};
  t[1] = {static_cast<std::int16_t>(ReplyFlag::Saved | ReplyFlag::Private), "ALL", "Kysymys", "        ", 0, 3};
  return t;
}

TEST(ReplyIndexTest, ExampleLinesByteForByte) {
  // After the count, each line has the slot, flags, area and a further number, then the texts,
  // each led by the separator byte 0xe3. Saved is 1 and Saved with Private is 3. The literals are
  // split after \xe3 because a hex escape takes in all hex digits that follow, and "1234" or the A
  // of "ALL" would become part of it.
  EXPECT_EQ(formatReplyIndex(sampleReplies()),
            "2\r\n0 1 12 0 \xe3SYSOP\xe3Kokous\xe3" "1234    \r\n1 3 3 0 \xe3" "ALL\xe3Kysymys\xe3        \r\n");
}

TEST_F(FormatsTest, ReplyIndexReadsBackByBothRuleSets) {
  ReplyTable t = sampleReplies();
  // Empty texts must survive as empty fields between two separators; if they were skipped, the
  // reference would be taken for the recipient.
  t[2] = {ReplyFlag::Saved, "", "", "        ", 0, 7};
  test::writeFile(dir_ + "X.KND", formatReplyIndex(t));
  ReplyTable back{};
  bool found = false;
  EXPECT_EQ(loadReplyTable(dir_ + "X.KND", back, &found), 3);
  EXPECT_TRUE(found);
  EXPECT_EQ(formatReplyIndex(back), formatReplyIndex(t));
  EXPECT_EQ(back[1].flags, ReplyFlag::Saved | ReplyFlag::Private);
  EXPECT_EQ(back[2].to, "");
  // This second reader returns the records as a list in file order, where loadReplyTable() places
  // them by slot.
  auto records = readReplyRecords(dir_ + "X.KND");
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].reference, "1234    ");
  EXPECT_EQ(records[2].area, 7);
}

TEST_F(FormatsTest, ReaderRulesForDamagedIndexes) {
  struct Case {
    const char* name;
    std::string bytes;
    int used;
    std::vector<int> slots;
  };
  const std::string f = "\xe3";
  // A negative slot ends the load, so slot 2 behind it is lost, while a slot above 99 is passed
  // over and the next line still counts. The result is the number of slots in use and not of lines
  // read: two records for slot 3 give 1. A count of 5 with one line simply ends with the file.
  const Case cases[] = {
      {"flags 2 loads as 3", "1\r\n4 2 1 0 " + f + "A" + f + "B" + f + "        \r\n", 1, {4}},
      {"negative slot ends the load", "3\r\n0 1 1 0 " + f + "A" + f + "B" + f + "        \r\n-1 1 1 0 " + f + "A" + f + "B" + f + "        \r\n2 1 1 0 " + f + "A" + f + "B" + f + "        \r\n", 1, {0}},
      {"slot above 99 is skipped", "2\r\n100 1 1 0 " + f + "A" + f + "B" + f + "        \r\n5 1 1 0 " + f + "A" + f + "B" + f + "        \r\n", 1, {5}},
      {"later record replaces an earlier one", "2\r\n3 1 1 0 " + f + "A" + f + "B" + f + "        \r\n3 3 2 0 " + f + "C" + f + "D" + f + "        \r\n", 1, {3}},
      {"count larger than the lines", "5\r\n1 1 1 0 " + f + "A" + f + "B" + f + "        \r\n", 1, {1}},
      {"empty file", "", 0, {}},
  };
  for (const auto& c : cases) {
    test::writeFile(dir_ + "X.KND", c.bytes);
    ReplyTable t{};
    EXPECT_EQ(loadReplyTable(dir_ + "X.KND", t), c.used) << c.name;
    for (int s : c.slots) EXPECT_NE(t[s].flags & ReplyFlag::Saved, 0) << c.name;
  }
  // The loop above tests just the Saved bit. Here the exact value is checked: flags 2 gains the
  // Saved bit, 2 | 1 = 3.
  test::writeFile(dir_ + "X.KND", "1\r\n4 2 1 0 " + f + "A" + f + "B" + f + "        \r\n");
  ReplyTable t{};
  loadReplyTable(dir_ + "X.KND", t);
  EXPECT_EQ(t[4].flags, 3);
}

TEST_F(FormatsTest, LongFieldsAreCut) {
  const std::string f = "\xe3";
  // The 300 t's are read up to their separator and then cut to 25. If reading stopped at the 25th,
  // the other 275 would end up in the subject.
  test::writeFile(dir_ + "X.KND", "1\r\n0 1 1 0 " + f + std::string(300, 't') + f + std::string(30, 's') + f + "12345678\r\n");
  ReplyTable t{};
  ASSERT_EQ(loadReplyTable(dir_ + "X.KND", t), 1);
  EXPECT_EQ(t[0].to, std::string(25, 't'));
  EXPECT_EQ(t[0].subject, std::string(25, 's'));
  EXPECT_EQ(t[0].reference, "12345678");
}

TEST(ReplyStoreTest, FindsTheReplyIndexesOfEveryBoard) {
  // The search takes no directory and looks in REPLY under the current one, so the test has to run
  // inside an install directory of its own.
  test::CurrentInstallDir install("kvl-store");
  ASSERT_TRUE(install.entered());
  // Near misses must stay out: a reply text, another extension, and a name that is just "KND"
  // without a dot.
  for (const char* name : {"ALFA.KND", "ALFA.0", "BEETA.KND", "BEETA.KNX", "KND"})
    test::writeFile("REPLY/" + std::string(name), "");
  std::vector<std::string> found = findReplyIndexes();
  // A directory lists its files in no fixed order, so the names are sorted before comparing.
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{"ALFA.KND", "BEETA.KND"}));
}

TEST_F(FormatsTest, ReferenceIsTheRestOfItsLineCutOrFilledToEight) {
  const std::string f = "\xe3";
  // The reference has no closing separator and runs to the end of its line. It comes out eight
  // characters wide: ten digits lose the last two, and "12" is filled up with six spaces.
  test::writeFile(dir_ + "X.KND", "3\r\n0 1 1 0 " + f + "A" + f + "B" + f + "1234567890\r\n1 3 2 0 " + f + "C" + f + "D" +
                                      f + "12\r\n2 1 3 0 " + f + "E" + f + "F" + f + "        \r\n");
  auto records = readReplyRecords(dir_ + "X.KND");
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].reference, "12345678");
  EXPECT_EQ(records[1].slot, 1);
  EXPECT_EQ(records[1].to, "C");
  EXPECT_EQ(records[1].reference, "12      ");
  EXPECT_EQ(records[2].slot, 2);
  EXPECT_EQ(records[2].area, 3);
}

TEST(ReplyPathsTest, NamesAreUpperCase) {
  EXPECT_EQ(replyIndexPath("MyBbs"), "REPLY/MYBBS.KND");
  // The slot number is the extension, written without leading zeros.
  EXPECT_EQ(replyTextPath("MyBbs", 17), "REPLY/MYBBS.17");
}

}  // namespace
}  // namespace kvl
