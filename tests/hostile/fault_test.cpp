// Write failures and interrupted runs: every write path under a file size
// limit, with DATA/ or REPLY/ read-only or missing, and programs killed at
// random points. Afterwards nothing stored is lost, every board loads and
// the next run succeeds.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <set>

#include "archiver/zip_archive.h"
#include "common/message_text.h"
#include "common/reply_store.h"
#include "platform/cp437.h"
#include "platform/file_io.h"
#include "platform/text_reader.h"
#include "tests/hostile/hostile_support.h"
#include "tests/support/frame_terminal.h"

namespace kvl::test {
namespace {

using namespace kvl::literals;

// Every record's text block reads back whole from the text file.
void expectBlocksReadable(const std::string& dataDir) {
  TextReader text;
  ASSERT_TRUE(text.open(dataDir + "TESTBBS.MSG"));
  int i = 0;
  for (const MessageEntry& e : readIndexFile(dataDir + "TESTBBS.IND")) {
    TextBlock block;
    EXPECT_TRUE(readTextBlock(text, e.msgOffset, e.lineCount, 255, block)) << "record " << i;
    EXPECT_EQ(block.line2.substr(block.line2.find(')') + 2, 9), std::string(fieldText(e.subject)).substr(0, 9))
        << "record " << i;
    ++i;
  }
}

class FaultTest : public HostileTest {
 protected:
  void SetUp() override {
    HostileTest::SetUp();
    importGood(packetOf(40, "Vanha", StoredTime));
    ReplyTable replies{};
    replies[0] = {ReplyFlag::Saved, "SYSOP", "Vastaus", "   1001 ", 0, 0};
    replies[1] = {ReplyFlag::Saved, "ALL", "Uusi", "        ", 0, 1};
    writeFile(install().path("REPLY/TESTBBS.KND"), formatReplyIndex(replies));
    writeFile(install().path("REPLY/TESTBBS.0"), crlfLines({"Vastauksen teksti", "toinen rivi"}));
    writeFile(install().path("REPLY/TESTBBS.1"), crlfLines({"Uuden viestin teksti"}));
    data_ = install().path("DATA/");
    base_ = visibleFiles(data_);
    stored_ = subjects(readIndexFile(data_ + "TESTBBS.IND"));
  }

  // The stored messages are all in the index, and the base is sound.
  void expectStoredKept(const std::string& after) {
    SCOPED_TRACE(after);
    expectBaseConsistent(data_, "TESTBBS");
    std::vector<std::string> now = subjects(readIndexFile(data_ + "TESTBBS.IND"));
    for (const std::string& s : stored_) EXPECT_NE(std::find(now.begin(), now.end(), s), now.end()) << "lost " << s;
    expectBlocksReadable(data_);
  }

  // Either the import left .INF, .BBS and .IND as they were (and the text
  // file only grew), or it finished.
  bool importedOrUntouched(std::size_t newCount) {
    const std::size_t records = readIndexFile(data_ + "TESTBBS.IND").size();
    const std::string msg = readFile(data_ + "TESTBBS.MSG");
    EXPECT_EQ(msg.compare(0, base_.at("TESTBBS.MSG").size(), base_.at("TESTBBS.MSG")), 0) << "old texts changed";
    if (records == stored_.size() + newCount) return true;
    for (const char* f : {"TESTBBS.INF", "TESTBBS.BBS", "TESTBBS.IND"})
      EXPECT_EQ(readFile(data_ + f), base_.at(f)) << f << " changed by a failed import";
    return false;
  }

  std::string data_;
  Files base_;
  std::vector<std::string> stored_;
};

TEST_F(FaultTest, ImportUnderFileSizeLimits) {
  const long msg = fileSize(data_ + "TESTBBS.MSG"), ind = fileSize(data_ + "TESTBBS.IND");
  std::set<long> limits = {0, 1, 100, 1000, msg - 1, msg, msg + 50, msg + 2000, ind - 1, ind + 93, ind + 930};
  const QwkPacket packet = packetOf(20, "Uusi", "03-18-1997,08:00:00");
  int failed = 0;
  for (long limit : limits) {
    if (limit < 0) continue;
    SCOPED_TRACE("limit " + std::to_string(limit));
    restoreFiles(data_, base_);
    putPacket("TESTBBS.QWK", packet.files());
    ChildOptions options;
    options.fileSizeLimit = limit;
    ProcessResult r = runWith("kvlavaa", options);
    EXPECT_EQ(r.status, 0) << r.out;
    if (!importedOrUntouched(20)) {
      ++failed;
      EXPECT_TRUE(fileExists(install().path("PAKETIT/TESTBBS.QWK"))) << "a failed import deleted its packet";
      EXPECT_TRUE(r.out.find("Paina jotain") != std::string::npos || r.out.find("Virhe") != std::string::npos)
          << "the user was not told:\n" << r.out;
    }
    expectStoredKept("under the limit");
    // Without the limit the packet goes in.
    if (fileExists(install().path("PAKETIT/TESTBBS.QWK"))) {
      ProcessResult again = run("kvlavaa");
      EXPECT_EQ(again.status, 0) << again.out;
    }
    EXPECT_EQ(readIndexFile(data_ + "TESTBBS.IND").size(), stored_.size() + 20);
    expectStoredKept("the next import");
  }
  EXPECT_GT(failed, 3) << "the limits did not make writes fail";
}

TEST_F(FaultTest, CompactionUnderFileSizeLimits) {
  // The reader deletes the messages it has read, leaving dead texts behind.
  ASSERT_TRUE(readerSession({Key::Enter, Key::Enter, Key::Right, Key::Right, Key::Right, Key::Right, Key::Esc,
                             Key::Down, Key::Enter, Key::Esc}));
  const std::vector<MessageEntry> kept = readIndexFile(data_ + "TESTBBS.IND");
  ASSERT_LT(kept.size(), stored_.size());
  const Files before = visibleFiles(data_);
  const long msg = fileSize(data_ + "TESTBBS.MSG");
  int refused = 0;
  for (long limit : {0L, 10L, 500L, msg / 4, msg / 2}) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    restoreFiles(data_, before);
    ChildOptions options;
    options.fileSizeLimit = limit;
    ProcessResult r = runWith("kvlclean", options);
    EXPECT_EQ(r.status, 0) << r.out;
    if (readFile(data_ + "TESTBBS.MSG") == before.at("TESTBBS.MSG")) {
      // Refused whole: the user was told, the old pair stands.
      ++refused;
      EXPECT_NE(r.out.find("Vakava virhe"), std::string::npos) << r.out;
      EXPECT_EQ(readFile(data_ + "TESTBBS.IND"), before.at("TESTBBS.IND"));
    } else {
      EXPECT_LT(fileSize(data_ + "TESTBBS.MSG"), msg);
    }
    EXPECT_EQ(subjects(readIndexFile(data_ + "TESTBBS.IND")), subjects(kept));
    expectBlocksReadable(data_);
  }
  EXPECT_GE(refused, 3);
  restoreFiles(data_, before);
  ProcessResult r = run("kvlclean");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_LT(fileSize(data_ + "TESTBBS.MSG"), msg);
  EXPECT_EQ(subjects(readIndexFile(data_ + "TESTBBS.IND")), subjects(kept));
  expectBlocksReadable(data_);
}

TEST_F(FaultTest, PackerUnderFileSizeLimits) {
  const Files replies = visibleFiles(install().path("REPLY/"));
  const std::string rep = install().path("VASTAUS/TESTBBS.REP");
  int failed = 0;
  for (long limit : {0L, 10L, 200L}) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    ::unlink(rep.c_str());
    ChildOptions options;
    options.fileSizeLimit = limit;
    ProcessResult r = runWith("kvlvast", options);
    EXPECT_LT(r.status, 128) << r.out;
    EXPECT_EQ(visibleFiles(install().path("REPLY/")), replies);
    // No half-written packet is left for the user to send.
    if (fileExists(rep)) {
      std::vector<ZipMember> members;
      EXPECT_TRUE(readZip(rep, members)) << "a broken .REP was left";
    } else {
      ++failed;
      EXPECT_NE(r.out.find("Virhe"), std::string::npos) << "the user was not told:\n" << r.out;
    }
  }
  // No reply packet fits in 200 bytes: its MESSAGES.DAT alone is more.
  EXPECT_EQ(failed, 3) << "a limit did not make the packer fail";
  ProcessResult r = run("kvlvast");
  EXPECT_EQ(r.status, 0) << r.out;
  std::vector<ZipMember> members;
  ASSERT_TRUE(readZip(install().path("VASTAUS/TESTBBS.REP"), members)) << r.out;
  EXPECT_EQ(visibleFiles(install().path("REPLY/")), replies);
}

TEST_F(FaultTest, ReaderWriteBackUnderFileSizeLimits) {
  const Files replies = visibleFiles(install().path("REPLY/"));
  for (long limit : {0L, 100L, 93L * 10}) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    restoreFiles(data_, base_);
    ChildOptions options;
    options.fileSizeLimit = limit;
    // Read three, leave deleting every read message; told that the board
    // was not written, try again (Enter), then leave without it (Esc), and
    // the same for the reply index when it does not fit either.
    int status = forkChild(
        [&] {
          FrameTerminal shown;
          const bool ended = readerSession({Key::Enter, Key::Enter, Key::Right, Key::Right, Key::Esc, Key::Down,
                                            Key::Enter, Key::Enter, Key::Esc, Key::Esc, Key::Esc},
                                           &shown);
          const std::string told = " Tallennus ei onnistu: DATA/TESTBBS.IND. Enter yrittää uudelleen, Esc poistuu"_cp.str();
          int prompts = 0;
          for (const auto& rows : shown.keyRows) prompts += rows[24].starts_with(told);
          EXPECT_EQ(prompts, 2) << "the failed write-back was not told, then told again after Enter";
          return ended ? 0 : 3;
        },
        options);
    EXPECT_EQ(status, 0);
    // The write-back could not happen: the old pair stands whole.
    EXPECT_EQ(readFile(data_ + "TESTBBS.IND"), base_.at("TESTBBS.IND"));
    EXPECT_EQ(readFile(data_ + "TESTBBS.BBS"), base_.at("TESTBBS.BBS"));
    EXPECT_EQ(visibleFiles(install().path("REPLY/")), replies);
    expectStoredKept("the reader under the limit");
  }
  // Without the limit the same session writes the board back without the
  // three messages it showed.
  restoreFiles(data_, base_);
  ASSERT_TRUE(readerSession({Key::Enter, Key::Enter, Key::Right, Key::Right, Key::Esc, Key::Down, Key::Enter, Key::Esc}));
  EXPECT_EQ(readIndexFile(data_ + "TESTBBS.IND").size(), stored_.size() - 3);
  expectBaseConsistent(data_, "TESTBBS");
}

TEST_F(FaultTest, ReaderSaveAndReplyTextUnderFileSizeLimits) {
  std::vector<std::string> ini = install().defaultIniLines();
  ini[6] = "TALLENNA/";  // relative: the reader runs in its directory
  install().writeIni(ini);
  const std::string saved = install().path("TALLENNA/SAVED.TXT");
  writeFile(saved, "Vanha tallennus\r\n");
  const Files replies = visibleFiles(install().path("REPLY/"));
  // Open (the store is there: not yet sent), save the message with F9,
  // start a reply with F5 and abandon it, leave keeping everything.
  std::vector<KeyCode> keys = {Key::Enter, Key::Enter, Key::F9};
  for (char c : std::string("SAVED.TXT")) keys.push_back(static_cast<KeyCode>(c));
  // Under the limit the board and the reply index cannot be written back:
  // each is told, and Esc leaves without it.
  for (KeyCode k : {Key::Enter, Key::F5, Key::Esc, Key::Esc, Key::Enter, Key::Esc, Key::Esc, Key::Esc}) keys.push_back(k);

  ChildOptions options;
  options.fileSizeLimit = 20;  // below the quoted text and the save, above the old save
  EXPECT_EQ(forkChild([&] { return readerSession(keys) ? 0 : 3; }, options), 0);
  const std::string afterLimit = readFile(saved);
  EXPECT_EQ(afterLimit.compare(0, 17, "Vanha tallennus\r\n"), 0) << "the saved messages were damaged";
  EXPECT_LE(afterLimit.size(), 20u);
  EXPECT_EQ(visibleFiles(install().path("REPLY/")), replies) << "the reply store changed under the limit";
  for (const char* f : {"TESTBBS.INF", "TESTBBS.BBS", "TESTBBS.IND", "TESTBBS.MSG"})
    EXPECT_EQ(readFile(data_ + f), base_.at(f)) << f;

  // Without the limit the same session saves the message.
  ASSERT_TRUE(readerSession(keys));
  EXPECT_GT(readFile(saved).size(), afterLimit.size() + 79);
  EXPECT_NE(readFile(saved).find("Vanha0002"), std::string::npos);
  // The reply abandoned with Esc leaves no text to be taken for a lost one.
  EXPECT_FALSE(fileExists(install().path("REPLY/TESTBBS.2")));
  expectStoredKept("the reader");
}

struct DirFault {
  const char* name;
  const char* dir;
  bool missing;  // removed rather than made read-only
};

void PrintTo(const DirFault& f, std::ostream* os) { *os << f.name; }

class DirFaultTest : public FaultTest, public ::testing::WithParamInterface<DirFault> {};

TEST_P(DirFaultTest, EveryProgramCopesAndNothingIsLost) {
  const DirFault& f = GetParam();
  const std::string dir = install().path(f.dir);
  const Files replies = visibleFiles(install().path("REPLY/"));
  ChildOptions options;
  options.unprivileged = true;
  ::chmod(parent().c_str(), 0755);
  ::chmod(canaryPath().c_str(), 0755);
  giveToNobody(install().dir());
  putPacket("TESTBBS.QWK", packetOf(3, "Uusi", "03-18-1997,08:00:00").files());
  giveToNobody(install().path("PAKETIT/"));
  const std::string aside = parent() + "aside";
  if (f.missing) {
    ASSERT_EQ(::rename(dir.c_str(), aside.c_str()), 0);
  } else {
    for (const std::string& n : visibleNames(dir)) ::chmod((dir + n).c_str(), 0444);
    ::chmod(dir.c_str(), 0555);
  }
  takeSnapshot();

  ProcessResult imp = runWith("kvlavaa", options);
  EXPECT_EQ(imp.status, 0) << imp.out;
  ProcessResult clean = runWith("kvlclean", options);
  EXPECT_EQ(clean.status, 0) << clean.out;
  ProcessResult pack = runWith("kvlvast", options);
  EXPECT_EQ(pack.status, 0) << pack.out;
  // The reader opens the board (answering the found-packet box when the
  // store can be seen), reads, leaves keeping everything.
  std::vector<KeyCode> keys = {Key::Enter};
  if (fileExists(install().path("REPLY/TESTBBS.KND"))) keys.push_back(Key::Enter);
  for (KeyCode k : {Key::Right, Key::Esc, Key::Enter, Key::Esc, Key::Esc, Key::Esc}) keys.push_back(k);
  int reader = forkChild([&] { return readerSession(keys) ? 0 : 3; }, options);
  EXPECT_EQ(reader, 0);

  if (std::string(f.dir) == "DATA/") {
    // Nothing could change the base; the importer said so and kept the packet.
    EXPECT_NE(imp.out.find("Paina jotain"), std::string::npos) << imp.out;
    EXPECT_TRUE(fileExists(install().path("PAKETIT/TESTBBS.QWK")));
    if (!f.missing) {
      EXPECT_EQ(visibleFiles(data_), base_);
    }
    expectOnlyChanged({"VASTAUS/", "REPLY/", "TMP/KUVELO$"});
  } else {
    if (!f.missing) {
      EXPECT_EQ(visibleFiles(dir), replies);
    }
    expectOnlyChanged({"DATA/", "PAKETIT/", "VASTAUS/", "TMP/KUVELO$"});
  }
  ::chmod(dir.c_str(), 0755);
  for (const std::string& n : visibleNames(dir)) ::chmod((dir + n).c_str(), 0644);
  if (f.missing) {
    EXPECT_FALSE(isDirectory(dir)) << "a program created " << f.dir;
    removeTree(dir);
    ASSERT_EQ(::rename(aside.c_str(), dir.c_str()), 0);
  }
  expectStoredKept("the faulty directory");
  // Put right, the next import goes in.
  if (!fileExists(install().path("PAKETIT/TESTBBS.QWK")))
    putPacket("TESTBBS.QWK", packetOf(3, "Uusi", "03-18-1997,09:00:00").files());
  ProcessResult again = run("kvlavaa");
  EXPECT_EQ(again.status, 0) << again.out;
  expectStoredKept("the next import");
}

const DirFault DirFaults[] = {
    {"read_only_data", "DATA/", false},
    {"missing_data", "DATA/", true},
    {"read_only_reply", "REPLY/", false},
    {"missing_reply", "REPLY/", true},
};
INSTANTIATE_TEST_SUITE_P(Dirs, DirFaultTest, ::testing::ValuesIn(DirFaults),
                         [](const ::testing::TestParamInfo<DirFault>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace kvl::test
