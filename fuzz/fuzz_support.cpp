/*
 * Turns fuzz input into real files for the code under test and gives one way to fail. The scratch
 * directory is made at the first call that needs it, and the process shares its path. Files are
 * written below it, and an Installation makes one directory the current one until its destructor
 * returns.
 */
#include "fuzz/fuzz_support.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/file_handle.h"
#include "platform/file_io.h"

namespace kvl::fuzz {

namespace {

std::string makeScratch() {
  const char* base = std::getenv("TMPDIR");
  std::string templ = std::string(base && *base ? base : "/tmp") + "/kvlfuzz.XXXXXX";
  // mkdtemp overwrites the six X's in place, so it needs the string's own writable buffer.
  if (!::mkdtemp(templ.data())) violated("mkdtemp");
  return templ + "/";
}

int removeEntry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

std::string& scratchStorage() {
  static std::string dir = makeScratch();
  return dir;
}

void removeScratch() {
  ::nftw(scratchStorage().c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// The programs write to the console through standard output; a run of a
// million inputs must not fill the terminal. KVL_FUZZ_VERBOSE keeps it.
struct QuietConsole {
  QuietConsole() {
    if (std::getenv("KVL_FUZZ_VERBOSE")) return;
    int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
      ::dup2(null, STDOUT_FILENO);
      ::close(null);
    }
  }
} quietConsole;

}  // namespace

const std::string& scratchDir() {
  static bool registered = (std::atexit(removeScratch), true);
  (void)registered;
  return scratchStorage();
}

std::string writeScratch(std::string_view name, std::string_view bytes) {
  std::string path = scratchDir() + std::string(name);
  // O_TRUNC drops a longer earlier input's tail; O_NOFOLLOW makes the open fail if the name is a
  // symbolic link.
  FdHandle fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0644));
  if (!fd || !writeAll(fd.get(), bytes)) violated("cannot write a scratch file");
  return path;
}

void emptyDirectory(const std::string& dir) {
  struct Walk {
    static int remove(const char* path, const struct stat*, int, struct FTW* ftw) {
      // Level 0 is `dir` itself. Contents come before their directory, which is thus empty when
      // removed; a nonzero result stops the walk.
      return ftw->level == 0 ? 0 : ::remove(path);
    }
  };
  ::nftw(dir.c_str(), Walk::remove, 16, FTW_DEPTH | FTW_PHYS);
}

Installation::Installation(const std::string& dir) : previous_(::open(".", O_RDONLY | O_DIRECTORY)) {
  if (previous_ < 0) violated("cannot open the current directory");
  emptyDirectory(dir);
  ::mkdir(dir.c_str(), 0755);
  // The directory may already exist, so mkdir's result is not looked at and chdir is the test.
  if (::chdir(dir.c_str()) != 0) violated("chdir");
  ::mkdir("DATA", 0755);
  ::mkdir("REPLY", 0755);
}

Installation::~Installation() {
  if (::fchdir(previous_) != 0) violated("fchdir");
  ::close(previous_);
}

void splitParts(const std::uint8_t* data, std::size_t size, std::string* parts, int count) {
  std::string_view all(reinterpret_cast<const char*>(data), size);
  static constexpr std::string_view Separator = "\n--\n";
  for (int i = 0; i < count; ++i) {
    // The last part keeps further separators: with count 2, "a\n--\nb\n--\nc" gives "a" and
    // "b\n--\nc".
    if (i == count - 1) {
      parts[i] = std::string(all);
      all = {};
      continue;
    }
    std::size_t at = all.find(Separator);
    parts[i] = std::string(all.substr(0, at));
    all = at == std::string_view::npos ? std::string_view{} : all.substr(at + Separator.size());
  }
}

// abort() runs no exit handlers, so the scratch files stay after a failure.
void violated(const char* what) {
  std::fprintf(stderr, "harness check failed: %s\n", what);
  std::abort();
}

}  // namespace kvl::fuzz
