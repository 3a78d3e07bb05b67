#include "console.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <langinfo.h>
#include <string>
#include <termios.h>
#include <unistd.h>

#include "cp437.h"

namespace kvl::console {

namespace {
int utf8State = -1;

void writeFd(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w <= 0) return;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}
}  // namespace

bool convertsToUtf8() {
  if (utf8State < 0) {
    // The locale comes from the environment without changing the program's own.
    const char* old = std::setlocale(LC_CTYPE, nullptr);
    std::string saved = old ? old : "C";
    std::setlocale(LC_CTYPE, "");
    const char* cs = nl_langinfo(CODESET);
    utf8State = (cs && (std::strcmp(cs, "UTF-8") == 0 || std::strcmp(cs, "utf8") == 0)) ? 1 : 0;
    std::setlocale(LC_CTYPE, saved.c_str());
  }
  return utf8State == 1;
}

void write(std::string_view cp437) {
  std::fflush(stdout);
  if (convertsToUtf8()) {
    std::string utf8 = cp437ToUtf8(cp437);
    writeFd(STDOUT_FILENO, utf8.data(), utf8.size());
  } else {
    writeFd(STDOUT_FILENO, cp437.data(), cp437.size());
  }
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

int waitKey() {
  unsigned char c = 0;
  if (::isatty(STDIN_FILENO)) {
    termios saved{};
    if (::tcgetattr(STDIN_FILENO, &saved) == 0) {
      termios raw = saved;
      raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
      raw.c_cc[VMIN] = 1;
      raw.c_cc[VTIME] = 0;
      ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
      ssize_t n = ::read(STDIN_FILENO, &c, 1);
      ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
      return n == 1 ? c : -1;
    }
  }
  return ::read(STDIN_FILENO, &c, 1) == 1 ? c : -1;
}

}  // namespace kvl::console
