// The start of every program, through the real binaries.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <map>

#include "common/usage_texts.h"
#include "common/version_stamps.h"
#include "platform/cp437.h"
#include "platform/file_io.h"
#include "tests/support/temp_install.h"

namespace kvl {
namespace {

using namespace literals;

// Runs the five installed binaries in throwaway installations and compares their exit status and
// exact output with the expected bytes, covering version stamps, help, refused arguments,
// configuration errors and the locale. The tests share no running state: each builds its own
// TempInstall, writes a KUVELO.INI only where the case needs one, and then starts programs through
// install.run or, where the two output streams must be told apart, runKeeping. Expected usage
// texts and stamps come mainly from the common headers through kTexts. The last test checks the
// support code itself, which must end programs still running from an installation it removes.
const std::vector<std::string> kPrograms = {"kvlluku", "kvlavaa", "kvlvast", "kvlclean", "kvlinfo"};

// writeIni is not called here, so a program that needed KUVELO.INI before answering "#" would
// fail.
TEST(StartupTest, VersionStampsExactlyWithoutConfiguration) {
  test::TempInstall install(kPrograms);
  const std::pair<const char*, std::string_view> stamps[] = {
      {"kvlluku", ReaderStamp}, {"kvlavaa", ImporterStamp}, {"kvlvast", PackerStamp},
      {"kvlclean", CleanerStamp}, {"kvlinfo", InfoStamp}};
  for (const auto& [program, stamp] : stamps) {
    for (const char* arg : {"#", "#x"}) {
      test::ProcessResult r = install.run(program, {arg});
      EXPECT_EQ(r.status, 0) << program;
      EXPECT_EQ(r.out, std::string(stamp)) << program << " " << arg;
    }
  }
  // The loop compares with constants from a header, so an edit there could change both sides at
  // once. These literals pin the bytes themselves, including that the reader's stamp ends in a
  // line break and the importer's does not.
  EXPECT_EQ(std::string(ReaderStamp), "KUVELON LUKIJA H1/1997\r\n");
  EXPECT_EQ(std::string(ImporterStamp), "KVLAVAA H#4 1997");
}

struct ProgramText {
  const char* program;
  std::string_view stamp;
  std::string_view usage;
};
const ProgramText kTexts[] = {{"kvlluku", ReaderStamp, ReaderUsage},
                              {"kvlavaa", ImporterStamp, ImporterUsage},
                              {"kvlvast", PackerStamp, PackerUsage},
                              {"kvlclean", CleanerStamp, CleanerUsage},
                              {"kvlinfo", InfoStamp, InfoUsage}};

// Every file under `dir` with its bytes.
void snapshot(const std::string& dir, const std::string& prefix, std::map<std::string, std::string>& out) {
  // `dir` must end in a slash, because names are appended to it directly. `prefix` builds the
  // keys, which are therefore relative to the starting directory.
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  while (dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st{};
    // lstat does not follow symbolic links, so a link to a directory is not descended into and
    // cannot cause endless recursion.
    if (::lstat((dir + name).c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      // A directory gets an entry of its own, with a trailing slash and no bytes, so that creating
      // or removing an empty one also changes the map.
      out[prefix + name + "/"] = "";
      snapshot(dir + name + "/", prefix + name + "/", out);
    } else {
      out[prefix + name] = test::readFile(dir + name);
    }
  }
  ::closedir(d);
}

// One of the streams only: "out" keeps standard output, "err" standard error.
test::ProcessResult runKeeping(const test::TempInstall& install, const char* program, const std::string& arg,
                               const char* stream) {
  // The shell takes the program as $0 and the argument as $1; the quotes keep an argument such as
  // "a b" in one piece. For "err" the order of redirections matters: standard error is first
  // pointed at the captured output, and only then is standard output discarded. The other way
  // round, both would go to /dev/null.
  const std::string script = std::string(stream) == "out" ? "\"$0\" \"$1\" 2>/dev/null" : "\"$0\" \"$1\" 2>&1 >/dev/null";
  return test::runProcess({"/bin/sh", "-c", script, install.path(program), arg});
}

TEST(StartupTest, HelpVersionAndUnknownOptionsOfEveryProgram) {
  test::TempInstall install(kPrograms);
  install.writeIni();
  for (const ProgramText& p : kTexts) {
    for (const char* arg : {"-h", "--help"}) {
      test::ProcessResult r = runKeeping(install, p.program, arg, "out");
      EXPECT_EQ(r.status, 0) << p.program << " " << arg;
      EXPECT_EQ(r.out, std::string(p.usage)) << p.program << " " << arg;
      // Each stream takes a run of its own: the first shows the text on the right stream, this one
      // that the other stays empty.
      EXPECT_EQ(runKeeping(install, p.program, arg, "err").out, "") << p.program << " " << arg;
    }
    test::ProcessResult version = install.run(p.program, {"--version"});
    EXPECT_EQ(version.status, 0) << p.program;
    EXPECT_EQ(version.out, std::string(p.stamp)) << p.program;
    // Options are looked for past other arguments too.
    EXPECT_EQ(install.run(p.program, {"x", "--help"}).out, std::string(p.usage)) << p.program;
    // Near misses: a misspelt long option, a lone dash, the bare "--" and "-help" with one dash
    // all count as unknown, not as help or an end of options.
    for (const char* arg : {"-x", "--hlep", "-", "--", "-help"}) {
      test::ProcessResult err = runKeeping(install, p.program, arg, "err");
      EXPECT_EQ(err.status, 2) << p.program << " " << arg;
      EXPECT_EQ(err.out, std::string(p.usage)) << p.program << " " << arg;
      EXPECT_EQ(runKeeping(install, p.program, arg, "out").out, "") << p.program << " " << arg;
    }
    // The stamp argument keeps its place before any option.
    EXPECT_EQ(install.run(p.program, {"#", "--help"}).out, std::string(p.stamp)) << p.program;
  }
}

// An argument a program does not take is refused as an unknown option:
// the usage on standard error, status 2, nothing touched. Only kvlavaa
// takes arguments (the packets to import).
TEST(StartupTest, ArgumentsOfProgramsThatTakeNone) {
  test::TempInstall install(kPrograms);
  install.writeIni();
  for (const ProgramText& p : kTexts) {
    if (std::string(p.program) == "kvlavaa") continue;
    for (const char* arg : {"x", "KUVELO.INI", "a b"}) {
      test::ProcessResult err = runKeeping(install, p.program, arg, "err");
      EXPECT_EQ(err.status, 2) << p.program << " " << arg;
      EXPECT_EQ(err.out, std::string(p.usage)) << p.program << " " << arg;
      EXPECT_EQ(runKeeping(install, p.program, arg, "out").out, "") << p.program << " " << arg;
    }
  }
}

TEST(StartupTest, OptionsTouchNothing) {
  test::TempInstall install(kPrograms);
  install.writeIni();
  // Work each program would do: a packet to import and delete, a board to
  // compact, replies to pack.
  test::writeFile(install.path("PAKETIT/TESTBBS.QWK"), "PK\x03\x04 ei oikea paketti");
  test::writeFile(install.path("DATA/TESTBBS.INF"), "TESTBBS\r\nTestilauta\r\n");
  test::writeFile(install.path("DATA/TESTBBS.BBS"), std::string(40, '\0'));
  test::writeFile(install.path("DATA/TESTBBS.IND"), "lyhyt");
  test::writeFile(install.path("DATA/TESTBBS.MSG"), "teksti\r\n");
  test::writeFile(install.path("REPLY/TESTBBS.KND"), "x");
  std::map<std::string, std::string> before, after;
  // Taken after the last file is laid out and before the first run, so any difference comes from
  // the programs.
  snapshot(install.dir(), "", before);
  for (const ProgramText& p : kTexts)
    for (const char* arg : {"-h", "--help", "--version", "-q"}) {
      test::ProcessResult r = install.run(p.program, {arg});
      // "-q" is unknown and gives 2, so the refusal path is held to the same rule as the options
      // that succeed.
      EXPECT_EQ(r.status, std::string(arg) == "-q" ? 2 : 0) << p.program << " " << arg;
    }
  snapshot(install.dir(), "", after);
  // Compares names and contents after all 20 runs (five programs, four options); changed modes or
  // times would not show.
  EXPECT_EQ(after, before);
}

TEST(StartupTest, HelpFollowsTheLocale) {
  test::TempInstall install({"kvlavaa"});
  test::ProcessResult r = install.run("kvlavaa", {"--help"}, {}, {"LC_ALL=C.UTF-8"});
  // The length is in bytes: 15 characters, of which ä and ö take two bytes each in UTF-8, make 17.
  EXPECT_EQ(r.out.substr(0, 17), "Käyttö: kvlavaa");
  r = install.run("kvlavaa", {"-z"}, {}, {"LC_ALL=C.UTF-8"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out.substr(0, 17), "Käyttö: kvlavaa");
}

TEST(StartupTest, MissingConfigurationMessagesAndStatuses) {
  test::TempInstall install({"kvlluku", "kvlavaa", "kvlvast"});
  test::ProcessResult reader = install.run("kvlluku");
  EXPECT_EQ(reader.status, 1);
  EXPECT_EQ(reader.out, std::string("KUVELO ei löydä asennustiedostoa KUVELO.INI\r\n"
                                    "Kirjoita se komennolla scripts/write-ini.sh HAKEMISTO (tai make install)\r\n\r\n"_cp));
  const std::string missing =
      "Asennustiedostoa KUVELO.INI ei löydy. Kirjoita se ohjelmien hakemistoon\r\n"
      "komennolla scripts/write-ini.sh HAKEMISTO (tai make install) \r\n\r\n"_cp.str();
  for (const char* program : {"kvlavaa", "kvlvast"}) {
    test::ProcessResult r = install.run(program);
    EXPECT_EQ(r.status, 5) << program;
    // Keeps the subtractions below from wrapping around when the output is shorter than the
    // message.
    ASSERT_GE(r.out.size(), missing.size()) << program;
    EXPECT_EQ(r.out.substr(r.out.size() - missing.size()), missing) << program;
    // The first line break must be the one directly before the message. With a 30-byte banner the
    // message starts at 32, and find must return 32 - 2 = 30; a second banner line would give a
    // smaller position.
    EXPECT_EQ(r.out.find("\r\n"), r.out.size() - missing.size() - 2) << "one banner line before";
  }
}

TEST(StartupTest, ConfigurationIsFoundFromAnyCurrentDirectory) {
  test::TempInstall install({"kvlavaa"});
  install.writeIni({"x", "0.10b"});
  // Run from / : the program must read its own directory's file and call it damaged.
  test::ProcessResult r = install.run("kvlavaa");
  // A configuration that is not found also gives 5, so only the text checked below tells that the
  // file was found and judged damaged.
  EXPECT_EQ(r.status, 5);
  const std::string banner = "\r\n\r\n *   K U V E L O   ver 0.10b     *\r\n";
  EXPECT_EQ(r.out.substr(0, banner.size()), banner);
  const std::string damaged = "Virhe asennustiedostossa KUVELO.INI. Asenna KUVELO uudelleen\r\n\r\n";
  EXPECT_EQ(r.out.substr(r.out.size() - damaged.size()), damaged);
}

TEST(StartupTest, UnicodeConsoleGetsUtf8) {
  test::TempInstall install({"kvlluku"});
  test::ProcessResult r = install.run("kvlluku", {}, {}, {"LC_ALL=C.UTF-8"});
  EXPECT_EQ(r.out.substr(0, 19), "KUVELO ei löydä a");
}

// A program still running when its test installation is removed (a reader
// whose terminal was closed, hung in its exit) ends with it, and is not left
// to take a processor for good.
TEST(StartupTest, AProgramStillRunningEndsWithItsInstallation) {
  // Declared outside the block because the child is waited for after the installation has been
  // destroyed.
  pid_t pid = -1;
  {
    test::TempInstall install;
    std::string sleeper;
    ASSERT_TRUE(readWholeFile("/bin/sleep", sleeper));
    // A copy of sleep stands in for a hung program, so that the running executable lies inside the
    // installation.
    test::writeFile(install.path("kvlinfo"), sleeper);
    ASSERT_EQ(::chmod(install.path("kvlinfo").c_str(), 0755), 0);
    pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) test::execInChild({install.path("kvlinfo"), "60"}, "/", {});
    // Until the child runs the installed program.
    char exe[4096] = {};
    // fork returns before the child has replaced itself, and until then the link names the test
    // binary. Polls for about 5 seconds, 500 times 10 ms.
    for (int i = 0; i < 500 && std::string_view(exe) != install.path("kvlinfo"); ++i) {
      const ssize_t n = ::readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), exe, sizeof exe - 1);
      // readlink adds no terminator, and returns -1 on failure, which becomes an empty string and
      // another try.
      exe[n > 0 ? n : 0] = '\0';
      ::usleep(10000);
    }
    ASSERT_EQ(std::string_view(exe), install.path("kvlinfo"));
  }
  int status = 0;
  // The child must still be there to collect, so the installation's cleanup may kill it but not
  // reap it. Left alone, sleep would exit normally after 60 seconds and fail the signal check.
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
}

}  // namespace
}  // namespace kvl
