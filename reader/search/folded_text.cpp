#include "reader/search/folded_text.h"

#include "platform/cp437.h"

#include <array>
#include <cstring>

namespace kvl {

namespace {

// The upper-case partner of a folded byte, or the byte itself.
unsigned char otherCase(unsigned char folded) {
  for (int i = 0; i < 256; ++i)
    if (i != folded && foldCp437(static_cast<unsigned char>(i)) == folded) return static_cast<unsigned char>(i);
  return folded;
}

}  // namespace

FoldedText::FoldedText(std::string_view text) : folded_(text) {
  for (char& c : folded_) c = static_cast<char>(foldCp437(static_cast<unsigned char>(c)));
  if (!folded_.empty()) {
    first_ = folded_[0];
    firstOther_ = static_cast<char>(otherCase(static_cast<unsigned char>(first_)));
  }
}

bool FoldedText::foundIn(std::string_view haystack) const {
  const std::size_t m = folded_.size();
  if (m == 0 || haystack.size() < m) return false;
  const char* const data = haystack.data();
  const std::size_t last = haystack.size() - m;  // the last place a match can start
  // The two case forms of the first byte are found by memchr, which is far
  // quicker than folding every byte; only there is the rest compared.
  auto find = [&](char c, std::size_t from) -> std::size_t {
    if (from > last) return std::string_view::npos;
    const void* at = std::memchr(data + from, c, last - from + 1);
    return at ? static_cast<std::size_t>(static_cast<const char*>(at) - data) : std::string_view::npos;
  };
  const bool twoForms = firstOther_ != first_;
  std::size_t a = find(first_, 0);
  std::size_t b = twoForms ? find(firstOther_, 0) : std::string_view::npos;
  for (;;) {
    const std::size_t at = a < b ? a : b;
    if (at == std::string_view::npos) return false;
    std::size_t k = 1;
    while (k < m && foldCp437(static_cast<unsigned char>(data[at + k])) == static_cast<unsigned char>(folded_[k])) ++k;
    if (k == m) return true;
    if (at == a)
      a = find(first_, at + 1);
    else
      b = find(firstOther_, at + 1);
  }
}

}  // namespace kvl
