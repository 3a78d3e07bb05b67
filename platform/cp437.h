// Code page 437: the one table between the system's bytes and Unicode.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kvl {

// Unicode code points of bytes 0x80-0xFF.
inline constexpr char32_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// The pictures a text screen shows for the control bytes 0x00-0x1F.
inline constexpr char32_t kCp437Low[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

// Text meaning of a byte: ASCII as itself, 0x80-0xFF from the table.
constexpr char32_t cp437ToUnicode(unsigned char byte) {
  return byte < 0x80 ? char32_t(byte) : kCp437High[byte - 0x80];
}

// What the screen draws for a byte: control bytes and 0x7F as their pictures.
constexpr char32_t cp437Glyph(unsigned char byte) {
  if (byte < 0x20) return kCp437Low[byte];
  if (byte == 0x7F) return 0x2302;
  return cp437ToUnicode(byte);
}

// The byte for a code point, or -1 when code page 437 has none.
constexpr int unicodeToCp437(char32_t cp) {
  if (cp < 0x80) return int(cp);
  for (int i = 0; i < 128; ++i)
    if (kCp437High[i] == cp) return 0x80 + i;
  return -1;
}

// Decodes one UTF-8 sequence at s[i]; advances i. Malformed bytes give U+FFFD.
constexpr char32_t decodeUtf8(std::string_view s, std::size_t& i) {
  unsigned char c = static_cast<unsigned char>(s[i++]);
  if (c < 0x80) return c;
  int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
  if (more < 0) return 0xFFFD;
  char32_t cp = c & (0x3F >> more);
  for (int k = 0; k < more; ++k) {
    if (i >= s.size()) return 0xFFFD;
    unsigned char d = static_cast<unsigned char>(s[i]);
    if ((d & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (d & 0x3F);
    ++i;
  }
  return cp;
}

std::string cp437ToUtf8(std::string_view bytes);
void appendUtf8(std::string& out, char32_t cp);
// Characters code page 437 lacks are dropped.
std::string utf8ToCp437(std::string_view utf8);

// The lower-case form of a code page 437 byte for comparing without case:
// ASCII letters and ä/Ä, ö/Ö, å/Å; every other byte is itself.
constexpr std::array<unsigned char, 256> makeCp437FoldTable() {
  std::array<unsigned char, 256> t{};
  for (int i = 0; i < 256; ++i) t[static_cast<std::size_t>(i)] = static_cast<unsigned char>(i);
  for (int c = 'A'; c <= 'Z'; ++c) t[static_cast<std::size_t>(c)] = static_cast<unsigned char>(c - 'A' + 'a');
  t[0x8E] = 0x84;  // Ä ä
  t[0x99] = 0x94;  // Ö ö
  t[0x8F] = 0x86;  // Å å
  return t;
}
inline constexpr std::array<unsigned char, 256> Cp437FoldTable = makeCp437FoldTable();
inline unsigned char foldCp437(unsigned char c) { return Cp437FoldTable[c]; }

// A literal written in UTF-8 in the source, held as code page 437 bytes.
template <std::size_t N>
struct Cp437Literal {
  char bytes[N]{};
  std::size_t length = 0;
  consteval Cp437Literal(const char (&utf8)[N]) {
    std::string_view s(utf8, N - 1);
    std::size_t i = 0;
    while (i < s.size()) {
      int b = unicodeToCp437(decodeUtf8(s, i));
      if (b < 0) throw "character missing from code page 437";
      bytes[length++] = static_cast<char>(b);
    }
    bytes[length] = '\0';
  }
};

template <Cp437Literal L>
inline constexpr auto kCp437Storage = L;

// Bytes of a converted literal; NUL-terminated, so usable as a printf format.
struct Cp437Text {
  const char* ptr;
  std::size_t len;
  constexpr const char* c_str() const { return ptr; }
  constexpr const char* data() const { return ptr; }
  constexpr std::size_t size() const { return len; }
  constexpr operator std::string_view() const { return {ptr, len}; }
  std::string str() const { return std::string(ptr, len); }
};

namespace literals {
// "ä"_cp gives the single byte 0x84, converted at compile time. clang 14
// crashes on `"..."_cp.str()` written inside an element of a braced list
// that builds a vector of structs: name the string first.
template <Cp437Literal L>
consteval Cp437Text operator""_cp() {
  return {kCp437Storage<L>.bytes, kCp437Storage<L>.length};
}
}  // namespace literals

}  // namespace kvl
