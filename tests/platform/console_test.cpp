#include "platform/console.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/wait.h>

#include "platform/stop_request.h"

#include <string>
#include <unistd.h>
#include <vector>

namespace kvl {
namespace {

// The keys read from `bytes` (all of them sent before the first read) until
// the end of input.
std::vector<int> keysOf(const std::string& bytes, bool utf8) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  EXPECT_EQ(::write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fds[1]);
  std::vector<int> keys;
  for (int key; (key = console::readKeyPress(fds[0], utf8)) != -1 && keys.size() < 20;) keys.push_back(key);
  ::close(fds[0]);
  return keys;
}

TEST(ReadKeyPress, OnePressGivesOneKey) {
  struct Case {
    const char* name;
    std::string bytes;
    bool utf8;
    std::vector<int> keys;
  };
  const Case cases[] = {
      {"plain keys", "ab ", false, {'a', 'b', ' '}},
      {"cursor key", "\x1b[Ax", false, {0x1B, 'x'}},
      {"function key with parameters", "\x1b[15~z", false, {0x1B, 'z'}},
      {"function key of the Linux console", "\x1b[[Aq", false, {0x1B, 'q'}},
      {"SS3 function key", "\x1bOPy", false, {0x1B, 'y'}},
      {"Alt with a key", "\x1b" "ab", false, {0x1B, 'b'}},
      {"Esc at the end of input", "k\x1b", false, {'k', 0x1B}},
      {"two-byte UTF-8 character", "\xC3\xA4k", true, {0xC3, 'k'}},
      {"three-byte UTF-8 character", "\xE2\x82\xACz", true, {0xE2, 'z'}},
      {"code page bytes are keys of their own", "\xC3\xA4k", false, {0xC3, 0xA4, 'k'}},
      {"a lead byte without its tail", "\xC3k", true, {0xC3}},
  };
  for (const auto& c : cases) EXPECT_EQ(keysOf(c.bytes, c.utf8), c.keys) << c.name;
}

TEST(PrintableText, ControlBytesAndDeleteBecomeQuestionMarks) {
  struct Case {
    std::string text, shown;
  } cases[] = {
    {"", ""},
    {"PLAIN.QWK", "PLAIN.QWK"},
    {std::string("\0A", 2), "?A"},
    {"\x01\x07\x08\x09\x0A\x0D\x1A\x1B[2J\x1F", "????????[2J?"},
    {" ~\x7F", " ~?"},
    // Unconverted, 0x80-0x9F would be C1 controls (0x9B a CSI) and are
    // shown as '?'; the letters and pictures above them as they are.
    {"\x80\x84\x94\x9B[2J\x9F", "???" "?[2J?"},
    {"\xA0\xB3\xE1\xFF", "\xA0\xB3\xE1\xFF"},
  };
  for (const Case& c : cases) EXPECT_EQ(printableText(c.text), c.shown) << testing::PrintToString(c.text);
  for (int b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    const char expected = b < 0x20 || b == 0x7F || (b >= 0x80 && b <= 0x9F) ? '?' : byte;
    EXPECT_EQ(printableText(std::string(1, byte)), std::string(1, expected)) << "byte " << b;
  }
}

}  // namespace
}  // namespace kvl

namespace kvl {
namespace {

// The stop handlers do not restart interrupted system calls; console output
// written to a slow reader while signals arrive must still arrive whole.
TEST(ConsoleOutput, ArrivesWholeWhileStopSignalsInterruptItsWrites) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  constexpr std::size_t Total = 512 * 1024;
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::setenv("LC_ALL", "C", 1);
    installStopHandlers();
    ::dup2(fds[1], STDOUT_FILENO);
    ::close(fds[0]);
    ::close(fds[1]);
    const std::string chunk(4096, 'x');
    for (std::size_t sent = 0; sent < Total; sent += chunk.size()) console::write(chunk);
    console::flush();
    ::_exit(0);
  }
  ::close(fds[1]);
  std::size_t received = 0;
  char buf[1024];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) != 0;) {
    if (n < 0) continue;
    received += static_cast<std::size_t>(n);
    ::kill(pid, SIGHUP);  // lands while the child waits on the full pipe
    ::usleep(50);
  }
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(received, Total);
}

}  // namespace
}  // namespace kvl
