#include "importer/headers_dat.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "common/qwk_format.h"
#include "platform/file_io.h"
#include "platform/text_reader.h"

namespace kvl {

namespace {

// Longer lines are damage (or values no screen line could show): passed over.
constexpr std::size_t LineLimit = 1024;

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\0')) s.remove_suffix(1);
  return s;
}

bool sameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The parts of a HEADERS.DAT line: a section's offset, or a key and value.
std::optional<long long> headersSectionOffset(std::string_view line) {
  line = trim(line);
  if (line.size() < 3 || line.front() != '[' || line.back() != ']') return std::nullopt;
  std::string_view name = trim(line.substr(1, line.size() - 2));
  if (name.empty() || name.size() > 15) return std::nullopt;
  long long offset = 0;
  for (char c : name) {
    const int d = hexDigit(c);
    if (d < 0) return std::nullopt;
    offset = offset * 16 + d;
  }
  return offset;
}

bool splitHeadersLine(std::string_view line, std::string_view& key, std::string_view& value) {
  std::size_t at = 0;
  while (at < line.size() && line[at] != ':' && line[at] != '=') ++at;
  if (at == line.size()) return false;
  key = trim(line.substr(0, at));
  value = trim(line.substr(at + 1));
  return !key.empty();
}

}  // namespace

bool HeadersFile::keep(Value& v, std::string_view value) {
  // Each section holds at most three values of a line each: a file that
  // repeats keys past that is damaged, and its further values are passed
  // over rather than let the buffer grow with them.
  const std::size_t bound = std::min<std::size_t>(UINT32_MAX, (sections_.size() + 1) * 3 * LineLimit);
  if (values_.size() + value.size() > bound) return false;
  v.at = static_cast<std::uint32_t>(values_.size());
  v.length = static_cast<std::uint16_t>(value.size());
  v.set = true;
  values_.append(value);
  return true;
}

bool HeadersFile::read(const std::string& path, long long messagesSize) {
  offsets_.clear();
  sections_.clear();
  values_.clear();
  bytes_ = 0;
  sectionLines_ = 0;
  ownSections_ = 0;
  if (path.empty()) return false;
  TextReader in;
  if (!in.open(path)) return false;
  std::unordered_map<long long, std::size_t> byOffset;
  Section* section = nullptr;
  std::string line;
  while (in.good()) {
    // A line past the limit is read to its end and passed over.
    in.readWholeLine(line, LineLimit + 1);
    if (line.empty() || line.size() > LineLimit) continue;
    if (line.front() == '[') {
      const std::optional<long long> offset = headersSectionOffset(line);
      const bool names = offset && *offset % static_cast<long long>(QwkBlockSize) == 0 && *offset < messagesSize;
      section = nullptr;
      if (!names) {
        ++sectionLines_;
        continue;
      }
      // A repeated section adds to the first: found through a hash of the
      // offsets, so any order of the sections reads in linear time.
      const auto [at, added] = byOffset.try_emplace(*offset, sections_.size());
      if (added) {
        ++sectionLines_;
        offsets_.push_back(*offset);
        sections_.push_back(Section{});
      }
      const std::size_t k = at->second;
      section = &sections_[k];
      continue;
    }
    std::string_view key, value;
    if (!section || !splitHeadersLine(line, key, value)) continue;
    // Most keys of a section are none of the four: told apart by length.
    switch (key.size()) {
      case 7:
        if (sameWord(key, "Subject")) keep(section->subject, value);
        break;
      case 4:
        if (sameWord(key, "From")) {
          keep(section->from, value);
        } else if (sameWord(key, "Utf8")) {
          if (sameWord(value, "true"))
            section->utf8 = section->utf8Stated = true;
          else if (sameWord(value, "false"))
            section->utf8 = false, section->utf8Stated = true;
        }
        break;
      case 6:
        if (sameWord(key, "Sender")) keep(section->from, value);
        break;
      case 2:
        if (sameWord(key, "To")) keep(section->to, value);
        break;
      default:
        break;
    }
  }
  sortByOffset();
  // 0 when the file cannot be examined.
  bytes_ = std::max(0L, fileSize(path));
  return true;
}

void HeadersFile::sortByOffset() {
  // Boards write the sections in ascending order: then nothing moves.
  if (std::is_sorted(offsets_.begin(), offsets_.end())) return;
  std::vector<std::size_t> order(offsets_.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return offsets_[a] < offsets_[b]; });
  std::vector<long long> offsets;
  std::vector<Section> sections;
  offsets.reserve(order.size());
  sections.reserve(order.size());
  for (std::size_t i : order) {
    offsets.push_back(offsets_[i]);
    sections.push_back(sections_[i]);
  }
  offsets_ = std::move(offsets);
  sections_ = std::move(sections);
}

std::optional<LongHeaders> HeadersFile::find(long long headerOffset) const {
  const auto at = std::lower_bound(offsets_.begin(), offsets_.end(), headerOffset);
  if (at == offsets_.end() || *at != headerOffset) return std::nullopt;
  const Section& s = sections_[static_cast<std::size_t>(at - offsets_.begin())];
  LongHeaders h;
  if (s.subject.set) h.subject = text(s.subject);
  if (s.from.set) h.from = text(s.from);
  if (s.to.set) h.to = text(s.to);
  h.utf8 = s.utf8;
  h.utf8Stated = s.utf8Stated;
  return h;
}

void HeadersFile::markOwn(long long headerOffset) {
  const auto at = std::lower_bound(offsets_.begin(), offsets_.end(), headerOffset);
  if (at == offsets_.end() || *at != headerOffset) return;
  Section& s = sections_[static_cast<std::size_t>(at - offsets_.begin())];
  if (!s.own) ++ownSections_;
  s.own = true;
}

}  // namespace kvl
