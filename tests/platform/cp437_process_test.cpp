/*
 * Checks the conversion between UTF-8 and code page 437, the spelling of paths, and the starting
 * of other programs. The process tests run real children and look at the RunResult: `started`
 * separates a program that never ran, with the reason in errorKind, from one that ran and ended
 * with a bad status. Where the relation between processes matters, the child writes a process id
 * into a temporary directory and the test reads it back.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/cp437.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "tests/support/temp_install.h"

namespace kvl {
namespace {

using namespace literals;

TEST(Cp437Test, LiteralsBecomeCodePageBytesAtCompileTime) {
  // Each of these characters takes several bytes in the UTF-8 source but one in the code page,
  // hence the size of 4.
  constexpr Cp437Text text = "äö■═"_cp;
  static_assert(text.size() == 4);
  EXPECT_EQ(std::string(text), "\x84\x94\xfe\xcd");
  EXPECT_EQ(std::string("Paina jotain näppäintä"_cp), "Paina jotain n\x84pp\x84int\x84");
}

TEST(Cp437Test, RoundTripsEveryHighByte) {
  for (int b = 0x80; b <= 0xFF; ++b) {
    std::string byte(1, static_cast<char>(b));
    EXPECT_EQ(utf8ToCp437(cp437ToUtf8(byte)), byte) << b;
  }
  EXPECT_EQ(cp437ToUtf8("\x84"), "ä");
  EXPECT_EQ(utf8ToCp437("a€b"), "ab");  // no euro sign in the code page
}

TEST(Cp437Test, GlyphsOfControlBytes) {
  EXPECT_EQ(cp437Glyph(0x01), U'\u263A');
  EXPECT_EQ(cp437Glyph(0xFE), U'\u25A0');
  EXPECT_EQ(cp437Glyph('A'), U'A');
}

TEST(PathsTest, BackslashesBecomeSlashes) {
  EXPECT_EQ(localPath("C:\\QWK\\DL\\"), "C:/QWK/DL/");
  EXPECT_EQ(localPath("/home/u/qwk/"), "/home/u/qwk/");
  // Only the ASCII letters change; the code page byte 0x84, an ä, stays lower case.
  EXPECT_EQ(upperAscii("MyBbs\x84"), "MYBBS\x84");
}

TEST(ProcessTest, StatusAndStartFailures) {
  RunResult ok = runProgram({"/bin/sh", "-c", "exit 3"});
  EXPECT_TRUE(ok.started);
  EXPECT_EQ(ok.status, 3);
  RunResult missing = runProgram({"/nonexistent/PKUNZIP", "a"});
  EXPECT_FALSE(missing.started);
  EXPECT_EQ(missing.errorKind, ENOENT);
  // The argument alone is as long as the limit, so with the program's name the command line goes
  // over it.
  RunResult tooLong = runProgram({"/bin/true", std::string(MaxCommandLine, 'x')});
  EXPECT_FALSE(tooLong.started);
  EXPECT_EQ(tooLong.errorKind, E2BIG);
  RunResult throughPath = runProgram({"sh", "-c", "exit 4"});
  EXPECT_TRUE(throughPath.started);
  EXPECT_EQ(throughPath.status, 4);
  RunResult notAProgram = runProgram({"/dev/null"});
  EXPECT_FALSE(notAProgram.started);
  EXPECT_EQ(notAProgram.errorKind, EACCES);
}

// A program started by one that is then killed outright does not outlive it.
TEST(ProcessTest, AProgramEndsWhenItsCallerIsKilled) {
  const std::string dir = test::makeTempDir("kvl-process");
  const std::string pidFile = dir + "pid";
  const pid_t caller = ::fork();
  if (caller == 0) {
    // exec keeps the process id, so the number the shell wrote is also that of the sleep.
    runProgram({"/bin/sh", "-c", "echo $$ > " + shellQuote(pidFile) + "; exec sleep 30"});
    _exit(0);
  }
  ASSERT_GT(caller, 0);
  std::string text;
  // Waits for the line end as well, up to about 10 seconds, because a half-written number would
  // name some other process.
  for (int i = 0; i < 1000 && !(readWholeFile(pidFile, text) && text.find('\n') != std::string::npos); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const pid_t program = static_cast<pid_t>(std::atol(text.c_str()));
  ASSERT_GT(program, 0) << "the program never started";
  ::kill(caller, SIGKILL);
  ASSERT_EQ(::waitpid(caller, nullptr, 0), caller);
  // Its end is the kernel's business; give it a few seconds, far under the 30.
  bool gone = false;
  for (int i = 0; i < 500 && !gone; ++i) {
    std::string stat;
    // A killed process can stay listed as a zombie until its new parent collects it. State Z after
    // the name's closing parenthesis therefore counts as gone too.
    gone = !readWholeFile("/proc/" + std::to_string(program) + "/stat", stat) ||
           stat.find(") Z") != std::string::npos;
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(gone) << "the program outlived its caller";
  if (!gone) ::kill(program, SIGKILL);
  test::removeTree(dir);
}

TEST(ProcessTest, ShellCommandsAndQuoting) {
  EXPECT_TRUE(runShellCommand("true").started);
  RunResult notFound = runShellCommand("no-such-editor-kvl " + shellQuote("x"));
  EXPECT_FALSE(notFound.started);
  // A quoted path with every awkward character arrives as one word.
  std::string word = "a b;$(echo x)`y`'\"";
  // The right-hand side is quoted by hand, so shellQuote is not checked against itself.
  RunResult same = runShellCommand("[ " + shellQuote(word) + " = 'a b;$(echo x)`y`'\\''\"' ]");
  EXPECT_EQ(same.status, 0);
}

// The shell execs the command: the process waited for is the command itself
// (its parent is the reader), with its arguments, also after settings in
// front of it.
TEST(ProcessTest, TheShellBecomesTheCommand) {
  const std::string dir = test::makeTempDir("kvl-exec");
  const std::string me = std::to_string(::getpid());
  // The inner quotes leave $PPID to the inner sh. Had the outer shell forked instead of calling
  // exec, its own id would appear here.
  RunResult r = runShellCommand("sh -c 'echo $PPID' > " + shellQuote(dir + "ppid"));
  ASSERT_TRUE(r.started);
  EXPECT_EQ(test::readFile(dir + "ppid"), me + "\n");
  RunResult set = runShellCommand("KVL_TRY=yes sh -c 'echo $KVL_TRY $PPID' > " + shellQuote(dir + "set"));
  ASSERT_TRUE(set.started);
  EXPECT_EQ(test::readFile(dir + "set"), "yes " + me + "\n");
  test::removeTree(dir);
}

}  // namespace
}  // namespace kvl
