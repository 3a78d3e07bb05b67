#include "importer/stored_text.h"

#include <cstdint>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "common/message_text.h"
#include "common/qwk_format.h"
#include "platform/utf8_text.h"

namespace kvl {

namespace {

constexpr int MaxLineCount = INT16_MAX;

// Copies `n` bytes, storing CR, LF and 0x1A as blanks; returns the end.
char* copyStored(char* out, const char* in, std::size_t n) {
  if (n == 0) return out;  // `in` may be the null of an empty view
  std::memcpy(out, in, n);
  blankOut(out, n);
  return out + n;
}

// Stores one special byte of a message body: the line end ends a line (up
// to the 16-bit count), CR, LF and 0x1A become blanks.
inline char* storeSpecial(char* w, char c, int& lineCount) {
  if (c == QwkLineEnd && lineCount < MaxLineCount) {
    *w++ = '\r';
    *w++ = '\n';
    ++lineCount;
  } else {
    *w++ = ' ';
  }
  return w;
}

inline bool isSpecial(char c) { return c == QwkLineEnd || storedAsBlank(c); }

// The body up to and including its last line end, in one pass over
// blocks of sixteen bytes. A block is stored whole; its first special byte
// (a line end, most often, about every third block) is stored in its place
// without a branch and the rest of the block moved after it; further ones
// are rare and take a loop. `w` has room for two bytes per byte and four
// more: what is written beyond the stored bytes is overwritten later.
char* storeBody(char* w, const char* p, const char* end, int& lineCount) {
#ifdef __SSE2__
  const __m128i lineEnd = _mm_set1_epi8(QwkLineEnd);
  // The rest after a special byte is read as sixteen bytes.
  while (end - p >= 33) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(v, lineEnd), storedAsBlankBytes(v));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(w), v);
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
    // k is 16 for a block without one: then the two bytes and the moved
    // rest land where the next block goes.
    const unsigned k = static_cast<unsigned>(__builtin_ctz(mask | 0x10000u));
    const unsigned found = mask != 0;
    const unsigned lineBreak =
        found & (p[k & 15] == QwkLineEnd) & (lineCount < MaxLineCount);
    w[k] = lineBreak ? '\r' : ' ';
    w[k + 1] = '\n';
    char* rest = w + k + found + lineBreak;
    lineCount += static_cast<int>(lineBreak);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(rest), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k + 1)));
    mask &= mask - 1;
    unsigned done = k + found;  // bytes of the block in place before `rest`
    w = rest;
    while (mask != 0) {
      const unsigned j = static_cast<unsigned>(__builtin_ctz(mask));
      mask &= mask - 1;
      w = storeSpecial(w + (j - done), p[j], lineCount);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(w), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j + 1)));
      done = j + 1;
    }
    w += 16 - done;
    p += 16;
  }
#endif
  for (; p < end; ++p) w = isSpecial(*p) ? storeSpecial(w, *p, lineCount) : (*w = *p, w + 1);
  return w;
}

}  // namespace

namespace {

// The length of `tail` without the blanks and NULs that pad the last
// block, looked at from the end eight bytes at a time: a byte is a blank
// or a NUL exactly when it is 0 without bit 0x20.
std::size_t unpaddedLength(std::string_view tail) {
  std::size_t n = tail.size();
  while (n >= 8) {
    std::uint64_t word;
    std::memcpy(&word, tail.data() + n - 8, 8);
    if ((word & 0xDFDFDFDFDFDFDFDFULL) != 0) break;
    n -= 8;
  }
  while (n > 0 && (tail[n - 1] == ' ' || tail[n - 1] == '\0')) --n;
  return n;
}

// The body up to its last line end stored by `body`, the rest (which holds
// no line end) by `rest`, and the closing line.
template <class Body, class Rest>
char* storeLines(char* w, std::string_view raw, int& lineCount, Body body, Rest rest) {
  // memrchr looks at many bytes at a time; the last line end is usually
  // in the last block.
  const void* last = raw.empty() ? nullptr : ::memrchr(raw.data(), static_cast<unsigned char>(QwkLineEnd), raw.size());
  const std::size_t lastAt =
      last ? static_cast<std::size_t>(static_cast<const char*>(last) - raw.data()) : std::string_view::npos;
  const std::size_t bodyLength = lastAt == std::string_view::npos ? 0 : lastAt + 1;
  w = body(w, raw.substr(0, bodyLength));
  std::string_view tail = raw.substr(bodyLength);
  const std::size_t textLength = unpaddedLength(tail);
  if (textLength > 0 && lineCount < MaxLineCount) {
    // Many boards end the last line without a terminator: it is still a line.
    w = rest(w, tail.substr(0, textLength));
    std::memcpy(w, "\r\n\r\n", 4);
    w += 4;
    ++lineCount;
  } else {
    w = rest(w, tail);
    *w++ = '\r';
    *w++ = '\n';
  }
  return w;
}

}  // namespace

bool isUtf8Lead(std::string_view raw, std::size_t i) {
  char32_t cp = 0;
  return utf8SequenceAt(raw, i, cp) == 3;
}

LineEnd findLineEnd(std::string_view raw, std::size_t from, bool utf8) {
  for (std::size_t i = from; i < raw.size(); ++i) {
    // Eight bytes at a time up to the next that may end a line.
    while (i + 8 <= raw.size()) {
      std::uint64_t word;
      std::memcpy(&word, raw.data() + i, 8);
      if (wordHolds(word, static_cast<unsigned char>(QwkLineEnd)) || wordHolds(word, '\n')) break;
      i += 8;
    }
    if (i >= raw.size()) break;
    const char c = raw[i];
    if (c == '\n') {
      const std::size_t start = i > from && raw[i - 1] == '\r' ? i - 1 : i;
      return {start, i + 1 - start};
    }
    if (c != QwkLineEnd) continue;
    if (utf8 && isUtf8Lead(raw, i)) {
      i += 2;
      continue;
    }
    std::size_t length = 1;
    if (i + 1 < raw.size() && raw[i + 1] == '\n')
      length = 2;
    else if (i + 2 < raw.size() && raw[i + 1] == '\r' && raw[i + 2] == '\n')
      length = 3;
    return {i, length};
  }
  return {};
}

namespace {

// One line's bytes without its end: converted from UTF-8 or copied, a lone
// CR and 0x1A (and what a conversion made of the characters that stand for
// them) blanked.
char* storeLine(char* w, std::string_view line, bool utf8) {
  char* const start = w;
  if (utf8) {
    w = utf8TextToCp437(line, w);
  } else if (!line.empty()) {
    std::memcpy(w, line.data(), line.size());
    w += line.size();
  }
  blankOut(start, static_cast<std::size_t>(w - start));
  return w;
}

// The text line by line, for the texts whose line ends are more than lone
// 0xE3 bytes: those with an LF, and UTF-8 ones.
char* storeLineByLine(char* w, std::string_view raw, int& lineCount, bool utf8) {
  std::size_t at = 0;
  for (LineEnd e = findLineEnd(raw, 0, utf8); e.at != std::string_view::npos; e = findLineEnd(raw, at, utf8)) {
    w = storeLine(w, raw.substr(at, e.at - at), utf8);
    if (lineCount < MaxLineCount) {
      *w++ = '\r';
      *w++ = '\n';
      ++lineCount;
    } else {
      // Past the count the text runs on in the closing line.
      std::memset(w, ' ', e.length);
      w += e.length;
    }
    at = e.at + e.length;
  }
  const std::string_view tail = raw.substr(at);
  const std::size_t textLength = unpaddedLength(tail);
  if (textLength > 0 && lineCount < MaxLineCount) {
    w = storeLine(w, tail.substr(0, textLength), utf8);
    std::memcpy(w, "\r\n\r\n", 4);
    w += 4;
    ++lineCount;
  } else {
    w = storeLine(w, tail, utf8);
    *w++ = '\r';
    *w++ = '\n';
  }
  return w;
}

}  // namespace

char* storeText(char* w, std::string_view raw, int& lineCount) {
  // Without an LF every line end is a lone 0xE3 and a CR is always lone.
  if (raw.find('\n') != std::string_view::npos) return storeLineByLine(w, raw, lineCount, false);
  return storeLines(
      w, raw, lineCount,
      [&](char* out, std::string_view body) { return storeBody(out, body.data(), body.data() + body.size(), lineCount); },
      [](char* out, std::string_view rest) { return copyStored(out, rest.data(), rest.size()); });
}

namespace {

char* storeSpecialOf(char* w, char c, void* lineCount) { return storeSpecial(w, c, *static_cast<int*>(lineCount)); }

// True when every line end of the UTF-8 text is a lone 0xE3: no LF, and no
// 0xE3 that begins a character.
bool onlyLoneLineEnds(std::string_view raw) {
  if (raw.find('\n') != std::string_view::npos) return false;
  for (std::size_t i = raw.find(QwkLineEnd); i != std::string_view::npos; i = raw.find(QwkLineEnd, i + 1))
    if (isUtf8Lead(raw, i)) return false;
  return true;
}

}  // namespace

char* storeUtf8Text(char* w, std::string_view raw, int& lineCount) {
  if (!onlyLoneLineEnds(raw)) return storeLineByLine(w, raw, lineCount, true);
  // Then the text is converted and its line ends stored in one pass; none
  // of the four bytes can be inside a sequence.
  const OwnBytes special{{static_cast<char>(QwkLineEnd), '\r', '\n', '\x1a'}, storeSpecialOf, &lineCount};
  auto convert = [&](char* out, std::string_view text) { return utf8TextToCp437(text, out, special); };
  return storeLines(w, raw, lineCount, convert, convert);
}

namespace {

// storeText appended to `out`; returns the line count.
int appendStoredText(std::string& out, std::string_view raw) {
  int lineCount = 0;
  const std::size_t start = out.size();
  out.resize(start + storedTextRoom(raw));
  char* const begin = out.data() + start;
  char* w = storeText(begin, raw, lineCount);
  out.resize(start + static_cast<std::size_t>(w - begin));
  return lineCount;
}

}  // namespace

StoredText storeMessageText(std::string_view raw) {
  StoredText text;
  text.lineCount = appendStoredText(text.bytes, raw);
  return text;
}

}  // namespace kvl
