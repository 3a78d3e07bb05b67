// HEADERS.DAT: the full subject, sender and addressee some boards send
// beside MESSAGES.DAT, and whether a message is UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kvl {

// The values are views of the HeadersFile that found them.
struct LongHeaders {
  std::optional<std::string_view> subject, from, to;
  bool utf8 = false;
  bool utf8Stated = false;  // a Utf8 line said true or false
};

// One section per message, named by the hexadecimal byte offset of the
// message's header block in MESSAGES.DAT ("[80]", "[1a80]"); lines
// "Key: value" or "Key = value". Only Subject, To, From (or Sender, as the
// most-run host names it) and Utf8 (true or false) are taken; other keys, a section whose name is not hexadecimal or
// names no header block within `messagesSize` bytes, and lines too long to
// be read whole are passed over. A repeated section adds to the first, a
// later value of a key replacing the earlier one, up to three values' worth
// of lines per section in all.
class HeadersFile {
 public:
  // False when there is no such file (path empty or not readable).
  bool read(const std::string& path, long long messagesSize);
  // The values of the section that names the header block at
  // `headerOffset`, views of this file's; none when no section does.
  std::optional<LongHeaders> find(long long headerOffset) const;
  long long bytes() const { return bytes_; }
  // Notes that the section at `headerOffset` was found to be its message's own.
  void markOwn(long long headerOffset);
  // The sections that name no header block or were never marked as their
  // message's own.
  long foreignSections() const { return sectionLines_ - ownSections_; }

 private:
  // A value is a piece of values_.
  struct Value {
    std::uint32_t at = 0;
    std::uint16_t length = 0;
    bool set = false;
  };
  struct Section {
    Value subject, from, to;
    bool utf8 = false;
    bool utf8Stated = false;
    bool own = false;
  };
  bool keep(Value& v, std::string_view value);
  std::string_view text(const Value& v) const { return std::string_view(values_).substr(v.at, v.length); }

  // Puts the sections read in file order into the order of their offsets.
  void sortByOffset();

  // The sections in the order of their offsets, one per offset, the
  // offsets apart: a lookup searches one small array.
  // Small records, so even a full base's worth stays off the system's
  // large-block allocations.
  std::vector<long long> offsets_;
  std::vector<Section> sections_;
  // The values, one after another.
  std::string values_;
  long long bytes_ = 0;
  // Every section line, those naming no block included, counted once an
  // offset; and how many of them were marked.
  long sectionLines_ = 0;
  long ownSections_ = 0;
};

}  // namespace kvl
