/*
 * Finds the directory of the running program and makes it the current one, and adapts path
 * separators and ASCII case.
 */
#include "paths.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>

namespace kvl {

std::string installationDirectory(const char* argv0) {
  std::string exe;
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n > 0) {
    // readlink writes no terminating NUL, so the length comes from `n`.
    exe.assign(buf, static_cast<std::size_t>(n));
  } else if (argv0 && *argv0) {
    char* real = ::realpath(argv0, nullptr);
    exe = real ? real : argv0;
    std::free(real);
  }
  auto slash = exe.rfind('/');
  if (slash == std::string::npos) return "./";
  // The slash is kept, so "/a/prog" gives "/a/" and a file name can be appended directly.
  return exe.substr(0, slash + 1);
}

void changeToProgramDirectory(const char* argv0) {
  std::string dir = installationDirectory(argv0);
  if (::chdir(dir.c_str()) != 0) {
    // Nothing is reported: later file operations fail visibly instead.
  }
}

std::string localPath(std::string_view dosPath) {
  std::string path(dosPath);
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

std::string upperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

}  // namespace kvl
