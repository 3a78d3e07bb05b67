/*
 * Checks utf8TextToCp437 with a table of inputs and expected bytes, first each alone and then each
 * set inside longer texts. Well-formed sequences become CP437 characters, plain ASCII such as
 * straight quotes, or '?'; malformed bytes come through unchanged.
 */
#include "platform/utf8_text.h"

#include <gtest/gtest.h>

namespace kvl {
namespace {

struct Case {
  const char* name;
  std::string in;
  std::string out;
};

const Case kCases[] = {
      {"ascii", "Hei maailma", "Hei maailma"},
      {"finnish letters", "K\xc3\xa4vin \xc3\x96ljyss\xc3\xa4 \xc3\xa5", "K\x84vin \x99ljyss\x84 \x86"},
      {"box and block", "\xe2\x95\x90\xe2\x96\x88", "\xcd\xdb"},
      {"curly quotes", "\xe2\x80\x9c" "joo\xe2\x80\x9d \xe2\x80\x98" "ei\xe2\x80\x99", "\"joo\" 'ei'"},
      {"dashes", "a\xe2\x80\x93" "b\xe2\x80\x94" "c", "a-b-c"},
      {"ellipsis", "no\xe2\x80\xa6", "no..."},
      {"no-break space", "1\xc2\xa0kg", "1 kg"},
      {"other character", "5 \xe2\x82\xac ja \xf0\x9f\x98\x80", "5 ? ja ?"},
      {"stray cp437 byte", "K\x84vin", "K\x84vin"},
      {"cut sequence at end", "ab\xc3", "ab\xc3"},
      {"lead without follower", "\xe2\x80x", "\xe2\x80x"},
      {"overlong slash", "\xc0\xaf", "\xc0\xaf"},
      {"surrogate", "\xed\xa0\x80", "\xed\xa0\x80"},
      {"past U+10FFFF", "\xf4\x90\x80\x80", "\xf4\x90\x80\x80"},
      {"lone continuation", "\x80\x80", "\x80\x80"},
      {"empty", "", ""},
};

TEST(Utf8Text, ConvertsSequenceBySequence) {
  for (const Case& c : kCases) EXPECT_EQ(utf8TextToCp437(c.in), c.out) << c.name;
}

// Long texts go over in blocks: each case at every place of a block, among
// plain ASCII and among two-byte letters, gives the same bytes.
TEST(Utf8Text, ConvertsTheSameAtEveryPlaceInALongText) {
  // Each pad starts with ASCII or a lead byte and ends on a whole character, so it cannot complete
  // or break the case beside it. The cut "ab\xc3" before "\xc3\xa4" still gives "ab\xc3\x84".
  const struct {
    std::string in, out;
  } pads[] = {{"x", "x"}, {"\xc3\xa4", "\x84"}, {"a\xc3\xb6", "a\x94"}};
  for (const auto& pad : pads) {
    // Up to 33 pads of one, two or three bytes move the case by as much as 99 bytes.
    for (int before = 0; before < 34; ++before) {
      std::string in, out;
      for (int k = 0; k < before; ++k) in += pad.in, out += pad.out;
      for (const Case& c : kCases) {
        std::string after, afterOut;
        for (int k = 0; k < 20; ++k) after += pad.in, afterOut += pad.out;
        EXPECT_EQ(utf8TextToCp437(in + c.in + after), out + c.out + afterOut)
            << c.name << " after " << before << " of " << pad.out;
      }
    }
  }
}

}  // namespace
}  // namespace kvl
