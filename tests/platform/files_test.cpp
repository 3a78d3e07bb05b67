/*
 * Checks the search for files by DOS patterns and the replacing of files so that a failure leaves
 * the old contents. A StagedFile writes the new contents to a temporary in the target's directory,
 * and commit renames it over the target. commitTogether does this for several files and keeps a
 * journal meanwhile; finishReplacement reads that journal at a later start and completes the
 * change. The failures are made with real means, such as a file-size limit or a directory in the
 * way, and with injected rename faults.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "platform/dir_search.h"
#include "platform/file_io.h"
#include "platform/safe_replace.h"
#include "tests/support/temp_dir_test.h"
#include "tests/support/temp_install.h"

namespace kvl {
namespace {

// The tests append names straight to dir_, which therefore ends in a slash.
class FilesTest : public test::TempDirTest {
 protected:
  FilesTest() : TempDirTest("kvl-files") {}
};

TEST(DosPatternTest, MatchesLikeDos) {
  struct Case {
    const char* name;
    const char* pattern;
    bool match;
  };
  // Case does not count, and a pattern's dot may match a name that has none: README fits *.* and
  // MYBBS fits MYBBS.*. A question mark takes one character, so a? fits ab but not abc.
  const Case cases[] = {
      {"MYBBS.QWK", "*.qwk", true},  {"mybbs.qwk", "*.QWK", true}, {"MYBBS.QWKX", "*.qwk", false},
      {"A.INF", "*.INF", true},      {"README", "*.*", true},      {"MYBBS.17", "MYBBS.*", true},
      {"MYBBS", "MYBBS.*", true},    {"MYBBSX.1", "MYBBS.*", false}, {"X.KND", "*.KND", true},
      {"ab", "a?", true},            {"abc", "a?", false},
  };
  for (const auto& c : cases) EXPECT_EQ(matchesDosPattern(c.name, c.pattern), c.match) << c.name << " " << c.pattern;
}

TEST_F(FilesTest, SearchFindsRegularFilesOnlyInByteOrder) {
  for (const char* n : {"b.qwk", "A.QWK", "c.QWK", ".hidden.qwk", "note.txt"}) test::writeFile(dir_ + n, "x");
  ::mkdir((dir_ + "dir.qwk").c_str(), 0755);
  ASSERT_EQ(::symlink((dir_ + "b.qwk").c_str(), (dir_ + "link.qwk").c_str()), 0);
  // Hidden names, directories and links are left out, even a link to a regular file. The order
  // goes by byte value, A (0x41) before b (0x62), although the matching ignores case.
  EXPECT_EQ(findFiles(dir_, "*.qwk"), (std::vector<std::string>{"A.QWK", "b.qwk", "c.QWK"}));
  EXPECT_EQ(findFilesByPath(dir_ + "*.txt"), (std::vector<std::string>{"note.txt"}));
  EXPECT_TRUE(findFiles(dir_ + "missing/", "*.*").empty());
}

TEST_F(FilesTest, ReplaceWritesWholeFileAndLeavesNoTemporary) {
  std::string target = dir_ + "X.BBS";
  test::writeFile(target, "old");
  ASSERT_TRUE(replaceFile(target, "new contents"));
  EXPECT_EQ(test::readFile(target), "new contents");
  // Nothing else, hidden names (a safe replace's temporaries) included.
  EXPECT_EQ(test::entryNames(dir_), std::vector<std::string>{"X.BBS"});
}

TEST_F(FilesTest, DiscardedStageLeavesOldFile) {
  std::string target = dir_ + "X.IND";
  test::writeFile(target, "old");
  {
    // The end of this block destroys the stage without a commit, which has to drop the new
    // contents.
    StagedFile staged(target);
    ASSERT_TRUE(staged.write("new"));
  }
  EXPECT_EQ(test::readFile(target), "old");
}

TEST_F(FilesTest, StagedPiecesAreJoinedAndAFailedPieceLeavesNothing) {
  const std::string target = dir_ + "X.IND";
  test::writeFile(target, "old");
  {
    StagedFile staged(target);
    // Each put reports success, and an empty piece is no failure. The && stops at the first piece
    // that fails, and the callback's result decides whether the stage is kept.
    ASSERT_TRUE(staged.write([](const StagedFile::PieceWriter& put) { return put("one ") && put("") && put("two"); }));
    ASSERT_TRUE(staged.commit());
  }
  EXPECT_EQ(test::readFile(target), "one two");
  StagedFile failed(target);
  // One piece is already written when the callback reports failure. The stage must then be
  // dropped, so that the commit below refuses and the target stays as it was.
  EXPECT_FALSE(failed.write([](const StagedFile::PieceWriter& put) { return put("half") && false; }));
  EXPECT_FALSE(failed.staged());
  EXPECT_FALSE(failed.commit());
  EXPECT_EQ(test::readFile(target), "one two");
  // No temporary left, hidden names included.
  EXPECT_EQ(test::entryNames(dir_), std::vector<std::string>{"X.IND"});
}

TEST_F(FilesTest, ReplaceIntoMissingDirectoryFails) {
  EXPECT_FALSE(replaceFile(dir_ + "none/X.INF", "data"));
}

// A real write failure: a child whose file-size limit is smaller than the
// new contents. The old file must stay byte for byte.
TEST_F(FilesTest, WriteFailureUnderFileSizeLimitKeepsOldFile) {
  std::string target = dir_ + "X.IND";
  std::string old(500, 'o');
  test::writeFile(target, old);
  // The limit is set in a child because it holds for the whole process, and a lowered hard limit
  // cannot be raised again without privilege.
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // By default this signal would kill the child at the limit; ignored, it lets the write fail
    // with an error that replaceFile has to handle.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit lim{1000, 1000};
    ::setrlimit(RLIMIT_FSIZE, &lim);
    bool ok = replaceFile(target, std::string(5000, 'n'));
    // The status is turned round: 0 means that replaceFile failed, as it should with 5000 bytes
    // under a limit of 1000.
    _exit(ok ? 1 : 0);
  }
  int ws = 0;
  ::waitpid(pid, &ws, 0);
  ASSERT_TRUE(WIFEXITED(ws));
  EXPECT_EQ(WEXITSTATUS(ws), 0) << "replace reported success under the limit";
  EXPECT_EQ(test::readFile(target), old);
  EXPECT_EQ(findFiles(dir_, "*").size(), 1u);
}

TEST_F(FilesTest, ReplaceKeepsThePermissionsOfTheOldFile) {
  std::string target = dir_ + "X.INF";
  test::writeFile(target, "old");
  ::chmod(target.c_str(), 0640);
  // The new file comes in by a rename and would bring the temporary's mode along, so the old mode
  // has to be carried over.
  ASSERT_TRUE(replaceFile(target, "new"));
  struct stat st{};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

}  // namespace
}  // namespace kvl

namespace kvl {
namespace {

TEST_F(FilesTest, FilesCommittedTogetherLeaveNoJournal) {
  test::writeFile(dir_ + "X.IND", "old index");
  test::writeFile(dir_ + "X.BBS", "old areas");
  StagedFile ind(dir_ + "X.IND"), bbs(dir_ + "X.BBS");
  ASSERT_TRUE(ind.write("new index"));
  ASSERT_TRUE(bbs.write("new areas"));
  ASSERT_TRUE(commitTogether(dir_ + "X.JRN", {&ind, &bbs}));
  EXPECT_EQ(test::readFile(dir_ + "X.IND"), "new index");
  EXPECT_EQ(test::readFile(dir_ + "X.BBS"), "new areas");
  EXPECT_FALSE(fileExists(dir_ + "X.JRN"));
  EXPECT_EQ(findFiles(dir_, "*").size(), 2u);
}

TEST_F(FilesTest, ChangeStoppedBetweenItsRenamesIsFinished) {
  test::writeFile(dir_ + "X.IND", "old index");
  test::writeFile(dir_ + "X.BBS", "old areas");
  StagedFile ind(dir_ + "X.IND"), bbs(dir_ + "X.BBS");
  ASSERT_TRUE(ind.write("new index"));
  ASSERT_TRUE(bbs.write("new areas"));
  // The journal holds names without their directory, one line for each file: the temporary, a tab,
  // the target.
  auto base = [](const std::string& p) { return p.substr(p.rfind('/') + 1); };
  // The state a stop after the first rename leaves behind.
  test::writeFile(dir_ + "X.JRN", base(ind.temporary()) + "\tX.IND\n" + base(bbs.temporary()) + "\tX.BBS\n");
  // X.IND's temporary is gone after this rename, though the journal still lists it.
  // finishReplacement has to pass over that line and go on to X.BBS.
  ASSERT_TRUE(ind.commit());
  finishReplacement(dir_ + "X.JRN");
  EXPECT_EQ(test::readFile(dir_ + "X.BBS"), "new areas");
  EXPECT_EQ(test::readFile(dir_ + "X.IND"), "new index");
  EXPECT_FALSE(fileExists(dir_ + "X.JRN"));
  finishReplacement(dir_ + "X.JRN");  // nothing to do without a journal
  EXPECT_EQ(test::readFile(dir_ + "X.BBS"), "new areas");
}

TEST_F(FilesTest, JournalNamingOtherPlacesIsIgnored) {
  ::mkdir((dir_ + "sub").c_str(), 0755);
  test::writeFile(dir_ + ".kvl-evil-123456", "x");
  test::writeFile(dir_ + "sub/KEEP", "keep");
  // The journal lies in sub/ and may name only files beside it. The cases are a target above it, a
  // source above it, a target with a directory in its name, and a source not named like a
  // temporary. The journal is removed each time, so it is not tried again.
  for (const std::string& journal : {std::string(".kvl-evil-123456\t../KEEP\n"), std::string("../x\tX.IND\n"),
                                     std::string(".kvl-evil-123456\tsub/KEEP\n"), std::string("A\tX.IND\n")}) {
    test::writeFile(dir_ + "sub/X.JRN", journal);
    finishReplacement(dir_ + "sub/X.JRN");
    EXPECT_FALSE(fileExists(dir_ + "sub/X.JRN"));
    EXPECT_EQ(test::readFile(dir_ + "sub/KEEP"), "keep") << journal;
  }
  EXPECT_TRUE(fileExists(dir_ + ".kvl-evil-123456"));
}

TEST_F(FilesTest, FirstRenameThatFailsEndsTheChange) {
  ::mkdir((dir_ + "X.IND").c_str(), 0755);  // cannot be renamed over
  test::writeFile(dir_ + "X.BBS", "old areas");
  StagedFile ind(dir_ + "X.IND"), bbs(dir_ + "X.BBS");
  ASSERT_TRUE(ind.write("new index"));
  ASSERT_TRUE(bbs.write("new areas"));
  // X.IND comes first and its rename fails, so nothing has to be put back.
  EXPECT_FALSE(commitTogether(dir_ + "X.JRN", {&ind, &bbs}));
  EXPECT_FALSE(ind.committed());
  EXPECT_FALSE(bbs.committed());
  EXPECT_EQ(test::readFile(dir_ + "X.BBS"), "old areas");
  EXPECT_FALSE(fileExists(dir_ + "X.JRN"));
}

TEST_F(FilesTest, LeftoverTemporariesOfATargetAreRemoved) {
  StagedFile left(dir_ + "X.IND");
  ASSERT_TRUE(left.write("half"));
  // X.INDEX starts with the letters X.IND, so the name must be compared up to the dash that
  // follows it.
  test::writeFile(dir_ + ".kvl-X.INDEX-123456", "other file's");
  removeStagedLeftovers(dir_ + "X.IND");
  EXPECT_FALSE(fileExists(left.temporary()));
  EXPECT_TRUE(fileExists(dir_ + ".kvl-X.INDEX-123456"));
}

}  // namespace
}  // namespace kvl

#include "tests/platform/rename_fault.h"

namespace kvl {
namespace {

// A rename failing for any file of the group leaves every file old, with
// nothing left over; a file renamed afterwards fails on its own.
TEST_F(FilesTest, RenameFailingForAnyFileOfTheGroupLeavesAllOld) {
  for (const char* failing : {"X.IND", "X.BBS", "X.INF"}) {
    SCOPED_TRACE(failing);
    for (const char* name : {"X.IND", "X.BBS", "X.INF"}) test::writeFile(dir_ + name, std::string("old ") + name);
    StagedFile ind(dir_ + "X.IND"), bbs(dir_ + "X.BBS"), inf(dir_ + "X.INF");
    for (StagedFile* f : {&ind, &bbs, &inf}) ASSERT_TRUE(f->write("new " + f->target().substr(dir_.size())));
    bool committed;
    {
      test::RenameFaultOn fault(failing);
      // The first list is the group that changes as one; X.INF in the second list is renamed after
      // it. If only X.INF fails, the call still returns true, with X.IND and X.BBS new and X.INF
      // old.
      committed = commitTogether(dir_ + "X.JRN", {&ind, &bbs}, {&inf});
      EXPECT_EQ(fault.failed(), 1);
    }
    const bool groupFailed = std::string(failing) != "X.INF";
    EXPECT_EQ(committed, !groupFailed);
    for (const char* name : {"X.IND", "X.BBS"})
      EXPECT_EQ(test::readFile(dir_ + name), std::string(groupFailed ? "old " : "new ") + name);
    // The info file, renamed after the group, is old whenever a rename failed.
    EXPECT_EQ(test::readFile(dir_ + "X.INF"), "old X.INF");
    // entryNames counts hidden names too, so three entries mean that no temporary, saved copy or
    // journal is left.
    EXPECT_EQ(test::entryNames(dir_).size(), 3u);
  }
}

TEST_F(FilesTest, GroupFileThatDidNotExistIsRemovedAgain) {
  test::writeFile(dir_ + "X.IND", "old index");
  StagedFile ind(dir_ + "X.IND"), bbs(dir_ + "X.BBS");
  ASSERT_TRUE(ind.write("new index"));
  ASSERT_TRUE(bbs.write("new areas"));
  test::RenameFaultOn fault("X.BBS");
  EXPECT_FALSE(commitTogether(dir_ + "X.JRN", {&ind, &bbs}));
  // X.IND was already renamed when X.BBS failed, so its old contents had to be put back.
  EXPECT_EQ(test::readFile(dir_ + "X.IND"), "old index");
  EXPECT_FALSE(fileExists(dir_ + "X.BBS"));
  EXPECT_EQ(test::entryNames(dir_).size(), 1u);
}

// When the old file cannot be put back either, the journal stays and the
// next start completes the change once the renames work again.
TEST_F(FilesTest, ChangeThatCanBeNeitherDoneNorUndoneIsLeftToTheNextStart) {
  test::writeFile(dir_ + "X.IND", "old index");
  test::writeFile(dir_ + "X.BBS", "old areas");
  StagedFile ind(dir_ + "X.IND"), bbs(dir_ + "X.BBS");
  ASSERT_TRUE(ind.write("new index"));
  ASSERT_TRUE(bbs.write("new areas"));
  {
    // The rule this object sets is replaced just below; the object is needed for the end of the
    // block, after which renames work again.
    test::RenameFaultOn fault("X.BBS");
    // Renames onto X.BBS fail, and onto X.IND all but the first.
    setRenameFault([](const std::string&, const std::string& to) {
      // The first rename onto X.IND counts 1 and passes, bringing the new index in. The second,
      // which would put the old one back, counts 2 and fails.
      static int inds = 0;
      if (to.ends_with("X.IND")) return ++inds > 1;
      return to.ends_with("X.BBS");
    });
    EXPECT_FALSE(commitTogether(dir_ + "X.JRN", {&ind, &bbs}));
    EXPECT_TRUE(fileExists(dir_ + "X.JRN"));
    // X.BBS still cannot be renamed, so the journal must be kept for another try.
    EXPECT_FALSE(finishReplacement(dir_ + "X.JRN"));
    EXPECT_TRUE(fileExists(dir_ + "X.JRN"));
  }
  EXPECT_TRUE(finishReplacement(dir_ + "X.JRN"));
  EXPECT_EQ(test::readFile(dir_ + "X.IND"), "new index");
  EXPECT_EQ(test::readFile(dir_ + "X.BBS"), "new areas");
  // Nothing but the two targets remains, so the finished change has also cleared away the journal
  // and any hidden file.
  EXPECT_EQ(test::entryNames(dir_).size(), 2u);
}

}  // namespace
}  // namespace kvl
