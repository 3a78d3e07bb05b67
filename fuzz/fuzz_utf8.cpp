// The UTF-8 converters both ways. The first byte chooses: even, the input
// is UTF-8 for utf8TextToCp437 (the string form, the one-pass form into
// exactly text.size() bytes, and the form with the caller's own bytes);
// odd, it is code page 437 for cp437ToUtf8, whose output must be valid
// UTF-8 that converts back to the same bytes.
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/cp437.h"
#include "platform/utf8_text.h"

using namespace kvl;

namespace {
// Valid UTF-8: no overlong form, no surrogate, nothing past U+10FFFF.
bool validUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    std::size_t n = b < 0x80 ? 1 : b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    char32_t cp = n == 1 ? b : b & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
      const unsigned char c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += n;
  }
  return true;
}

// The caller's bytes: CR and LF, each stored as the two bytes "<c><c>".
char* storeTwice(char* w, char c, void* context) {
  ++*static_cast<int*>(context);
  *w++ = c;
  *w++ = c;
  return w;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if ((data[0] & 1) == 0) {
    const std::string cp437 = utf8TextToCp437(text);
    KVL_FUZZ_CHECK(cp437.size() <= text.size());
    // Text that is ASCII alone stays as it is.
    bool ascii = true;
    for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) KVL_FUZZ_CHECK(cp437 == text);
    // The one-pass form in exactly the room it is documented to need.
    std::vector<char> room(text.size() + 1);
    char* end = utf8TextToCp437(text, room.data());
    KVL_FUZZ_CHECK(end >= room.data() && end <= room.data() + text.size());
    KVL_FUZZ_CHECK(std::string_view(room.data(), static_cast<std::size_t>(end - room.data())) == cp437);
    // With CR and LF the caller's: the same text around them.
    int stored = 0, owned = 0;
    for (char c : text) owned += c == '\r' || c == '\n';
    std::vector<char> wide(text.size() + static_cast<std::size_t>(owned) + 1);
    OwnBytes own{{'\r', '\n', '\n', '\n'}, storeTwice, &stored};
    end = utf8TextToCp437(text, wide.data(), own);
    KVL_FUZZ_CHECK(stored == owned);
    KVL_FUZZ_CHECK(end <= wide.data() + text.size() + owned);
    std::string undone;
    for (const char* p = wide.data(); p < end; ++p) {
      undone += *p;
      if ((*p == '\r' || *p == '\n') && p + 1 < end && p[1] == *p) ++p;
    }
    KVL_FUZZ_CHECK(undone == cp437);
  } else {
    const std::string utf8 = cp437ToUtf8(text);
    KVL_FUZZ_CHECK(validUtf8(utf8));
    KVL_FUZZ_CHECK(utf8.size() <= 3 * text.size());
    KVL_FUZZ_CHECK(utf8ToCp437(utf8) == text);
    // The text form gives its every character back, but for 0xFF, the
    // no-break space, which it takes for punctuation with a plain blank.
    std::string blanked(text);
    for (char& c : blanked)
      if (c == '\xFF') c = ' ';
    KVL_FUZZ_CHECK(utf8TextToCp437(utf8) == blanked);
  }
  return 0;
}
