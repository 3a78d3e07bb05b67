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

// Each 0xE3 ends a body line. Text after the last one that holds more than
// blanks and NULs is the last body line (without its trailing blanks and
// NULs) followed by an empty closing line; otherwise it is the closing
// line. CR, LF and 0x1A are stored as blanks so the lines read back as
// written. The count stops at the index's 16-bit limit; text beyond it
// lands in the closing line.
StoredText storeMessageText(std::string_view raw);

// The same, written at `w`, which has room for storedTextRoom(raw) bytes;
// returns the end. `lineCount` counts on from its value.
char* storeText(char* w, std::string_view raw, int& lineCount);
// The same for a UTF-8 body, turned into code page 437 in the same pass;
// as storeText followed by utf8TextToCp437, whose 0xE3 is a character.
char* storeUtf8Text(char* w, std::string_view raw, int& lineCount);
inline std::size_t storedTextRoom(std::string_view raw) { return raw.size() * 2 + 4; }

}  // namespace kvl
