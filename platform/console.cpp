#include "console.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <poll.h>
#include <string>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "cp437.h"
#include "stop_request.h"
#include "file_io.h"
#include "locale_text.h"

namespace kvl {

namespace {
constexpr char GlyphMark = 0x1B;
// The byte after the mark: printable itself, so that no formatting of the
// text in between (a "%s" cuts at NUL) can lose or act on it.
constexpr unsigned char MarkBit = 0x40;

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7F; }
}  // namespace

std::string printableText(std::string_view text) {
  const bool glyphs = localeIsUtf8();
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    // Unconverted, 0x80-0x9F would reach the terminal as C1 controls
    // (0x9B is a CSI).
    if (!isControl(b) && (glyphs || b < 0x80 || b > 0x9F)) {
      out += c;
    } else if (glyphs) {
      out += GlyphMark;
      out += static_cast<char>(b ^ MarkBit);
    } else {
      out += '?';
    }
  }
  return out;
}

}  // namespace kvl

namespace kvl::console {

namespace {

// Code page 437 to UTF-8, a marked byte shown as its glyph; an Esc of any
// other text is never sent as one.
std::string toUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size() * 2);
  std::size_t start = 0;
  for (std::size_t at = cp437.find(GlyphMark); at != std::string_view::npos; at = cp437.find(GlyphMark, start)) {
    out += cp437ToUtf8(cp437.substr(start, at - start));
    const bool marked = at + 1 < cp437.size() && isControl(static_cast<unsigned char>(cp437[at + 1]) ^ MarkBit);
    appendUtf8(out, cp437Glyph(marked ? static_cast<unsigned char>(cp437[at + 1]) ^ MarkBit : 0x1B));
    start = marked ? at + 2 : at + 1;
  }
  out += cp437ToUtf8(cp437.substr(start));
  return out;
}

// Output waits here, so that a run of progress dots costs no system call
// each. It is written with writeAll rather than stdio: the stop handlers
// interrupt system calls, and stdio gives up on an interrupted write.
// Never destroyed: it is flushed by an exit handler, after the statics.
std::string& pending() {
  static std::string* buffer = new std::string;
  return *buffer;
}

void flushAtExit() { flush(); }
}  // namespace

// Flushed before a child program runs or a key is waited for, at exit, and
// at least every 50 ms so that progress stays visible.
void write(std::string_view cp437) {
  static const bool registered = std::atexit(flushAtExit) == 0;
  (void)registered;
  // ASCII without a mark, as a progress dot is, reads the same in both.
  const bool plain = std::all_of(cp437.begin(), cp437.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80 && c != GlyphMark; });
  if (!plain && localeIsUtf8()) {
    pending() += toUtf8(cp437);
  } else {
    pending() += cp437;
  }
  static long lastFlush = 0;
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  const long ms = now.tv_sec * 1000L + now.tv_nsec / 1000000L;
  if (ms - lastFlush >= 50) {
    flush();
    lastFlush = ms;
  }
}

void flush() {
  std::string& buffer = pending();
  if (buffer.empty()) return;
  // A closed or full output loses the text, never the program's work.
  writeAll(STDOUT_FILENO, buffer);
  buffer.clear();
}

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

namespace {
// How often a key wait looks for a stop that came just before it began:
// such a signal interrupts no read.
constexpr int StopCheckMillis = 100;

// Until a key (or the end of input) can be read; false after a stop.
bool inputOrStop() {
  for (;;) {
    if (stopRequested()) return false;
    pollfd p{STDIN_FILENO, POLLIN, 0};
    const int r = ::poll(&p, 1, StopCheckMillis);
    if (r > 0 || (r < 0 && errno != EINTR)) return true;  // the read tells what came
  }
}
}  // namespace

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
      // Raw first: a terminal in line mode has nothing to read before Enter.
      const int key = inputOrStop() ? readKeyPress(STDIN_FILENO, localeIsUtf8()) : -1;
      ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
      return key;
    }
  }
  return inputOrStop() && ::read(STDIN_FILENO, &c, 1) == 1 ? c : -1;
}

}  // namespace kvl::console
