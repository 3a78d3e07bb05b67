#include "importer/packet_messages.h"

#include <algorithm>
#include <unordered_set>

#include "importer/message_file.h"
#include "importer/packet_index.h"
#include "importer/qwk_header.h"

namespace kvl {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A block that holds a message header: a date MM-DD-YY and a block count
// of at least 1. A text block is not taken for one when MESSAGES.DAT is
// walked from message to message.
bool isHeader(const unsigned char* block, const QwkHeader& h) {
  const std::string_view date = readQwkField(block, QwkHeaderField::Date);
  for (std::size_t i : {0u, 1u, 3u, 4u, 6u, 7u})
    if (!isDigit(date[i])) return false;
  return date[2] == '-' && date[5] == '-' && h.blockCount >= 1;
}

const std::vector<PlannedMessage> NoMessages;

}  // namespace

void PacketMessages::read(const PacketFiles& files) {
  readable_ = false;
  count_ = 0;
  areas_.clear();
  counts_.clear();
  MessageFile packet;
  if (!packet.open(files.find("MESSAGES.DAT"))) return;
  readable_ = true;
  const long blocks = static_cast<long>(packet.size() / static_cast<off_t>(QwkBlockSize));
  // The header conference of a record number, or -1 when no whole block is
  // there; `header` tells whether the block looks like a header.
  auto headerConference = [&](long number, bool& header) -> long {
    header = false;
    if (number < 2 || number > blocks) return -1;
    const std::string_view b = packet.read(static_cast<off_t>(qwkBlockOffset(number)), QwkBlockSize);
    if (b.size() != QwkBlockSize) return -1;
    const auto* bytes = reinterpret_cast<const unsigned char*>(b.data());
    const QwkHeader h = parseQwkHeader(bytes);
    header = isHeader(bytes, h);
    return static_cast<long>(h.conference);
  };
  std::unordered_set<long> placed;
  auto place = [&](long conference, long number) {
    areas_[conference].push_back(PlannedMessage{number, {}, false});
    ++counts_[conference];
    ++count_;
    placed.insert(number);
  };
  // Messages an index names under another conference, placed after the
  // indexed ones of their own.
  std::vector<std::pair<long, long>> moved;
  for (const auto& [conference, path] : files.indexFiles()) {
    QwkIndex index;
    if (!index.open(path)) continue;
    unsigned char record[QwkIndexRecordSize];
    long number = 0;
    while (index.next(record, number)) {
      if (placed.count(number)) continue;
      bool header = false;
      const long own = headerConference(number, header);
      if (own != conference) {
        PlannedMessage m{number, {}, true};
        std::copy(record, record + QwkIndexRecordSize, m.record);
        areas_[conference].push_back(m);
        // Only a real header moves to its conference: a record pointing
        // into a text block names no message.
        if (header) moved.push_back({own, number});
        continue;
      }
      place(conference, number);
      std::copy(record, record + QwkIndexRecordSize, areas_[conference].back().record);
    }
  }
  for (const auto& [conference, number] : moved)
    if (!placed.count(number)) place(conference, number);
  // Block 0 names the packet; the messages follow one another.
  for (long block = 1; block < blocks;) {
    const long number = block + 1;
    const std::string_view b = packet.read(static_cast<off_t>(qwkBlockOffset(number)), QwkBlockSize);
    if (b.size() != QwkBlockSize) break;
    const auto* bytes = reinterpret_cast<const unsigned char*>(b.data());
    const QwkHeader h = parseQwkHeader(bytes);
    if (!isHeader(bytes, h)) {
      ++block;
      continue;
    }
    if (!placed.count(number)) place(static_cast<long>(h.conference), number);
    block += std::min<long>(h.blockCount, blocks);
  }
}

const std::vector<PlannedMessage>& PacketMessages::of(long conference) const {
  const auto it = areas_.find(conference);
  return it == areas_.end() ? NoMessages : it->second;
}

long PacketMessages::countOf(long conference) const {
  const auto it = counts_.find(conference);
  return it == counts_.end() ? 0 : it->second;
}

std::vector<long> PacketMessages::conferences() const {
  std::vector<long> out;
  for (const auto& [conference, count] : counts_)
    if (count > 0) out.push_back(conference);
  return out;
}

}  // namespace kvl
