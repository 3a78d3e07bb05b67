/*
 * Converts whole strings between code page 437 and UTF-8, one character at a time, through the
 * lookups and the decoder of cp437.h.
 */
#include "cp437.h"

namespace kvl {

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // Four bits, then two groups of six: 0x2592 becomes E2 96 92.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string cp437ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) appendUtf8(out, cp437ToUnicode(static_cast<unsigned char>(c)));
  return out;
}

std::string utf8ToCp437(std::string_view utf8) {
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    // decodeUtf8 moves `i` on by at least one byte, so malformed input cannot stall the loop; its
    // U+FFFD has no byte here and is dropped.
    int b = unicodeToCp437(decodeUtf8(utf8, i));
    if (b >= 0) out += static_cast<char>(b);
  }
  return out;
}

}  // namespace kvl
