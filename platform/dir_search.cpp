/*
 * Lists the regular files of a directory whose names match a DOS pattern. findFilesByPath only
 * cuts its argument in two for findFiles, which tests each entry's name first and asks the file
 * system for its type only after a match. A directory that cannot be opened gives the same empty
 * list as one without matches.
 */
#include "dir_search.h"

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

namespace kvl {

namespace {
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Keeps only the last `*` to go back to: on a mismatch that star takes one more character and
// matching resumes behind it. With "a*b" and "acb" the star first takes nothing, `b` fails on `c`,
// then the star takes `c` and `b` fits.
bool globMatch(std::string_view s, std::string_view p) {
  std::size_t si = 0, pi = 0, star = std::string_view::npos, mark = 0;
  while (si < s.size()) {
    if (pi < p.size() && (p[pi] == '?' || lower(p[pi]) == lower(s[si]))) {
      ++si;
      ++pi;
    } else if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      mark = si;
    } else if (star != std::string_view::npos) {
      pi = star + 1;
      si = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}
}  // namespace

bool matchesDosPattern(std::string_view name, std::string_view pattern) {
  if (pattern == "*.*") return true;
  if (globMatch(name, pattern)) return true;
  // DOS lets "NAME.*" also match NAME without an extension.
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
      name.find('.') == std::string_view::npos)
    return globMatch(name, pattern.substr(0, pattern.size() - 2));
  return false;
}

std::vector<std::string> findFiles(const std::string& dir, std::string_view pattern) {
  std::vector<std::string> names;
  std::string base = dir.empty() ? "." : dir;
  DIR* d = ::opendir(base.c_str());
  if (!d) return names;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name.empty() || name[0] == '.') continue;
    if (!matchesDosPattern(name, pattern)) continue;
    std::string full = base;
    if (full.back() != '/') full += '/';
    full += name;
    struct stat st{};
    if (::lstat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    names.push_back(std::move(name));
  }
  ::closedir(d);
  // Plain char may be signed, which would sort bytes from 0x80 up before ASCII.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(),
        [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
  });
  return names;
}

std::vector<std::string> findFilesByPath(const std::string& pathPattern) {
  auto slash = pathPattern.rfind('/');
  if (slash == std::string::npos) return findFiles("", pathPattern);
  // The slash stays with the directory, so "/X*" searches the root; an empty part would mean the
  // current directory.
  return findFiles(pathPattern.substr(0, slash + 1), std::string_view(pathPattern).substr(slash + 1));
}

}  // namespace kvl
