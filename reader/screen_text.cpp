/*
 * Both functions pass each byte they output through one mapping that swaps CR or LF for a single
 * blank, so lengths hold.
 */
#include "reader/screen_text.h"

namespace kvl {

namespace {
char shown(char c) { return c == '\r' || c == '\n' ? ' ' : c; }
}  // namespace

void appendField(std::string& out, std::string_view text, std::size_t width) {
  std::size_t n = text.size() < width ? text.size() : width;
  for (std::size_t i = 0; i < n; ++i) out += shown(text[i]);
  // n never exceeds width, so the unsigned difference cannot wrap; 3 bytes at width 5 add 2
  // blanks.
  out.append(width - n, ' ');
}

std::string shownText(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = shown(c);
  return out;
}

}  // namespace kvl
