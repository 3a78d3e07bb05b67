// A message's text blocks as the text file stores them: the importer's
// fast path from MESSAGES.DAT bytes to CR LF lines.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kvl {

// The body lines and the closing line of a message's text block, as stored.
struct StoredText {
  std::string bytes;  // every line ended by CR LF
  int lineCount = 0;
};

// Where a line of a message text ends: at an 0xE3, a CR LF or a lone LF,
// an 0xE3 followed by LF or CR LF being one end (hosts write LF line ends
// for UTF-8 messages and keep a lone LF in others). In UTF-8 text an 0xE3
// that begins a valid three-byte sequence is part of its character.
struct LineEnd {
  std::size_t at = std::string_view::npos;  // npos when there is none
  std::size_t length = 0;
};
LineEnd findLineEnd(std::string_view raw, std::size_t from, bool utf8);
// True when the 0xE3 at raw[i] begins a valid three-byte UTF-8 sequence.
bool isUtf8Lead(std::string_view raw, std::size_t i);

// Each line end above ends a body line. Text after the last one that holds more than
// blanks and NULs is the last body line (without its trailing blanks and
// NULs) followed by an empty closing line; otherwise it is the closing
// line. A lone CR and 0x1A are stored as blanks so the lines read back as
// written. The count stops at the index's 16-bit limit; text beyond it
// lands in the closing line.
StoredText storeMessageText(std::string_view raw);

// The same, written at `w`, which has room for storedTextRoom(raw) bytes;
// returns the end. `lineCount` counts on from its value.
char* storeText(char* w, std::string_view raw, int& lineCount);
// The same for a UTF-8 body, each line turned into code page 437; an 0xE3
// that begins a character is not a line end.
char* storeUtf8Text(char* w, std::string_view raw, int& lineCount);
inline std::size_t storedTextRoom(std::string_view raw) { return raw.size() * 2 + 4; }

}  // namespace kvl
