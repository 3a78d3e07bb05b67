// A MESSAGES.DAT message header as the importer takes it.
#pragma once

#include <string>

#include "common/qwk_format.h"

namespace kvl {

// The header fields the importer uses, byte for byte.
struct QwkHeader {
  char status = ' ';
  std::string number;
  std::string date;  // MM-DD-YY
  std::string time;  // HH:MM
  std::string to;
  std::string from;
  std::string subject;
  long blockCount = 0;  // the header included
  unsigned conference = 0;

  bool isPrivate() const { return status == '*' || status == '+'; }
  // DD.MM.YY from MM-DD-YY.
  std::string indexDate() const;
  // HH.MM from HH:MM.
  std::string indexTime() const;
};

QwkHeader parseQwkHeader(const unsigned char block[QwkBlockSize]);
// The same into `h`, whose strings keep their room from one header to the next.
void parseQwkHeader(const unsigned char block[QwkBlockSize], QwkHeader& h);

}  // namespace kvl
