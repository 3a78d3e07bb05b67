// HEADERS.DAT: the full subject, sender and addressee some boards send
// beside MESSAGES.DAT, and whether a message is UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kvl {

// The values are views of the HeadersFile that found them.
struct LongHeaders {
  std::optional<std::string_view> subject, from, to;
  bool utf8 = false;
};

// One section per message, named by the hexadecimal byte offset of the
// message's header block in MESSAGES.DAT ("[80]", "[1a80]"); lines
// "Key: value" or "Key = value". Only Subject, To, From and Utf8 (true or
// false) are taken; other keys, a section whose name is not hexadecimal or
// names no header block within `messagesSize` bytes, and lines too long to
// be read whole are passed over. A repeated section adds to the first, a
// later value of a key replacing the earlier one.
class HeadersFile {
 public:
  // False when there is no such file (path empty or not readable).
  bool read(const std::string& path, long long messagesSize);
  const LongHeaders* find(long long headerOffset) const;
  long long bytes() const { return bytes_; }

 private:
  // The sections in the order of their offsets, one per offset (boards
  // write them so), the offsets apart: a lookup searches one small array.
  std::vector<long long> offsets_;
  std::vector<LongHeaders> sections_;
  // The values, one after another; never moved once read began.
  std::string values_;
  long long bytes_ = 0;
};

}  // namespace kvl
