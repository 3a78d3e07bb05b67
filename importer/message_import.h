// The QWK message file: headers and text blocks as the importer stores them.
#pragma once

#include <string>
#include <string_view>

namespace kvl {

inline constexpr std::size_t QwkBlockSize = 128;
inline constexpr unsigned char QwkLineEnd = 0xE3;

// The fields of a 128-byte message header the importer uses, byte for byte.
struct QwkHeader {
  char status = ' ';
  std::string number;   // 7
  std::string date;     // 8, MM-DD-YY
  std::string time;     // 5, HH:MM
  std::string to;       // 25
  std::string from;     // 25
  std::string subject;  // 25
  long blockCount = 0;  // the header included
  unsigned conference = 0;

  bool isPrivate() const { return status == '*' || status == '+'; }
  // DD.MM.YY from MM-DD-YY.
  std::string indexDate() const;
  // HH.MM from HH:MM.
  std::string indexTime() const;
};

QwkHeader parseQwkHeader(const unsigned char block[QwkBlockSize]);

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
// The same, appended to `out`; returns the line count.
int appendStoredText(std::string& out, std::string_view raw);

}  // namespace kvl
