#include "importer/qwk_header.h"

#include <algorithm>

#include "platform/text_reader.h"

namespace kvl {

void parseQwkHeader(const unsigned char b[QwkBlockSize], QwkHeader& h) {
  using F = QwkHeaderField;
  h.status = readQwkField(b, F::Status)[0];
  h.number.assign(readQwkField(b, F::Number));
  h.date.assign(readQwkField(b, F::Date));
  h.time.assign(readQwkField(b, F::Time));
  h.to.assign(readQwkField(b, F::To));
  h.from.assign(readQwkField(b, F::From));
  h.subject.assign(readQwkField(b, F::Subject));
  h.blockCount = parseLeadingInt(readQwkField(b, F::BlockCount));
  h.conference = readQwkWord(b, F::Conference);
}

QwkHeader parseQwkHeader(const unsigned char b[QwkBlockSize]) {
  QwkHeader h;
  parseQwkHeader(b, h);
  return h;
}

std::string QwkHeader::indexDate() const {
  return {date[3], date[4], '.', date[0], date[1], '.', date[6], date[7]};
}

std::string QwkHeader::indexTime() const {
  std::string t = time;
  std::replace(t.begin(), t.end(), ':', '.');
  return t;
}

}  // namespace kvl
