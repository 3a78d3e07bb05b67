// Shared by the harnesses: a private scratch directory for the files an
// input is turned into, and a quiet console.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kvl::fuzz {

// The process's scratch directory (made once, removed at exit), ending in '/'.
const std::string& scratchDir();

// Writes `bytes` to scratchDir() + name and returns that path.
std::string writeScratch(std::string_view name, std::string_view bytes);

// Removes everything inside `dir` (not `dir` itself), links never followed.
void emptyDirectory(const std::string& dir);

// For one input: makes `dir` the current directory with empty DATA/ and
// REPLY/ in it, as a program's installation directory is; goes back to the
// previous directory at the end (libFuzzer's corpus paths are relative).
class Installation {
 public:
  explicit Installation(const std::string& dir);
  ~Installation();
  Installation(const Installation&) = delete;
  Installation& operator=(const Installation&) = delete;

 private:
  int previous_;
};

// Splits an input into `count` parts at the separator line "\n--\n", so that
// a seed can be written by hand; missing parts are empty.
void splitParts(const std::uint8_t* data, std::size_t size, std::string* parts, int count);

// Fails loudly: a harness's own check, reported by libFuzzer as a crash.
[[noreturn]] void violated(const char* what);

#define KVL_FUZZ_CHECK(cond) \
  do {                       \
    if (!(cond)) ::kvl::fuzz::violated(#cond); \
  } while (0)

}  // namespace kvl::fuzz
