// A message base and reply store damaged by hand, then used by every
// program in turn: the reader opens the board, reads and leaves it, the
// cleaner compacts, the packer packs, the importer imports a new packet.
// None may crash, hang or touch anything outside the installation, and no
// stored message the damage left readable may be lost.
#include <algorithm>
#include <functional>

#include "common/area_file.h"
#include "common/reply_store.h"
#include "platform/file_io.h"
#include "tests/hostile/hostile_support.h"

namespace kvl::test {
namespace {

// Path prefixes for the closing check. Everything else in the installation must match the snapshot
// SetUp takes after the damage.
const std::vector<std::string> AnyProgramMayChange = {"DATA/", "REPLY/", "PAKETIT/", "VASTAUS/", "TMP/KUVELO$"};

std::string knd(const std::vector<std::string>& lines) { return crlfLines(lines); }
// The byte that separates the text fields of a .KND line. It is joined on as a string of its own
// because a hex escape has no fixed length: written as one literal, "\xe3" followed by "Eka" would
// take the E as a further hex digit.
const std::string E = "\xe3";

struct Damage {
  const char* name;
  std::function<void(const std::string& dataDir, const std::string& replyDir)> apply;
  // Entries that omit this get true. Only ind_of_92_bytes sets it to false: records are 93 bytes,
  // so not even one whole record remains.
  bool storedSurvive = true;  // the damage leaves the stored records readable
};

// How a case is named in test output.
void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

// Rewrites one line of a CRLF file, counting from 1. A lineNo beyond the last line makes at()
// throw, so a case cannot silently leave its file undamaged.
void replaceLine(const std::string& path, int lineNo, const std::string& text) {
  std::string bytes = readFile(path);
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t end = bytes.find("\r\n", pos);
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(bytes.substr(pos, end - pos));
    // For a last line without CRLF, end is the file size, so this steps past it and ends the loop.
    pos = end + 2;
  }
  lines.at(static_cast<std::size_t>(lineNo - 1)) = text;
  writeFile(path, crlfLines(lines));
}

// Each case edits the good files that SetUp has just written. Both directory arguments end in a
// slash, so file names are simply appended.
const Damage Damages[] = {
    {"bbs_count_2000000", [](const std::string& d, const std::string&) { replaceLine(d + "TESTBBS.BBS", 1, "2000000"); }},
    {"bbs_count_huge", [](const std::string& d, const std::string&) { replaceLine(d + "TESTBBS.BBS", 1, "99999999999999999999"); }},
    {"bbs_negative_numbers",
     [](const std::string& d, const std::string&) { replaceLine(d + "TESTBBS.BBS", 4, "0 -3 -1 -1 -1 -5 Yleinen"); }},
    {"bbs_area_1000",
     [](const std::string& d, const std::string&) {
       std::string b = readFile(d + "TESTBBS.BBS");
       // Replaces the one-digit count at the start with 3, keeps everything up to the final "6"
       // line, then adds an area numbered 1000 and puts the "6" line back.
       writeFile(d + "TESTBBS.BBS", "3" + b.substr(1, b.rfind("6\r\n") - 1) + "1000 3 3 0 0 0 Liikaa\r\n6\r\n");
     }},
    {"bbs_missing_lines",
     [](const std::string& d, const std::string&) {
       std::string b = readFile(d + "TESTBBS.BBS");
       // Cuts the file just before the first "1 3 3". That text must be present: with npos, substr
       // would copy the whole file and nothing would be damaged.
       writeFile(d + "TESTBBS.BBS", b.substr(0, b.find("1 3 3")));
     }},
    {"ind_of_92_bytes", [](const std::string& d, const std::string&) { writeFile(d + "TESTBBS.IND", readFile(d + "TESTBBS.IND").substr(0, 92)); },
     false},
    {"ind_of_1306_records",
     [](const std::string& d, const std::string&) {
       std::string ind = readFile(d + "TESTBBS.IND");
       std::string last = ind.substr(ind.size() - IndexRecordSize);
       // Sets the whole first byte, so every appended copy carries just the Present flag. Starting
       // from six records, the loop adds 1300 copies with the same subject and text offset.
       last[0] = static_cast<char>(MessageFlag::Present);
       while (ind.size() < 1306 * IndexRecordSize) ind += last;
       writeFile(d + "TESTBBS.IND", ind);
     }},
    {"ind_offsets_beyond_msg",
     [](const std::string& d, const std::string&) {
       std::string ind = readFile(d + "TESTBBS.IND");
       // One offset is far past the end, one is negative and one is the largest 32-bit value,
       // where adding anything overflows. They go into records 0 to 2, while the last three stay
       // intact.
       std::vector<std::int32_t> offsets = {1000000000, -5, 0x7fffffff};
       for (std::size_t i = 0; i < offsets.size(); ++i) {
         MessageEntry e = decodeIndexRecord(reinterpret_cast<const unsigned char*>(ind.data()) + i * IndexRecordSize);
         // Subjects are left alone, so expectNothingLost still expects all six messages in the
         // index.
         e.msgOffset = offsets[i];
         if (i == 2) e.lineCount = 32767;
         unsigned char rec[IndexRecordSize];
         encodeIndexRecord(e, rec);
         ind.replace(i * IndexRecordSize, IndexRecordSize, reinterpret_cast<const char*>(rec), IndexRecordSize);
       }
       writeFile(d + "TESTBBS.IND", ind);
     }},
    {"knd_slot_minus_1",
     [](const std::string&, const std::string& r) {
       // The good record comes before the bad one here; in knd_slot_100 the bad one comes first.
       // Together they cover damage met both after and before a usable reply.
       writeFile(r + "TESTBBS.KND", knd({"2", "0 1 0 0 " + E + "SYSOP" + E + "Eka" + E + "    1   ",
                                         "-1 1 0 0 " + E + "X" + E + "Y" + E + "        "}));
     }},
    {"knd_slot_100",
     [](const std::string&, const std::string& r) {
       writeFile(r + "TESTBBS.KND", knd({"2", "100 1 0 0 " + E + "SYSOP" + E + "Sata" + E + "        ",
                                         "1 3 1 0 " + E + "ALL" + E + "Yksi" + E + "        "}));
     }},
    {"knd_fields_of_300",
     [](const std::string&, const std::string& r) {
       writeFile(r + "TESTBBS.KND", knd({"1", "0 1 0 0 " + E + std::string(300, 'T') + E + std::string(300, 'S') + E +
                                             std::string(300, 'R')}));
     }},
    {"knd_count_beyond_lines",
     [](const std::string&, const std::string& r) {
       // The count promises 57 records but only one line follows, so a reader trusting it runs
       // into the end of the file.
       writeFile(r + "TESTBBS.KND", knd({"57", "0 1 0 0 " + E + "SYSOP" + E + "Eka" + E + "        "}));
     }},
    {"inf_of_one_line", [](const std::string& d, const std::string&) { writeFile(d + "TESTBBS.INF", "TESTBBS\r\n"); }},
};

class DamagedBaseTest : public HostileTest, public ::testing::WithParamInterface<Damage> {
 protected:
  // The order matters: original_ must be read while the index is still good, and the snapshot must
  // follow the damage, or the damage itself would count as a forbidden change.
  void SetUp() override {
    HostileTest::SetUp();
    importGood(packetOf(6, "Vanha", StoredTime));
    // Two replies waiting in the store.
    ReplyTable replies{};
    replies[0] = {ReplyFlag::Saved, "SYSOP", "Vastaus", "   1001 ", 0, 0};
    replies[1] = {static_cast<std::int16_t>(ReplyFlag::Saved | ReplyFlag::Private), "ALL", "Uusi", "        ", 0, 1};
    writeFile(install().path("REPLY/TESTBBS.KND"), formatReplyIndex(replies));
    writeFile(install().path("REPLY/TESTBBS.0"), crlfLines({"Vastauksen teksti"}));
    writeFile(install().path("REPLY/TESTBBS.1"), crlfLines({"Uuden viestin teksti"}));
    original_ = subjects(readIndexFile(dataFile("TESTBBS.IND")));
    // A fatal failure here makes GoogleTest skip the test body, so no case runs against an
    // incomplete base.
    ASSERT_EQ(original_.size(), 6u);
    GetParam().apply(install().path("DATA/"), install().path("REPLY/"));
    takeSnapshot();
  }

  // Looks up each original subject in the index as it is on disk now. Extra or repeated records
  // are accepted, which the 1306-record case needs; only a missing subject fails.
  void expectNothingLost(const char* after) {
    if (!GetParam().storedSurvive) return;
    std::vector<std::string> now = subjects(readIndexFile(dataFile("TESTBBS.IND")));
    for (const std::string& s : original_)
      EXPECT_NE(std::find(now.begin(), now.end(), s), now.end()) << s << " lost after " << after;
  }

  std::vector<std::string> original_;
};

TEST_P(DamagedBaseTest, EveryProgramCopesAndNothingIsLost) {
  // Decides whether the key list needs one more Enter. Without it, each later key would answer the
  // wrong prompt.
  const bool hasIndex = fileExists(install().path("REPLY/TESTBBS.KND"));
  // Open the board (answering "not yet sent" when the store is there), read
  // two messages, leave keeping everything, end the reader.
  std::vector<KeyCode> keys = {Key::Enter};
  if (hasIndex) keys.push_back(Key::Enter);
  for (KeyCode k : {Key::Right, Key::Right, Key::Esc, Key::Enter, Key::Esc, Key::Esc, Key::Esc}) keys.push_back(k);
  EXPECT_TRUE(readerSession(keys)) << "the reader wanted more keys";
  expectNothingLost("the reader");

  // The base is not restored between programs, so each one works on what the previous one left
  // behind.
  ProcessResult clean = run("kvlclean");
  EXPECT_EQ(clean.status, 0) << clean.out;
  expectNothingLost("kvlclean");

  // Taken only now, so that changes the reader or cleaner made to the store are not blamed on the
  // packer.
  const Snapshot replies = snapshotTree(install().path("REPLY/"));
  ProcessResult pack = run("kvlvast");
  EXPECT_EQ(pack.status, 0) << pack.out;
  EXPECT_TRUE(changedPaths(replies, snapshotTree(install().path("REPLY/"))).empty()) << "the packer changed the store";

  // The new subjects start with "Uusi", not "Vanha", so an imported message cannot stand in for a
  // lost one.
  putPacket("TESTBBS.QWK", packetOf(2, "Uusi", "03-18-1997,08:00:00").files());
  ProcessResult imp = run("kvlavaa");
  EXPECT_EQ(imp.status, 0) << imp.out;
  expectNothingLost("kvlavaa");
  expectBaseConsistent(install().path("DATA/"), "TESTBBS");

  expectOnlyChanged(AnyProgramMayChange);
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Damages, DamagedBaseTest, ::testing::ValuesIn(Damages),
                         [](const ::testing::TestParamInfo<Damage>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace kvl::test
