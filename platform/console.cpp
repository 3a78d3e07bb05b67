#include "console.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <langinfo.h>
#include <poll.h>
#include <string>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "cp437.h"
#include "locale_text.h"

namespace kvl {

std::string printableText(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return out;
}

}  // namespace kvl

namespace kvl::console {

bool convertsToUtf8() { return localeIsUtf8(); }

// Output goes through stdout's buffer, so a run of progress dots costs no
// system call each; it is flushed before a child program runs or a key is
// waited for, and at least every 50 ms so that progress stays visible.
void write(std::string_view cp437) {
  if (convertsToUtf8()) {
    std::string utf8 = cp437ToUtf8(cp437);
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  } else {
    std::fwrite(cp437.data(), 1, cp437.size(), stdout);
  }
  static long lastFlush = 0;
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  const long ms = now.tv_sec * 1000L + now.tv_nsec / 1000000L;
  if (ms - lastFlush >= 50) {
    std::fflush(stdout);
    lastFlush = ms;
  }
}

void flush() { std::fflush(stdout); }

void print(const char* format, ...) {
  char small[512];
  va_list ap;
  va_start(ap, format);
  int n = std::vsnprintf(small, sizeof small, format, ap);
  va_end(ap);
  if (n < 0) return;
  if (static_cast<std::size_t>(n) < sizeof small) {
    write(std::string_view(small, static_cast<std::size_t>(n)));
    return;
  }
  std::string big(static_cast<std::size_t>(n) + 1, '\0');
  va_start(ap, format);
  std::vsnprintf(big.data(), big.size(), format, ap);
  va_end(ap);
  big.resize(static_cast<std::size_t>(n));
  write(big);
}

namespace {
// The bytes after the first of one key press arrive with it; a byte that
// has not come within this time belongs to the next press.
constexpr int KeyTailMillis = 50;

// The next byte of the same key press, or -1.
int tailByte(int fd) {
  pollfd p{fd, POLLIN, 0};
  unsigned char c = 0;
  if (::poll(&p, 1, KeyTailMillis) != 1 || ::read(fd, &c, 1) != 1) return -1;
  return c;
}
}  // namespace

int readKeyPress(int fd, bool utf8) {
  unsigned char first = 0;
  if (::read(fd, &first, 1) != 1) return -1;
  if (first == 0x1B) {
    const int next = tailByte(fd);
    if (next == '[') {
      // CSI: parameter and intermediate bytes up to a final byte; the
      // Linux console's function keys put one more '[' first.
      int c = tailByte(fd);
      if (c == '[') c = tailByte(fd);
      for (int left = 16; c >= 0x20 && c < 0x40 && left > 0; --left) c = tailByte(fd);
    } else if (next == 'O') {
      tailByte(fd);  // SS3: one final byte
    }
    // Any other byte after Esc is the key Alt was held with.
  } else if (utf8 && first >= 0xC2 && first <= 0xF4) {
    const int more = first >= 0xF0 ? 3 : first >= 0xE0 ? 2 : 1;
    for (int i = 0; i < more; ++i) {
      const int c = tailByte(fd);
      if (c < 0 || (c & 0xC0) != 0x80) break;
    }
  }
  return first;
}

int waitKey() {
  flush();
  unsigned char c = 0;
  if (::isatty(STDIN_FILENO)) {
    termios saved{};
    if (::tcgetattr(STDIN_FILENO, &saved) == 0) {
      termios raw = saved;
      raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
      raw.c_cc[VMIN] = 1;
      raw.c_cc[VTIME] = 0;
      ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
      const int key = readKeyPress(STDIN_FILENO, convertsToUtf8());
      ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
      return key;
    }
  }
  return ::read(STDIN_FILENO, &c, 1) == 1 ? c : -1;
}

}  // namespace kvl::console
