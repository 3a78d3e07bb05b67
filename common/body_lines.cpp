/*
 * Recognises and builds the prefixed lines at the top of a message body, in two families: the
 * Finnish long-header lines and the QWKE lines. Building and recognising share one prefix function
 * per family, so the two cannot drift apart. KludgeFilter::classify puts the recognisers together
 * with one piece of state, whether the top is still open, so a filter serves a single message and
 * needs its lines from the first one on.
 */
#include "common/body_lines.h"

#include "platform/cp437.h"

namespace kvl {

using namespace literals;

namespace {

std::optional<std::string_view> valueAfter(std::string_view prefix, std::string_view line) {
  if (!line.starts_with(prefix)) return std::nullopt;
  return line.substr(prefix.size());
}

bool isLongHeaderLine(std::string_view line) {
  for (LongHeader h : {LongHeader::Subject, LongHeader::From, LongHeader::To})
    if (longHeaderValue(h, line)) return true;
  return false;
}

bool isQwkeHeaderLine(std::string_view line) {
  for (LongHeader h : {LongHeader::Subject, LongHeader::From, LongHeader::To})
    if (qwkeHeaderValue(h, line)) return true;
  return false;
}

bool isWordByte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         c == '_' || c == '-';
}

}  // namespace

std::string_view longHeaderPrefix(LongHeader which) {
  switch (which) {
    case LongHeader::Subject: return "Aihe: "_cp;
    case LongHeader::From: return "Lähettäjä: "_cp;
    case LongHeader::To: return "Vastaanottaja: "_cp;
  }
  return {};
}

std::string longHeaderLine(LongHeader which, std::string_view value) {
  std::string line(longHeaderPrefix(which));
  line += value;
  return line;
}

std::optional<std::string_view> longHeaderValue(LongHeader which, std::string_view line) {
  return valueAfter(longHeaderPrefix(which), line);
}

std::string_view qwkeHeaderPrefix(LongHeader which) {
  switch (which) {
    case LongHeader::Subject: return "Subject: ";
    case LongHeader::From: return "From: ";
    case LongHeader::To: return "To: ";
  }
  return {};
}

std::optional<std::string_view> qwkeHeaderValue(LongHeader which, std::string_view line) {
  return valueAfter(qwkeHeaderPrefix(which), line);
}

std::string qwkeHeaderLine(LongHeader which, std::string_view value) {
  constexpr std::size_t MaxLine = 79;
  std::string line(qwkeHeaderPrefix(which));
  // The value gets what the prefix leaves of the 79 characters: "Subject: " takes 9, so at most 70
  // follow.
  line += value.substr(0, MaxLine - line.size());
  return line;
}

bool isAtKludgeLine(std::string_view line) {
  if (line.size() < 3 || line[0] != '@') return false;
  std::size_t i = 1;
  while (i < line.size() && isWordByte(line[i])) ++i;
  // i > 1 asks for at least one word byte, so "@:x" fails. The colon must follow the word
  // directly: "@TZ: 1" stops at i = 3 and passes, "@a b:" stops at the blank and fails.
  return i > 1 && i < line.size() && line[i] == ':';
}

BodyLine KludgeFilter::classify(std::string_view line) {
  if (!line.empty() && line[0] == '\x01') return BodyLine::Kludge;
  if (!atTop_) return BodyLine::Text;
  if (isQwkeHeaderLine(line) || isAtKludgeLine(line)) return BodyLine::Kludge;
  if (isLongHeaderLine(line)) return BodyLine::LongHeader;
  // An empty line ends up here too and closes the top for good, so a later "To: " line counts as
  // text.
  atTop_ = false;
  return BodyLine::Text;
}

}  // namespace kvl
