// Text that arrives as UTF-8 (a message marked so by its board, the file an
// editor wrote) turned into the code page 437 bytes the system holds.
#pragma once

#include <string>
#include <string_view>

namespace kvl {

// Length and code point of a valid UTF-8 sequence of more than one byte at
// text[i]; 0 when the bytes there are not one (ASCII, overlong forms,
// surrogates and values past U+10FFFF included).
std::size_t utf8SequenceAt(std::string_view text, std::size_t i, char32_t& cp);

// Sequence by sequence: a character code page 437 has becomes its byte,
// common punctuation it lacks (curly quotes, dashes, ellipsis, no-break
// space ...) its nearest ASCII, any other character '?'. A byte that is not
// part of a valid UTF-8 sequence is kept as it is, so CP437 text that was
// never UTF-8 passes unchanged apart from what happens to read as UTF-8.
std::string utf8TextToCp437(std::string_view text);
// The same written at `out`, which has room for text.size() bytes: the
// result is never longer (each sequence gives at most as many bytes as it
// has). Returns the end.
char* utf8TextToCp437(std::string_view text, char* out);

// Bytes of a text that are the caller's to store, not characters (a
// message's line ends, say): each is handed to `store`, which writes what
// stands for it at `w` and returns the end. Up to four; repeat one to fill
// the rest. None may be a UTF-8 continuation byte (0x80-0xBF), so no
// sequence runs across one.
struct OwnBytes {
  char byte[4];
  char* (*store)(char* w, char c, void* context);
  void* context;
};
// The conversion with the caller's bytes stored by the caller, in one pass.
// `out` has room for text.size() bytes and what the stores write beyond
// one byte for each of theirs.
char* utf8TextToCp437(std::string_view text, char* out, const OwnBytes& own);

}  // namespace kvl
