/*
 * Builds one reply's section by scanning the lines at the top of its text until the filter reports
 * ordinary text, then writing out just the values wider than the header field.
 */
#include "packer/headers_dat.h"

#include <cstdio>
#include <optional>

#include "common/body_lines.h"
#include "common/qwk_format.h"

namespace kvl {

std::string replyHeadersSection(long offset, std::string_view text) {
  constexpr std::size_t FieldWidth = qwkField(QwkHeaderField::To).width;
  std::optional<std::string_view> to, subject;
  // The QWKE lines stand before the first line of the text proper.
  KludgeFilter filter;
  while (!text.empty()) {
    const std::size_t end = text.find(QwkLineEnd);
    const std::string_view line = text.substr(0, end);
    if (filter.classify(line) == BodyLine::Text) break;
    if (auto v = qwkeHeaderValue(LongHeader::To, line)) to = *v;
    if (auto v = qwkeHeaderValue(LongHeader::Subject, line)) subject = *v;
    // A last line without a line end must leave here: npos + 1 wraps to 0, so nothing would be
    // removed and the loop would not end.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  const bool longTo = to && to->size() > FieldWidth;
  const bool longSubject = subject && subject->size() > FieldWidth;
  if (!longTo && !longSubject) return {};

  char name[32];
  // The first reply follows the 128-byte block 0, so its section is "[80]".
  std::snprintf(name, sizeof name, "[%lx]\r\n", offset);
  std::string out = name;
  out += "Utf8 = false\r\n";
  if (longTo) out += std::string(qwkeHeaderPrefix(LongHeader::To)) + std::string(*to) + "\r\n";
  if (longSubject) out += std::string(qwkeHeaderPrefix(LongHeader::Subject)) + std::string(*subject) + "\r\n";
  out += "\r\n";
  return out;
}

}  // namespace kvl
