#include "reader/search/folded_text.h"

#include "platform/cp437.h"

#include <array>
#include <cstring>
#include <emmintrin.h>

namespace kvl {

namespace {

// The upper-case partner of a folded byte, or the byte itself.
unsigned char otherCase(unsigned char folded) {
  for (int i = 0; i < 256; ++i)
    if (i != folded && Cp437FoldTable[static_cast<std::size_t>(i)] == folded) return static_cast<unsigned char>(i);
  return folded;
}

}  // namespace

FoldedText::FoldedText(std::string_view text) : folded_(text) {
  for (char& c : folded_) c = static_cast<char>(foldCp437(static_cast<unsigned char>(c)));
  if (!folded_.empty()) {
    first_ = folded_[0];
    firstOther_ = static_cast<char>(otherCase(static_cast<unsigned char>(first_)));
  }
  if (folded_.size() > 1) {
    second_ = folded_[1];
    secondOther_ = static_cast<char>(otherCase(static_cast<unsigned char>(second_)));
  }
}

bool FoldedText::foundIn(std::string_view haystack) const {
  const std::size_t m = folded_.size();
  if (m == 0 || haystack.size() < m) return false;
  const auto* const data = reinterpret_cast<const unsigned char*>(haystack.data());
  const std::size_t last = haystack.size() - m;  // the last place a match can start
  const auto* const want = reinterpret_cast<const unsigned char*>(folded_.data());
  // The rest of the text from its byte `from` on, at `at`.
  auto restMatches = [&](std::size_t at, std::size_t from) {
    for (std::size_t k = from; k < m; ++k)
      if (Cp437FoldTable[data[at + k]] != want[k]) return false;
    return true;
  };
  const std::size_t checked = m > 1 ? 2 : 1;  // bytes the scan has compared
  std::size_t at = 0;
  // Sixteen places at a time: each of the first two bytes is compared with
  // both its forms at once, and only where both match is the rest compared.
  const __m128i a1 = _mm_set1_epi8(first_), a2 = _mm_set1_epi8(firstOther_);
  const __m128i b1 = _mm_set1_epi8(m > 1 ? second_ : 0), b2 = _mm_set1_epi8(m > 1 ? secondOther_ : 0);
  // A load at `at` + 1 reads up to `at` + 16, inside the haystack while
  // `at` + 16 < size; places up to `last` are candidates.
  while (at + 16 < haystack.size() && at <= last) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
    __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(x, a1), _mm_cmpeq_epi8(x, a2));
    if (m > 1) {
      const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + 1));
      hit = _mm_and_si128(hit, _mm_or_si128(_mm_cmpeq_epi8(y, b1), _mm_cmpeq_epi8(y, b2)));
    }
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
    while (mask != 0) {
      const std::size_t place = at + static_cast<std::size_t>(__builtin_ctz(mask));
      if (place > last) return false;
      if (restMatches(place, checked)) return true;
      mask &= mask - 1;
    }
    at += 16;
  }
  for (; at <= last; ++at)
    if (restMatches(at, 0)) return true;
  return false;
}

}  // namespace kvl
