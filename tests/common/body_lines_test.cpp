/*
 * Checks how lines of a message body are written and recognised. Long header values are built and
 * read back in a Finnish form and in an English reply form, and a filter then sorts body lines
 * into text, long headers and kludges. The filter remembers whether it is still at the top of the
 * body, so one filter serves one body and its lines must be fed in their order.
 */
#include "common/body_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp437.h"

namespace kvl {
namespace {

using namespace literals;

TEST(LongHeaderLines, WrittenAndRecognisedInTheirFinnishForm) {
  EXPECT_EQ(longHeaderLine(LongHeader::Subject, "Pitkä aihe"_cp), "Aihe: Pitkä aihe"_cp.str());
  EXPECT_EQ(longHeaderLine(LongHeader::From, "A"), "Lähettäjä: A"_cp.str());
  EXPECT_EQ(longHeaderLine(LongHeader::To, "B"), "Vastaanottaja: B"_cp.str());
  EXPECT_EQ(longHeaderValue(LongHeader::Subject, "Aihe: x y"), "x y");
  EXPECT_FALSE(longHeaderValue(LongHeader::Subject, "Aihe:x"));
  EXPECT_FALSE(longHeaderValue(LongHeader::To, "Aihe: x"));
}

// The limit covers the prefix too: "To: " takes 4 characters, so 75 of the 200 x's remain. Reading
// back matches the prefix with its case, so "from:" gives no value.
TEST(QwkeHeaderLines, ReplyLineIsCutToSeventyNine) {
  EXPECT_EQ(qwkeHeaderLine(LongHeader::Subject, "Lyhyt"), "Subject: Lyhyt");
  std::string longLine = qwkeHeaderLine(LongHeader::To, std::string(200, 'x'));
  EXPECT_EQ(longLine.size(), 79u);
  EXPECT_EQ(longLine, "To: " + std::string(75, 'x'));
  EXPECT_EQ(qwkeHeaderValue(LongHeader::From, "From: Sysop"), "Sysop");
  EXPECT_FALSE(qwkeHeaderValue(LongHeader::From, "from: Sysop"));
}

TEST(KludgeFilter, HidesTopKludgesAndControlLinesAnywhere) {
  struct Line {
    std::string text;
    bool kludge;
  };
  // "Hei kaikki," ends the top. After it "@REPLY:" and "To:" are plain text, while a line starting
  // with byte 0x01 is still hidden.
  const std::vector<Line> body = {
      {"Aihe: Hyvin pitkä aihe joka ei mahdu kenttään"_cp.str(), false},
      {"Subject: Hyvin pitkä aihe"_cp.str(), true},
      {"@MSGID: 1:2/3 12345678", true},
      {"@TZ: c418", true},
      {"\x01PID: reader", true},
      {"Hei kaikki,", false},
      {"@REPLY: not at the top any more", false},
      {"To: not a header here", false},
      {"\x01Via: somewhere", true},
      {"", false},
  };
  KludgeFilter filter;
  for (const Line& line : body) EXPECT_EQ(filter.isKludge(line.text), line.kludge) << line.text;
}

TEST(KludgeFilter, WhatCountsAsAnAtKludge) {
  // A kludge needs "@", a name directly after it and then a colon. "@VIA:" passes with nothing
  // after the colon, "@: x" fails because its name is empty.
  const struct {
    const char* line;
    bool kludge;
  } cases[] = {
      {"@MSGID: x", true}, {"@VIA:", true},      {"@X-Y_1: z", true}, {"@: x", false},
      {"@ MSGID: x", false}, {"@MSGID x", false}, {"MSGID: x", false}, {"@", false},
      {"@@: x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isAtKludgeLine(c.line), c.kludge) << c.line;
}

TEST(KludgeFilter, LongHeaderLinesCountOnlyAtTheTop) {
  KludgeFilter filter;
  EXPECT_EQ(filter.classify("@MSGID: x"), BodyLine::Kludge);
  EXPECT_EQ(filter.classify("Aihe: pitk\x84 aihe"), BodyLine::LongHeader);
  EXPECT_EQ(filter.classify("Subject: pitk\x84 aihe"), BodyLine::Kludge);
  EXPECT_EQ(filter.classify("Teksti"), BodyLine::Text);
  EXPECT_EQ(filter.classify("Aihe: keskell\x84 teksti\x84"), BodyLine::Text);
  EXPECT_EQ(filter.classify("\x01Via: x"), BodyLine::Kludge);
}

// The empty line is itself shown, yet it closes the top, so the "@MSGID:" line after it counts as
// text.
TEST(KludgeFilter, AnEmptyFirstLineEndsTheTop) {
  KludgeFilter filter;
  EXPECT_FALSE(filter.isKludge(""));
  EXPECT_FALSE(filter.isKludge("@MSGID: x"));
}

}  // namespace
}  // namespace kvl
