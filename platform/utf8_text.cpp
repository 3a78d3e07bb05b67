#include "platform/utf8_text.h"

#include <cstdint>
#include <cstring>

#include "platform/cp437.h"

namespace kvl {
namespace {

// Length and code point of a valid UTF-8 sequence at text[i]; 0 when the
// bytes there are not one (overlong forms, surrogates and values past
// U+10FFFF included).
std::size_t validSequence(std::string_view text, std::size_t i, char32_t& cp) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(i);
  std::size_t length;
  char32_t min;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, min = 0x80, cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, min = 0x800, cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, min = 0x10000, cp = lead & 0x07;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return length;
}

// The nearest ASCII of punctuation code page 437 lacks; nullptr for others.
const char* asciiStandIn(char32_t cp) {
  switch (cp) {
    case 0x2018: case 0x2019: case 0x201A: case 0x201B: case 0x2032: return "'";
    case 0x201C: case 0x201D: case 0x201E: case 0x201F: case 0x2033: return "\"";
    case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2015:
    case 0x2212: return "-";
    case 0x2026: return "...";
    case 0x2039: return "<";
    case 0x203A: return ">";
    case 0x2022: return "*";
    case 0x00A0: case 0x2002: case 0x2003: case 0x2009: case 0x200A: case 0x202F: return " ";
    case 0x200B: case 0x200C: case 0x200D: case 0xFEFF: case 0x00AD: return "";
    default: return nullptr;
  }
}

}  // namespace

namespace {

// The byte (or stand-in) of every code point below U+0800, the one- and
// two-byte sequences that make up nearly all non-ASCII text here, looked
// up once instead of searched for at each character.
struct TwoByteTable {
  // The byte, or -1 for a stand-in or none (decided below as before).
  short byte[0x800];
  TwoByteTable() {
    for (char32_t cp = 0; cp < 0x800; ++cp) {
      if (asciiStandIn(cp))
        byte[cp] = -1;
      else
        byte[cp] = static_cast<short>(unicodeToCp437(cp));
    }
  }
};
const TwoByteTable& twoByteTable() {
  static const TwoByteTable table;
  return table;
}

}  // namespace

std::string utf8TextToCp437(std::string_view text) {
  std::string out(text.size(), '\0');
  out.resize(static_cast<std::size_t>(utf8TextToCp437(text, out.data()) - out.data()));
  return out;
}

char* utf8TextToCp437(std::string_view text, char* w) {
  const TwoByteTable& table = twoByteTable();
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    // A run of ASCII goes over whole.
    std::size_t run = i;
    for (std::uint64_t word; run + 8 <= n; run += 8) {
      std::memcpy(&word, text.data() + run, 8);
      if (word & 0x8080808080808080ULL) break;
    }
    while (run < n && static_cast<unsigned char>(text[run]) < 0x80) ++run;
    if (run > i) {
      std::memcpy(w, text.data() + i, run - i);
      w += run - i;
      i = run;
      if (i == n) break;
    }
    unsigned char c = static_cast<unsigned char>(text[i]);
    // The common case, a two-byte sequence of a character the table has.
    if (c >= 0xC2 && c <= 0xDF && i + 1 < n && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
      const char32_t cp = (char32_t(c & 0x1F) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3F);
      if (table.byte[cp] >= 0) {
        *w++ = static_cast<char>(table.byte[cp]);
        i += 2;
        continue;
      }
    }
    char32_t cp = 0;
    std::size_t length = validSequence(text, i, cp);
    if (length == 0) {
      *w++ = static_cast<char>(c);
      ++i;
      continue;
    }
    i += length;
    if (cp < 0x800 && table.byte[cp] >= 0) {
      *w++ = static_cast<char>(table.byte[cp]);
      continue;
    }
    // Stand-ins first: the no-break space has a code page 437 byte, but a
    // plain blank is what wraps and searches as a blank.
    if (const char* ascii = asciiStandIn(cp)) {
      const std::size_t k = std::strlen(ascii);
      std::memcpy(w, ascii, k);
      w += k;
    } else if (int b = unicodeToCp437(cp); b >= 0) {
      *w++ = static_cast<char>(b);
    } else {
      *w++ = '?';
    }
  }
  return w;
}

}  // namespace kvl
