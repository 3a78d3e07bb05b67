/*
 * Slices a raw header block into field views and two numbers, and rewrites its date and time with
 * dots for the index.
 */
#include "importer/qwk_header.h"

#include <algorithm>

#include "platform/text_reader.h"

namespace kvl {

QwkHeader parseQwkHeader(const unsigned char b[QwkBlockSize]) {
  using F = QwkHeaderField;
  QwkHeader h;
  h.status = readQwkField(b, F::Status)[0];
  h.number = readQwkField(b, F::Number);
  h.date = readQwkField(b, F::Date);
  h.time = readQwkField(b, F::Time);
  h.to = readQwkField(b, F::To);
  h.from = readQwkField(b, F::From);
  h.subject = readQwkField(b, F::Subject);
  h.blockCount = parseLeadingInt(readQwkField(b, F::BlockCount));
  h.conference = readQwkWord(b, F::Conference);
  return h;
}

std::string_view QwkHeader::indexDate(char (&out)[8]) const {
  // The date must hold eight characters: 03-25-97 becomes 25.03.97.
  const char d[8] = {date[3], date[4], '.', date[0], date[1], '.', date[6], date[7]};
  std::copy(d, d + 8, out);
  return {out, 8};
}

std::string_view QwkHeader::indexTime(char (&out)[5]) const {
  // `out` has five bytes and the copy is not bounded, so `time` must not be longer: 14:05 becomes
  // 14.05.
  std::replace_copy(time.begin(), time.end(), out, ':', '.');
  return {out, time.size()};
}

}  // namespace kvl
