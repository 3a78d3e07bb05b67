// How the importer tells a UTF-8 message from a code page 437 one when its
// board does not say, and how it compares header values written in either.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace kvl {

// The characters a board of Latin script sends in UTF-8: Latin-1 and Latin
// Extended letters, general punctuation, currency, arrows, box drawing and
// blocks, emoji.
bool isLatinBoardCharacter(char32_t cp);

// True when the body and the header fields together read as UTF-8: every
// byte above 0x7F is part of a valid sequence of such a character, and at
// least one is there. In the body an 0xE3 that begins no character is a
// line end; a field may end in a sequence the header's width cut off.
// Code page 437 art (DB B2 reads as an Arabic digit) stays code page 437.
bool looksLikeUtf8(std::string_view body, std::initializer_list<std::string_view> fields);

// `field` without a UTF-8 sequence cut off at its end.
std::string_view withoutCutSequence(std::string_view field);

// A header value as compared with another: turned into code page 437 when
// it is UTF-8 (a cut sequence at its end dropped), trailing blanks and NULs
// trimmed, case folded.
std::string comparableValue(std::string_view value, bool utf8);

}  // namespace kvl
