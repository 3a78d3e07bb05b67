// TextReader under a script of reads and seeks taken from the input: the
// first byte gives the script's length, the script follows, the rest is the
// file. Checks that every read keeps to its limit, that offsets stay inside
// the file and that reading again from a remembered offset gives the same.
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/text_reader.h"

namespace {
constexpr std::size_t Limits[] = {0, 1, 2, 7, 8, 25, 59, 63, 79, 99, 255};
constexpr char Delims[] = {',', '\xe3', ')', ':', '\n', '\r', '\x1a', ' '};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::size_t scriptLength = data[0];
  if (scriptLength + 1 > size) scriptLength = size - 1;
  const std::uint8_t* script = data + 1;
  std::string_view file(reinterpret_cast<const char*>(data + 1 + scriptLength), size - 1 - scriptLength);
  const long fileLength = static_cast<long>(file.size());
  const std::string path = kvl::fuzz::writeScratch("text", file);

  kvl::TextReader in;
  KVL_FUZZ_CHECK(in.open(path));
  long last = in.tell();
  KVL_FUZZ_CHECK(last == 0);
  for (std::size_t i = 0; i < scriptLength; ++i) {
    const std::uint8_t op = script[i];
    const std::size_t limit = Limits[(op >> 3) % (sizeof Limits / sizeof Limits[0])];
    const long before = in.tell();
    switch (op & 7) {
      case 0:
      case 1: {
        std::string line = in.readLine(limit);
        KVL_FUZZ_CHECK(line.size() <= limit);
        break;
      }
      case 2: {
        long v = 0;
        in.readInt(v);
        break;
      }
      case 3: {
        const char delim = Delims[(op >> 3) % sizeof Delims];
        std::string text = in.readUntil(delim, limit, (op & 0x80) != 0);
        KVL_FUZZ_CHECK(text.size() <= limit);
        break;
      }
      case 4: {
        // The same read twice from one offset gives the same line.
        if (!in.good()) break;
        std::string first = in.readLine(limit);
        const long after = in.tell();
        KVL_FUZZ_CHECK(in.seek(before));
        KVL_FUZZ_CHECK(in.tell() == before);
        std::string second = in.readLine(limit);
        KVL_FUZZ_CHECK(first == second);
        KVL_FUZZ_CHECK(in.tell() == after);
        break;
      }
      case 5: {
        long target = fileLength == 0 ? 0 : static_cast<long>(op) * 131 % (fileLength + 1);
        KVL_FUZZ_CHECK(in.seek(target));
        KVL_FUZZ_CHECK(in.tell() == target);
        last = target;
        continue;
      }
      case 6: {
        // A negative offset is refused.
        KVL_FUZZ_CHECK(!in.seek(-1 - static_cast<long>(op)));
        KVL_FUZZ_CHECK(in.seek(before));
        continue;
      }
      default: {
        // Past the end: a later read gives nothing.
        if (in.seek(fileLength + op)) KVL_FUZZ_CHECK(in.readLine(limit).empty());
        KVL_FUZZ_CHECK(in.seek(before));
        continue;
      }
    }
    const long now = in.tell();
    KVL_FUZZ_CHECK(now >= before);
    KVL_FUZZ_CHECK(now >= 0 && now <= fileLength);
    last = now;
  }
  (void)last;
  return 0;
}
