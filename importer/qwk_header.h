// A MESSAGES.DAT message header as the importer takes it.
#pragma once

#include <string_view>

#include "common/qwk_format.h"

namespace kvl {

// The header fields the importer uses, byte for byte: views of the header
// block, which stays mapped for the whole import, so that no field is
// copied per message. A field turned into code page 437 views its room.
struct QwkHeader {
  char status = ' ';
  std::string_view number;
  std::string_view date;  // MM-DD-YY
  std::string_view time;  // HH:MM
  std::string_view to;
  std::string_view from;
  std::string_view subject;
  long blockCount = 0;  // the header included
  unsigned conference = 0;

  bool isPrivate() const { return status == '*' || status == '+'; }
  // DD.MM.YY from MM-DD-YY, in `out`.
  std::string_view indexDate(char (&out)[8]) const;
  // HH.MM from HH:MM, in `out`.
  std::string_view indexTime(char (&out)[5]) const;
};

// The header of `block`, whose bytes the fields view.
QwkHeader parseQwkHeader(const unsigned char block[QwkBlockSize]);

}  // namespace kvl
