#include "importer/message_encoding.h"

#include <cstdint>
#include <cstring>

#include "platform/cp437.h"
#include "platform/utf8_text.h"

namespace kvl {

bool isLatinBoardCharacter(char32_t cp) {
  return (cp >= 0x00A0 && cp <= 0x024F) ||    // Latin-1 Supplement, Latin Extended-A and -B
         (cp >= 0x1E00 && cp <= 0x1EFF) ||    // Latin Extended Additional
         (cp >= 0x2000 && cp <= 0x206F) ||    // general punctuation
         (cp >= 0x20A0 && cp <= 0x20CF) ||    // currency
         (cp >= 0x2190 && cp <= 0x21FF) ||    // arrows
         (cp >= 0x2500 && cp <= 0x259F) ||    // box drawing, blocks
         (cp >= 0x2600 && cp <= 0x27BF) ||    // symbols and dingbats (emoji)
         cp == 0xFE0F ||                      // emoji presentation
         (cp >= 0x1F300 && cp <= 0x1FAFF);    // emoji
}

namespace {

// False when a byte above 0x7F is not part of such a character; `multi`
// set when one is there. `lineEnds`: an 0xE3 that begins no character is a
// line end.
bool readsAsUtf8(std::string_view text, bool lineEnds, bool& multi) {
  for (std::size_t i = 0; i < text.size();) {
    // Most of a text is ASCII: eight bytes at a time.
    if (i + 8 <= text.size()) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + i, 8);
      if ((word & 0x8080808080808080ULL) == 0) {
        i += 8;
        continue;
      }
    }
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    char32_t cp = 0;
    const std::size_t length = utf8SequenceAt(text, i, cp);
    if (length == 0) {
      if (lineEnds && c == 0xE3) {
        ++i;
        continue;
      }
      return false;
    }
    if (!isLatinBoardCharacter(cp)) return false;
    multi = true;
    i += length;
  }
  return true;
}

}  // namespace

std::string_view withoutCutSequence(std::string_view field) {
  // A lead byte among the last three with fewer continuation bytes after
  // it than it needs.
  const std::size_t n = field.size();
  for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
    const auto c = static_cast<unsigned char>(field[n - back]);
    if ((c & 0xC0) == 0x80) continue;
    const std::size_t needed = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 0;
    if (needed > back) field.remove_suffix(back);
    break;
  }
  return field;
}

bool looksLikeUtf8(std::string_view body, std::initializer_list<std::string_view> fields) {
  bool multi = false;
  if (!readsAsUtf8(body, true, multi)) return false;
  for (std::string_view field : fields)
    if (!readsAsUtf8(withoutCutSequence(field), false, multi)) return false;
  return multi;
}

std::string comparableValue(std::string_view value, bool utf8) {
  std::string s = utf8 ? utf8TextToCp437(withoutCutSequence(value)) : std::string(value);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  for (char& c : s) c = static_cast<char>(foldCp437(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace kvl
