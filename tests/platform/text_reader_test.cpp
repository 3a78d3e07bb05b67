/*
 * Checks TextReader on files written for each test: line reads with a maximum, whole-line reads,
 * numbers, delimited fields, offsets and seeks, and what good() says after them. The small cases
 * pin the rules down one at a time, with the expected text beside the input. The large test
 * compares the reads of a 200000 byte text with ModelStream, which applies the same rules to a
 * string one character at a time and so has no buffer edges. A rule that changes has to change in
 * both the reader and the model.
 */
#include "platform/text_reader.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <vector>

#include "tests/support/temp_dir_test.h"
#include "tests/support/temp_install.h"

namespace kvl {
namespace {

class TextReaderTest : public test::TempDirTest {
 protected:
  TextReaderTest() : TempDirTest("kvl-text") {}
  // Each call writes the same f.txt, so a path from an earlier call now leads to the new bytes,
  // and a reader opened on it before should be done reading.
  std::string file(std::string_view bytes) {
    std::string path = dir_ + "f.txt";
    test::writeFile(path, bytes);
    return path;
  }
};

struct LineCase {
  const char* name;
  std::string bytes;
  std::size_t max;
  std::vector<std::string> lines;  // what successive reads return
  std::vector<bool> goodAfter;     // good() after each read
};

TEST_F(TextReaderTest, LineReadsFollowTheStreamRules) {
  // The last case returns all five characters yet leaves good() false: after the maximum the
  // reader looks for a line end and meets the end of the file instead. In the third, the character
  // after the maximum is no line end, so "fgh" is left for the next read.
  const std::vector<LineCase> cases = {
      {"crlf and bare lf end lines", "ab\r\ncd\nef\r\n", 10, {"ab", "cd", "ef"}, {true, true, true}},
      {"line of exactly the maximum takes its line end", "abcde\r\nxy\r\n", 5, {"abcde", "xy"}, {true, true}},
      {"longer line leaves its rest", "abcdefgh\r\n", 5, {"abcde", "fgh"}, {true, true}},
      {"last line without a line end", "ab\r\ncd", 10, {"ab", "cd", ""}, {true, false, false}},
      {"0x1a ends the file", "ab\r\n\x1a" "cd\r\n", 10, {"ab", ""}, {true, false}},
      {"empty lines count", "\r\n\r\nx\r\n", 10, {"", "", "x"}, {true, true, true}},
      {"lone cr is a character", "a\rb\r\n", 10, {"a\rb"}, {true}},
      {"maximum reached at the end of the file", "abcde", 5, {"abcde", ""}, {false, false}},
  };
  for (const auto& c : cases) {
    TextReader in(file(c.bytes));
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_EQ(in.readLine(c.max), c.lines[i]) << c.name << " read " << i;
      EXPECT_EQ(in.good(), c.goodAfter[i]) << c.name << " read " << i;
    }
    // Read into one string, whose earlier text never stays.
    TextReader again(file(c.bytes));
    std::string line = "earlier text";
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      again.readLine(line, c.max);
      EXPECT_EQ(line, c.lines[i]) << c.name << " read " << i << " into a string";
      EXPECT_EQ(again.good(), c.goodAfter[i]) << c.name << " read " << i << " into a string";
    }
  }
}

TEST_F(TextReaderTest, WholeLineReadsKeepTheirStartAndDropTheRest) {
  // A line far past the buffer's first read and the rest's chunks, one
  // exactly at what is kept, one without its line end.
  const std::string longLine(10000, 'x');
  const std::string path = file("abcdef\r\n" + longLine + "y\r\nabc\r\nnext\r\nlast");
  // With 3 kept, "abcdef" gives "abc" and the next read starts at the following line, not at
  // "def". "last" has no line end, so "las" comes with good() false, and one more read gives an
  // empty string.
  const std::vector<std::pair<std::string, bool>> expected = {
      {"abc", true}, {"xxx", true}, {"abc", true}, {"nex", true}, {"las", false}, {"", false}};
  TextReader returned(path), filled(path);
  std::string line = "earlier text";
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(returned.readWholeLine(3), expected[i].first) << "line " << i;
    EXPECT_EQ(returned.good(), expected[i].second) << "line " << i;
    filled.readWholeLine(line, 3);
    EXPECT_EQ(line, expected[i].first) << "line " << i << " into a string";
    EXPECT_EQ(filled.good(), expected[i].second) << "line " << i << " into a string";
  }
}

TEST_F(TextReaderTest, HundredCharacterLineReadWith79) {
  std::string line(100, 'x');
  TextReader in(file(line + "\r\nnext\r\n"));
  EXPECT_EQ(in.readLine(79), std::string(79, 'x'));
  EXPECT_EQ(in.readLine(79), std::string(21, 'x'));
  EXPECT_EQ(in.readLine(79), "next");
  EXPECT_TRUE(in.good());
}

TEST_F(TextReaderTest, IniLineTenWithAndWithoutItsLineBreak) {
  std::string nine;
  for (int i = 1; i <= 9; ++i) nine += "line" + std::to_string(i) + "\r\n";
  for (bool withBreak : {true, false}) {
    TextReader in(file(nine + "ten" + (withBreak ? "\r\n" : "")));
    for (int i = 1; i <= 9; ++i) in.readLine(63);
    EXPECT_TRUE(in.good());
    EXPECT_EQ(in.readLine(63), "ten");
    EXPECT_EQ(in.good(), withBreak);
  }
}

TEST_F(TextReaderTest, NumbersSkipWhiteSpaceAndLineEnds) {
  TextReader in(file("3\r\n\r\n\r\n12 40 -3 x"));
  long v = 0;
  ASSERT_TRUE(in.readInt(v));
  EXPECT_EQ(v, 3);
  ASSERT_TRUE(in.readInt(v));
  EXPECT_EQ(v, 12);
  ASSERT_TRUE(in.readInt(v));
  EXPECT_EQ(v, 40);
  ASSERT_TRUE(in.readInt(v));
  EXPECT_EQ(v, -3);
  EXPECT_TRUE(in.good());
  EXPECT_FALSE(in.readInt(v));
  EXPECT_FALSE(in.good());
  EXPECT_EQ(in.readLine(10), "");
}

TEST_F(TextReaderTest, NumberAtTheEndOfTheFileLeavesTheStreamNotGood) {
  TextReader in(file("  42"));
  long v = 0;
  // The digits end only where the file does, so the number is valid while good() is already false.
  // A caller has to go by the result of readInt.
  EXPECT_TRUE(in.readInt(v));
  EXPECT_EQ(v, 42);
  EXPECT_FALSE(in.good());
}

TEST_F(TextReaderTest, ReadUntilDelimiter) {
  TextReader in(file("0 1 12 0 \xe3SYSOP\xe3Kokous\xe3" "1234    \r\n"));
  long v;
  for (int i = 0; i < 4; ++i) in.readInt(v);
  EXPECT_EQ(in.readUntil('\xe3', 1000), " ");
  EXPECT_EQ(in.readUntil('\xe3', 1000), "SYSOP");
  EXPECT_EQ(in.readUntil('\xe3', 3), "Kok");
  EXPECT_EQ(in.readUntil('\xe3', 1000), "ous");
  EXPECT_EQ(in.readLine(8), "1234    ");
  EXPECT_TRUE(in.good());
  EXPECT_EQ(in.readLine(8), "");
  EXPECT_FALSE(in.good());
}

TEST_F(TextReaderTest, ReadUntilCanStopAtTheLineEnd) {
  TextReader in(file("Nimi ilman pilkkua\r\n1234,MYBBS\r\n"));
  // With the last argument true a line end closes the field as the comma does, and is taken with
  // it. Otherwise the first field would run on into the next line, up to the comma after 1234.
  EXPECT_EQ(in.readUntil(',', 99, true), "Nimi ilman pilkkua");
  EXPECT_EQ(in.readUntil(',', 99, true), "1234");
  EXPECT_EQ(in.readLine(99), "MYBBS");
}

TEST_F(TextReaderTest, OffsetsCountStoredBytesAndSeekClearsTheState) {
  TextReader in(file("ab\r\ncd\nef\r\n"));
  EXPECT_EQ(in.tell(), 0);
  in.readLine(10);
  // "ab" and its CR LF are 4 stored bytes, though the pair counts as one line end; "cd" with its
  // bare LF adds 3, which makes 7.
  EXPECT_EQ(in.tell(), 4);
  in.readLine(10);
  EXPECT_EQ(in.tell(), 7);
  in.readLine(10);
  in.readLine(10);
  EXPECT_FALSE(in.good());
  ASSERT_TRUE(in.seek(4));
  EXPECT_TRUE(in.good());
  EXPECT_EQ(in.readLine(10), "cd");
}

TEST_F(TextReaderTest, MaximumStopBeforeCrLfKeepsOffsetsRight) {
  TextReader in(file("abc\r\nd\r\n"));
  EXPECT_EQ(in.readLine(3), "abc");
  EXPECT_EQ(in.tell(), 5);
  EXPECT_EQ(in.readLine(3), "d");
  EXPECT_EQ(in.tell(), 8);
}

TEST(ParseLeadingIntTest, AtoiRules) {
  const std::vector<std::pair<std::string, long>> cases = {
      {"  12x", 12}, {"\t-5", -5}, {"+7", 7}, {"abc", 0}, {"", 0}, {"32767", 32767}, {" 1 2", 1}};
  for (const auto& [text, value] : cases) EXPECT_EQ(parseLeadingInt(text), value) << text;
}

TEST_F(TextReaderTest, MissingFileIsNotCreated) {
  TextReader in;
  EXPECT_FALSE(in.open(dir_ + "none.txt"));
  EXPECT_FALSE(in.good());
  EXPECT_EQ(in.readLine(10), "");
  std::string lines[2];
  EXPECT_FALSE(readLeadingLines(dir_ + "none.txt", 2, 79, lines));
  // A second refusal shows that neither the first open nor readLeadingLines made the file.
  TextReader again;
  EXPECT_FALSE(again.open(dir_ + "none.txt"));
}

}  // namespace
}  // namespace kvl

namespace kvl {
namespace {

// A plain model of the stream over a string, to check the buffered reader
// where lines, CR LF pairs and seeks fall across its buffer edges.
struct ModelStream {
  // Held by reference, so the string has to outlive the model.
  const std::string& s;
  std::size_t pos = 0;
  bool good = true;
  int get() {
    // The end and 0x1A both give -1 without moving pos, so a later call gives -1 again.
    if (pos >= s.size() || s[pos] == '\x1a') return -1;
    if (s[pos] == '\r' && pos + 1 < s.size() && s[pos + 1] == '\n') {
      pos += 2;
      return '\n';
    }
    // Through unsigned char a byte of 0x80 or more stays positive; 0xFF as a signed char would be
    // -1 and look like the end.
    return static_cast<unsigned char>(s[pos++]);
  }
  // The next character; false at the end, which leaves the stream not good.
  bool next(int& c) {
    const std::size_t before = pos;
    c = get();
    if (c >= 0) return true;
    good = false;
    pos = before;
    return false;
  }
  std::string readLine(std::size_t max) {
    std::string line;
    if (!good) return line;
    int c = 0;
    while (line.size() < max) {
      if (!next(c) || c == '\n') return line;
      line += static_cast<char>(c);
    }
    // A line end right after the maximum goes with the line.
    const std::size_t before = pos;
    // Another character is put back for the next read: with max 5, "abcdefgh" leaves pos at 5, on
    // 'f'. At the end of the string next() has set good to false, though the line itself is full.
    if (next(c) && c != '\n') pos = before;
    return line;
  }
  // The first `keep` characters of a line, the rest of it dropped.
  std::string readWholeLine(std::size_t keep) {
    std::string line;
    if (!good) return line;
    int c = 0;
    // The loop goes on after `keep` is full, so the line end is taken even when nothing is kept.
    while (next(c) && c != '\n')
      if (line.size() < keep) line += static_cast<char>(c);
    return line;
  }
};

// Reads both to the end, a line at a time, and checks each line, the
// state after it and the offset; returns the number of reads, or -1 at
// the first difference.
int sameReadsToTheEnd(TextReader& in, ModelStream& model, const std::function<std::string(TextReader&)>& read,
                      const std::function<std::string(ModelStream&)>& readModel, const std::string& what) {
  int lines = 0;
  while (model.good) {
    const std::string expected = readModel(model);
    const std::string got = read(in);
    // The offset counts only while the model is good; after the read that meets the end, tell() is
    // not compared.
    const bool same = got == expected && in.good() == model.good && (!model.good || in.tell() == static_cast<long>(model.pos));
    EXPECT_TRUE(same) << what << " line " << lines << ": " << testing::PrintToString(got) << " for "
                      << testing::PrintToString(expected) << ", good " << in.good() << " offset " << in.tell()
                      << " for " << model.pos;
    if (!same) return -1;
    ++lines;
  }
  return lines;
}

TEST_F(TextReaderTest, BufferEdgesDoNotChangeWhatIsRead) {
  // Lines of every length around the buffer sizes, CR LF pairs split at
  // 4096 and 65536, bare LFs and lone CRs.
  std::string bytes;
  unsigned seed = 7;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  while (bytes.size() < 200000) {
    std::size_t len = next() % 150;
    for (std::size_t i = 0; i < len; ++i) bytes += static_cast<char>('a' + next() % 26);
    unsigned end = next() % 10;
    // One end in ten is a bare LF, one a lone CR, which joins two stretches into one line, and the
    // rest are CR LF.
    bytes += end == 0 ? "\n" : end == 1 ? "\r" : "\r\n";
  }
  // CR becomes the last byte before each edge and LF the first after it, so a reader that fills
  // its buffer up to 4096 sees only half a pair.
  for (std::size_t edge : {4096u, 65536u, 131072u}) {
    bytes[edge - 1] = '\r';
    bytes[edge] = '\n';
  }
  bytes += "tail without end";
  std::string path = file(bytes);
  for (std::size_t max : {79u, 255u, 5000u}) {
    TextReader in(path);
    ModelStream model{bytes};
    // A stretch averages about 76 bytes with its end, so 200000 bytes hold some 2600 of them and
    // about 2350 line ends. The lower bound catches a comparison that stopped early, and the -1 of
    // a difference.
    EXPECT_GT(sameReadsToTheEnd(in, model, [max](TextReader& r) { return r.readLine(max); },
                                [max](ModelStream& m) { return m.readLine(max); }, "max " + std::to_string(max)),
              2000);
  }
  // Seeks back and forth, inside and outside what was read last.
  TextReader in(path);
  // Byte 4095 is the CR of a split pair and 4097 the byte after its LF; 65537 is the byte after
  // the LF at the next edge.
  for (long offset : {150000L, 4095L, 4097L, 65530L, 10L, 199000L, 65537L, 0L}) {
    ASSERT_TRUE(in.seek(offset));
    ModelStream model{bytes, static_cast<std::size_t>(offset)};
    for (int i = 0; i < 5; ++i) ASSERT_EQ(in.readLine(79), model.readLine(79)) << "offset " << offset;
    EXPECT_EQ(in.tell(), static_cast<long>(model.pos)) << "offset " << offset;
  }
  // Whole lines too, with 0x1A ending the text past the last edge.
  std::string ended = bytes;
  ended[150000] = '\x1a';
  const std::string endedPath = file(ended);
  for (std::size_t keep : {0u, 3u, 79u, 5000u}) {
    TextReader whole(endedPath);
    ModelStream model{ended};
    EXPECT_GT(sameReadsToTheEnd(whole, model, [keep](TextReader& r) { return r.readWholeLine(keep); },
                                [keep](ModelStream& m) { return m.readWholeLine(keep); }, "keep " + std::to_string(keep)),
              1500);
  }
}

}  // namespace
}  // namespace kvl

namespace kvl {
namespace {

TEST(TextReaderSpecialFiles, FifoIsRefusedInsteadOfBlocking) {
  std::string dir = test::makeTempDir("kvl-fifo");
  ASSERT_EQ(::mkfifo((dir + "KUVELO.INI").c_str(), 0600), 0);
  TextReader in;
  EXPECT_FALSE(in.open(dir + "KUVELO.INI"));
  EXPECT_FALSE(in.open("/dev/zero"));
  ASSERT_TRUE(in.open(dir));  // a directory opens but cannot be read
  EXPECT_EQ(in.readLine(79), "");
  // A directory gives the same empty line as a file that has ended; ioError() tells them apart.
  EXPECT_TRUE(in.ioError());
  test::removeTree(dir);
}

}  // namespace
}  // namespace kvl
