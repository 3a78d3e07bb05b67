// The leading lines of a text file (.INF, the importer's look at a stored
// packet time, the packer's board name) and the atoi-style number reading of
// the control file. The first byte picks the line count and limit.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/text_reader.h"

namespace {
constexpr std::size_t Limits[] = {1, 8, 19, 25, 35, 59, 79, 99, 255};

// What parseLeadingInt must give: strtol's reading of the same rules.
long expectedNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  std::string digits;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) digits += text[i++];
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') digits += text[i++];
  errno = 0;
  long v = std::strtol(digits.c_str(), nullptr, 10);
  // The reader saturates negative numbers at -LONG_MAX.
  return v == LONG_MIN ? -LONG_MAX : v;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int count = 1 + data[0] % 11;
  const std::size_t limit = Limits[(data[0] >> 4) % (sizeof Limits / sizeof Limits[0])];
  std::string_view file(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string path = kvl::fuzz::writeScratch("leading", file);

  std::string lines[11];
  KVL_FUZZ_CHECK(kvl::readLeadingLines(path, count, limit, lines));
  std::size_t total = 0;
  for (int i = 0; i < count; ++i) {
    KVL_FUZZ_CHECK(lines[i].size() <= limit);
    total += lines[i].size();
    KVL_FUZZ_CHECK(kvl::parseLeadingInt(lines[i]) == expectedNumber(lines[i]));
  }
  KVL_FUZZ_CHECK(total <= file.size());
  KVL_FUZZ_CHECK(kvl::parseLeadingInt(file) == expectedNumber(file));
  return 0;
}
