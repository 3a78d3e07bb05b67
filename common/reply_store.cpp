#include "reply_store.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "platform/dir_search.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "platform/safe_replace.h"
#include "platform/text_reader.h"
#include "bbs_id.h"
#include "message_text.h"

namespace kvl {

int usedSlots(const ReplyTable& table) {
  int n = 0;
  for (const auto& r : table)
    if (r.flags != 0) ++n;
  return n;
}

std::string replyIndexPath(std::string_view bbsId) {
  return std::string(ReplyDir) + upperAscii(bbsId) + ".KND";
}

std::string replyTextPath(std::string_view bbsId, long slot) {
  return std::string(ReplyDir) + upperAscii(bbsId) + "." + std::to_string(slot);
}

void removeReplyStoreLeftovers(std::string_view bbsId) {
  const std::string stem = upperAscii(bbsId) + ".";
  removeStagedLeftovers(ReplyDir, [&](std::string_view name) {
    if (!name.starts_with(stem)) return false;
    const std::string_view ext = name.substr(stem.size());
    if (ext == "KND") return true;
    // A slot number as replyTextPath writes it: 0-99, no leading zero.
    if (ext.empty() || ext.size() > 2 || (ext.size() == 2 && ext[0] == '0')) return false;
    for (char c : ext)
      if (c < '0' || c > '9') return false;
    return true;
  });
}

bool writeReplyIndex(std::string_view bbsId, const ReplyTable& table) {
  return replaceFile(replyIndexPath(bbsId), formatReplyIndex(table));
}

std::vector<int> unnamedReplyTexts(std::string_view bbsId, const ReplyTable& table) {
  std::vector<int> slots;
  for (int slot = 0; slot < MaxReplies; ++slot) {
    struct stat st{};
    if (table[static_cast<std::size_t>(slot)].flags == 0 && ::lstat(replyTextPath(bbsId, slot).c_str(), &st) == 0 &&
        S_ISREG(st.st_mode))
      slots.push_back(slot);
  }
  return slots;
}

namespace {
// A field as it may stand in its record: the separator or a line end inside
// it would shift the fields or split the line, and an end-of-file mark would
// cut the index, so each becomes a blank.
std::string fieldBytes(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (c == FieldSeparator || storedAsBlank(c)) c = ' ';
  return out;
}
}  // namespace

std::string formatReplyIndex(const ReplyTable& table) {
  std::string out = std::to_string(usedSlots(table)) + "\r\n";
  for (int slot = 0; slot < MaxReplies; ++slot) {
    const ReplyEntry& r = table[slot];
    if (r.flags == 0) continue;
    out += std::to_string(slot) + " " + ((r.flags & ReplyFlag::Private) ? "3" : "1") + " " + std::to_string(r.area) +
           " " + std::to_string(r.reserved) + " ";
    out += FieldSeparator;
    out += fieldBytes(r.to);
    out += FieldSeparator;
    out += fieldBytes(r.subject);
    out += FieldSeparator;
    out += fieldBytes(r.reference);
    out += "\r\n";
  }
  return out;
}

std::vector<ReplyRecord> readReplyRecords(const std::string& path) {
  std::vector<ReplyRecord> records;
  TextReader in;
  if (!in.open(path)) return records;
  long count = 0;
  if (!in.readInt(count)) return records;
  constexpr std::size_t unlimited = static_cast<std::size_t>(-1);
  for (long i = 0; i < count; ++i) {
    ReplyRecord r;
    if (!in.readInt(r.slot) || !in.readInt(r.flags) || !in.readInt(r.area) || !in.readInt(r.reserved)) break;
    in.readUntil(FieldSeparator, unlimited);
    if (!in.good()) break;
    r.to = in.readUntil(FieldSeparator, unlimited).substr(0, 25);
    r.subject = in.readUntil(FieldSeparator, unlimited).substr(0, 25);
    // The rest of the line, so that a longer hand-edited reference cannot
    // run into the next record; a shorter one is filled to its 8 characters.
    r.reference = in.readLine(unlimited).substr(0, 8);
    r.reference.resize(8, ' ');
    records.push_back(std::move(r));
    if (!in.good()) break;
  }
  return records;
}

int loadReplyTable(const std::string& path, ReplyTable& table, bool* found) {
  table = ReplyTable{};
  TextReader probe;
  bool exists = probe.open(path);
  probe.close();
  if (found) *found = exists;
  for (const ReplyRecord& r : readReplyRecords(path)) {
    if (r.slot < 0) break;
    if (r.slot >= MaxReplies) continue;
    ReplyEntry& e = table[static_cast<std::size_t>(r.slot)];
    e.flags = static_cast<std::int16_t>((r.flags & ReplyFlag::Private) | ReplyFlag::Saved);
    e.to = r.to;
    e.subject = r.subject;
    e.reference = r.reference;
    e.reserved = static_cast<std::int16_t>(r.reserved);
    e.area = static_cast<std::int16_t>(r.area);
  }
  return usedSlots(table);
}

void removeReplyStore(const std::string& bbsId) {
  if (!isValidBbsId(bbsId)) return;
  bool named[MaxReplies] = {};
  for (const ReplyRecord& r : readReplyRecords(replyIndexPath(bbsId)))
    if (r.slot >= 0 && r.slot < MaxReplies) named[r.slot] = true;
  const std::string stem = upperAscii(bbsId) + ".";
  for (const std::string& name : findFiles(ReplyDir, stem + "*")) {
    const std::string ext = name.substr(std::min(name.size(), stem.size()));
    bool unnamedSlot = false;
    for (int slot = 0; slot < MaxReplies && !unnamedSlot; ++slot)
      unnamedSlot = !named[slot] && ext == std::to_string(slot);
    if (!unnamedSlot) removeFile(std::string(ReplyDir) + name);
  }
}

std::vector<std::string> findReplyIndexes() { return findFiles(ReplyDir, "*.KND"); }

namespace {
// FNV-1a, 64 bits: a change detector for the user's own files, not a
// defence against anyone.
struct Fnv64 {
  std::uint64_t h = 1469598103934665603ull;
  void add(std::string_view bytes) {
    for (unsigned char c : bytes) {
      h ^= c;
      h *= 1099511628211ull;
    }
  }
  // Lengths go in too, so moving bytes from one file to the next shows.
  void addPart(std::string_view bytes) {
    add(std::to_string(bytes.size()) + ":");
    add(bytes);
  }
};
}  // namespace

std::string replyStoreDigest(const std::string& bbsId) {
  if (!isValidBbsId(bbsId)) return {};
  const std::string index = replyIndexPath(bbsId);
  std::string bytes;
  if (!readWholeFile(index, bytes)) return {};
  Fnv64 sum;
  sum.addPart(bytes);
  std::size_t total = bytes.size();
  for (const ReplyRecord& r : readReplyRecords(index)) {
    std::string text;
    // The packer's name for the slot's text, whatever the number.
    const bool present = readWholeFile(replyTextPath(bbsId, r.slot), text);
    sum.add(std::to_string(r.slot) + (present ? "+" : "-"));
    sum.addPart(text);
    total += text.size();
  }
  char out[48];
  std::snprintf(out, sizeof out, "%016llx %zu", static_cast<unsigned long long>(sum.h), total);
  return out;
}

}  // namespace kvl
