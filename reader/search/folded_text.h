// Text compared without regard to case: ASCII letters and the Finnish and
// Swedish letters ä/Ä, ö/Ö, å/Å of code page 437.
#pragma once

#include <string>
#include <string_view>

namespace kvl {

class FoldedText {
 public:
  explicit FoldedText(std::string_view text);

  bool empty() const { return folded_.empty(); }
  // True when the text holds a blank, which a tab of the haystack can show as.
  bool hasBlank() const { return folded_.find(' ') != std::string::npos; }
  // True when the text occurs in `haystack` (compared folded).
  bool foundIn(std::string_view haystack) const;

 private:
  std::string folded_;
  // The two forms each of the text's first two bytes can have in a
  // haystack (the same byte twice when a letter has no other case).
  char first_ = 0, firstOther_ = 0;
  char second_ = 0, secondOther_ = 0;
};

}  // namespace kvl
