#include "platform/utf8_text.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "platform/cp437.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace kvl {

std::size_t utf8SequenceAt(std::string_view text, std::size_t i, char32_t& cp) {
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

namespace {

std::size_t validSequence(std::string_view text, std::size_t i, char32_t& cp) { return utf8SequenceAt(text, i, cp); }

// The nearest ASCII of punctuation code page 437 lacks; nullptr for others.
constexpr const char* asciiStandIn(char32_t cp) {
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

// The byte of every code point below U+0800, the one- and two-byte
// sequences that make up nearly all non-ASCII text here, or -1 for a
// stand-in or none (decided at the character). Built by the compiler: no
// search of the code page at each start of a program.
constexpr std::array<short, 0x800> twoByteTable() {
  std::array<short, 0x800> table{};
  for (char32_t cp = 0; cp < 0x800; ++cp)
    table[cp] = asciiStandIn(cp) ? short(-1) : static_cast<short>(unicodeToCp437(cp));
  return table;
}
constexpr std::array<short, 0x800> kTwoByteCp437 = twoByteTable();

// One character that is not ASCII at p (p < end) written at w; both moved
// past it.
inline void convertOne(std::string_view text, const char*& p, char*& w) {
  const unsigned char c = static_cast<unsigned char>(*p);
  const std::size_t at = static_cast<std::size_t>(p - text.data());
  char32_t cp = 0;
  const std::size_t length = validSequence(text, at, cp);
  if (length == 0) {
    *w++ = static_cast<char>(c);
    ++p;
    return;
  }
  p += length;
  if (cp < 0x800 && kTwoByteCp437[cp] >= 0) {
    *w++ = static_cast<char>(kTwoByteCp437[cp]);
    return;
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

#ifdef __SSE2__
// The caller's bytes as sixteen-byte patterns; none for a plain text.
struct OwnPatterns {
  __m128i byte[4];
};

// Sixteen bytes at p that are ASCII and whole two-byte sequences of
// characters the table has, the text of nearly every message, converted at
// w without a branch per character: the block is stored whole, and after
// each sequence its byte is put in place and the rest of the block moved
// one nearer. True with both moved past the block; otherwise false with
// both moved to the first byte to be taken alone (a caller's byte, or a
// character that is not such a sequence), what comes before it converted.
// Reads 32 bytes at p and writes as many at w.
template <bool WithOwn>
inline bool convertBlock(const char*& p, char*& w, const OwnPatterns& own) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(w), v);
  const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(v));
  unsigned stop = 0;
  if constexpr (WithOwn)
    stop = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, own.byte[0]), _mm_cmpeq_epi8(v, own.byte[1])),
                     _mm_or_si128(_mm_cmpeq_epi8(v, own.byte[2]), _mm_cmpeq_epi8(v, own.byte[3])))));
  if ((high | stop) == 0) {
    p += 16, w += 16;
    return true;
  }
  // Leads 0xC2-0xDF and continuations 0x80-0xBF, compared as signed bytes.
  const __m128i flipped = _mm_xor_si128(v, _mm_set1_epi8(static_cast<char>(0x80)));
  const unsigned leads = static_cast<unsigned>(_mm_movemask_epi8(
      _mm_and_si128(_mm_cmpgt_epi8(flipped, _mm_set1_epi8(0x41)), _mm_cmplt_epi8(flipped, _mm_set1_epi8(0x60)))));
  const unsigned continuations = static_cast<unsigned>(_mm_movemask_epi8(
      _mm_cmpeq_epi8(_mm_and_si128(v, _mm_set1_epi8(static_cast<char>(0xC0))), _mm_set1_epi8(static_cast<char>(0x80)))));
  // A lead whose continuation follows it inside the block; a lead in the
  // last place is taken alone.
  const unsigned paired = leads & (continuations >> 1);
  const unsigned alone = stop | (high & ~(paired | (paired << 1)));
  unsigned limit = alone != 0 ? static_cast<unsigned>(__builtin_ctz(alone)) : 16;
  unsigned dropped = 0;
  for (unsigned m = paired & ((1u << limit) - 1); m != 0; m &= m - 1) {
    const unsigned i = static_cast<unsigned>(__builtin_ctz(m));
    const unsigned char lead = static_cast<unsigned char>(p[i]), next = static_cast<unsigned char>(p[i + 1]);
    const short b = kTwoByteCp437[((lead & 0x1F) << 6) | (next & 0x3F)];
    if (b < 0) {
      limit = i;
      break;
    }
    w[i - dropped] = static_cast<char>(b);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(w + i - dropped + 1),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 2)));
    ++dropped;
  }
  p += limit, w += limit - dropped;
  return limit == 16;
}
#endif

bool isOwn(const OwnBytes& own, char c) {
  return c == own.byte[0] || c == own.byte[1] || c == own.byte[2] || c == own.byte[3];
}

}  // namespace

std::string utf8TextToCp437(std::string_view text) {
  std::string out(text.size(), '\0');
  out.resize(static_cast<std::size_t>(utf8TextToCp437(text, out.data()) - out.data()));
  return out;
}

char* utf8TextToCp437(std::string_view text, char* w) {
  const char* p = text.data();
  const char* const end = p + text.size();
#ifdef __SSE2__
  // The output never runs ahead of the input: a block's 32 bytes fit.
  const OwnPatterns none{};
  while (end - p >= 32)
    if (!convertBlock<false>(p, w, none)) convertOne(text, p, w);
#endif
  while (p < end) {
    if (static_cast<unsigned char>(*p) < 0x80)
      *w++ = *p++;
    else
      convertOne(text, p, w);
  }
  return w;
}

char* utf8TextToCp437(std::string_view text, char* w, const OwnBytes& own) {
  const char* p = text.data();
  const char* const end = p + text.size();
#ifdef __SSE2__
  OwnPatterns patterns;
  for (int k = 0; k < 4; ++k) patterns.byte[k] = _mm_set1_epi8(own.byte[k]);
  while (end - p >= 32) {
    if (convertBlock<true>(p, w, patterns)) continue;
    if (isOwn(own, *p))
      w = own.store(w, *p++, own.context);
    else
      convertOne(text, p, w);
  }
#endif
  while (p < end) {
    if (isOwn(own, *p))
      w = own.store(w, *p++, own.context);
    else if (static_cast<unsigned char>(*p) < 0x80)
      *w++ = *p++;
    else
      convertOne(text, p, w);
  }
  return w;
}

}  // namespace kvl
