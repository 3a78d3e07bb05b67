// What the top of a stored message body may hold besides the message: the
// long-header lines the importer writes for a subject, sender or addressee
// longer than the index record's 25 characters, and kludge lines (QWKE
// header lines, "@MSGID:"-style lines, 0x01 lines) that are stored as they
// came but hidden by the viewer and left out of quotes and searches.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kvl {

enum class LongHeader { Subject, From, To };

// The fixed Finnish prefix of a long-header line: "Aihe: ", "Lähettäjä: ",
// "Vastaanottaja: " (code page 437).
std::string_view longHeaderPrefix(LongHeader which);
// The body line for a full value: the prefix, then the value.
std::string longHeaderLine(LongHeader which, std::string_view value);
// The value of a long-header line of that kind, if the line is one.
std::optional<std::string_view> longHeaderValue(LongHeader which, std::string_view line);

// The QWKE prefixes a board puts at the very top of a body: "To: ",
// "From: ", "Subject: ".
std::string_view qwkeHeaderPrefix(LongHeader which);
// The value of a QWKE header line of that kind, if the line is one.
std::optional<std::string_view> qwkeHeaderValue(LongHeader which, std::string_view line);
// The QWKE line a reply carries for a full value, cut so the whole line is
// at most 79 characters.
std::string qwkeHeaderLine(LongHeader which, std::string_view value);

// "@" + a word + ":" at the start of the line (@MSGID:, @REPLY:, @TZ: ...).
bool isAtKludgeLine(std::string_view line);

// Feeds the body lines of one message in order and says which ones are
// kludge lines: at the top of the body (before the first line that is
// neither a long-header line nor a kludge line) the QWKE header lines and
// "@word:" lines, and anywhere a line that starts with byte 0x01.
// Long-header lines are shown and keep the top open.
enum class BodyLine { Text, LongHeader, Kludge };

class KludgeFilter {
 public:
  bool isKludge(std::string_view line) { return classify(line) == BodyLine::Kludge; }
  // The same, telling a long-header line at the top apart from the text.
  BodyLine classify(std::string_view line);

 private:
  bool atTop_ = true;
};

}  // namespace kvl
