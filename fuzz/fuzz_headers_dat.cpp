// HEADERS.DAT: the input is the file, its first two bytes the size of
// MESSAGES.DAT in 128-byte blocks. Every value found is a view of the
// file's own, within a line; a section is found only at a header block of
// MESSAGES.DAT; reading the file again finds the same.
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "importer/headers_dat.h"

using namespace kvl;

namespace {
void checkValue(const std::optional<std::string_view>& v, std::string_view file) {
  if (!v) return;
  KVL_FUZZ_CHECK(v->size() <= 1024);
  KVL_FUZZ_CHECK(v->find('\n') == std::string_view::npos);
  // Every value is a piece of the file.
  KVL_FUZZ_CHECK(file.find(*v) != std::string_view::npos);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const long long blocks = data[0] | (data[1] << 8);
  const long long messagesSize = blocks * 128;
  std::string_view file(reinterpret_cast<const char*>(data) + 2, size - 2);
  const std::string path = fuzz::writeScratch("HEADERS.DAT", file);

  HeadersFile headers;
  KVL_FUZZ_CHECK(headers.read(path, messagesSize));
  KVL_FUZZ_CHECK(headers.bytes() == static_cast<long long>(file.size()));
  HeadersFile again;
  KVL_FUZZ_CHECK(again.read(path, messagesSize));
  KVL_FUZZ_CHECK(!headers.find(-128) && !headers.find(messagesSize) && !headers.find(1));
  // The offsets named in the file, and a few around them.
  for (long long b = 0; b <= blocks && b < 4096; ++b) {
    const long long offset = b * 128;
    const std::optional<LongHeaders> h = headers.find(offset);
    const std::optional<LongHeaders> h2 = again.find(offset);
    KVL_FUZZ_CHECK(h.has_value() == h2.has_value());
    if (!h) continue;
    KVL_FUZZ_CHECK(offset < messagesSize);
    checkValue(h->subject, file);
    checkValue(h->from, file);
    checkValue(h->to, file);
    KVL_FUZZ_CHECK(h->subject == h2->subject && h->from == h2->from && h->to == h2->to && h->utf8 == h2->utf8);
  }
  return 0;
}
