// The reply store in REPLY/: the .KND reply index and the reply text files.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kvl {

inline constexpr int MaxReplies = 100;
inline constexpr char FieldSeparator = '\xe3';

// Bits of ReplyEntry::flags: ReplyFlag::Saved, ReplyFlag::Private.
namespace ReplyFlag {
inline constexpr std::int16_t Saved = 1, Private = 2;
}  // namespace ReplyFlag

struct ReplyEntry {
  std::int16_t flags = 0;  // 0: the slot is free
  std::string to;          // at most 25
  std::string subject;     // at most 25
  std::string reference;   // exactly 8
  std::int16_t reserved = 0;
  std::int16_t area = 0;
};

using ReplyTable = std::array<ReplyEntry, MaxReplies>;

int usedSlots(const ReplyTable& table);

// "REPLY/" + identifier in upper case + ".KND".
std::string replyIndexPath(std::string_view bbsId);
// "REPLY/" + identifier in upper case + "." + slot number.
std::string replyTextPath(std::string_view bbsId, long slot);

// Removes the temporaries a program stopped while staging this board's
// reply index or a reply text file left in REPLY/ (".kvl-<ID>.KND-XXXXXX",
// ".kvl-<ID>.<slot>-XXXXXX"), and nothing else. Only for a caller that
// holds the board's lock.
void removeReplyStoreLeftovers(std::string_view bbsId);

// Replaces REPLY/<ID>.KND with the table's records (formatReplyIndex);
// false when it could not be written whole, the old file then unchanged.
bool writeReplyIndex(std::string_view bbsId, const ReplyTable& table);

// The slots 0-99 that are free in `table` but whose reply text file is
// there: text no index record names (its index was never written).
std::vector<int> unnamedReplyTexts(std::string_view bbsId, const ReplyTable& table);

// The index file's bytes: the count, then one line per used slot in slot
// order; flags are written as 1 (public) or 3 (private).
std::string formatReplyIndex(const ReplyTable& table);

// One record as it stands in the file.
struct ReplyRecord {
  long slot = 0;
  long flags = 0;
  long area = 0;
  long reserved = 0;
  std::string to, subject, reference;  // cut to 25 and 25; reference always 8
};

// The rules both readers share: up to the count line's number of records,
// stopping early at the end of the file. Empty when the file cannot be
// opened.
std::vector<ReplyRecord> readReplyRecords(const std::string& path);

// The reader's load: records go to the slot they name (a negative slot ends
// the load, one from MaxReplies up is skipped), each with Saved set. Returns the
// number of used slots; false in `found` when there is no index.
int loadReplyTable(const std::string& path, ReplyTable& table, bool* found = nullptr);

// Removes a store whose packet has been sent (the reader's "already sent"
// answer, the mail run after a confirmed upload): every REPLY/<bbsId>.*
// file (the index, the reply texts and any other file of that name) but
// the text of a slot the index does not name, which never went into the
// packet and is offered again as a new message. Failures are ignored;
// nothing for an invalid identifier.
void removeReplyStore(const std::string& bbsId);

// The file names of the reply indexes in REPLY/ (*.KND), in the directory
// search's order.
std::vector<std::string> findReplyIndexes();

// A fingerprint of what the packer packs of a board: the index and the
// text file of every record it names, in index order. The replies changed
// or added after packing change it. Empty when there is no index.
std::string replyStoreDigest(const std::string& bbsId);

// The file beside <bbsId>.REP in replyPacketDir that holds the digest of
// the store the packet was made from.
inline constexpr const char* ReplyDigestExtension = ".SUM";

}  // namespace kvl
