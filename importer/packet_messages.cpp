#include "importer/packet_messages.h"

#include <algorithm>

#include "common/packet_stamp.h"
#include "importer/message_file.h"
#include "importer/packet_index.h"
#include "platform/text_reader.h"

namespace kvl {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// What the walk needs of a header block, read without the text fields.
struct HeaderBlock {
  long blockCount = 0;
  long conference = 0;
};
HeaderBlock readHeaderBlock(const unsigned char* block) {
  return {parseLeadingInt(readQwkField(block, QwkHeaderField::BlockCount)),
          static_cast<long>(readQwkWord(block, QwkHeaderField::Conference))};
}

// A block that holds a message header: a date MM-DD-YY and a block count
// of at least 1. A text block is not taken for one when MESSAGES.DAT is
// walked from message to message.
bool isHeader(const unsigned char* block, const HeaderBlock& h) {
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
  size_ = 0;
  digest_ = 0;
  areas_.clear();
  counts_.clear();
  file_.close();
  MessageFile& packet = file_;
  if (!packet.open(files.find("MESSAGES.DAT"))) return;
  readable_ = true;
  size_ = static_cast<long long>(packet.size());
  digest_ = packetDigest(packet.bytes());
  const long blocks = static_cast<long>(packet.size() / static_cast<off_t>(QwkBlockSize));
  // The header conference of a record number, or -1 when no whole block is
  // there; `header` tells whether the block looks like a header.
  auto headerConference = [&](long number, bool& header, long& blockCount) -> long {
    header = false;
    blockCount = 0;
    if (number < 2 || number > blocks) return -1;
    const std::string_view b = packet.read(static_cast<off_t>(qwkBlockOffset(number)), QwkBlockSize);
    if (b.size() != QwkBlockSize) return -1;
    const auto* bytes = reinterpret_cast<const unsigned char*>(b.data());
    const HeaderBlock h = readHeaderBlock(bytes);
    header = isHeader(bytes, h);
    blockCount = h.blockCount;
    return h.conference;
  };
  // For each record number (1 to the blocks of the file; one beyond them
  // names no header and is never placed) the block count of the message
  // placed there, so that the walk steps over it without reading its
  // header again; 0 where none is placed. A count has at most six digits.
  std::vector<std::uint32_t> placedBlocks(static_cast<std::size_t>(blocks) + 1, 0);
  auto isPlaced = [&](long number) {
    return number >= 1 && number <= blocks && placedBlocks[static_cast<std::size_t>(number)] != 0;
  };
  // The area list and count of the conference placed last, looked up again
  // only when the conference changes.
  long lastConference = -1;
  std::vector<PlannedMessage>* lastArea = nullptr;
  long* lastCount = nullptr;
  auto place = [&](long conference, long number, long blockCount) {
    if (conference != lastConference || !lastArea) {
      lastConference = conference;
      lastArea = &areas_[conference];
      lastCount = &counts_[conference];
    }
    lastArea->push_back(PlannedMessage{number, {}, false});
    ++*lastCount;
    ++count_;
    if (number >= 1 && number <= blocks)
      placedBlocks[static_cast<std::size_t>(number)] = static_cast<std::uint32_t>(std::clamp(blockCount, 1L, blocks));
  };
  // Messages an index names under another conference, placed after the
  // indexed ones of their own.
  struct Moved {
    long conference, number, blockCount;
  };
  std::vector<Moved> moved;
  struct Named {
    long number;
    unsigned char record[QwkIndexRecordSize];
  };
  std::vector<Named> named;
  for (const auto& [conference, path] : files.indexFiles()) {
    QwkIndex index;
    if (!index.open(path)) continue;
    named.clear();
    Named n;
    while (index.next(n.record, n.number)) named.push_back(n);
    // Room for them at once rather than grown and copied.
    std::vector<PlannedMessage>& area = areas_[conference];
    area.reserve(area.size() + named.size());
    for (std::size_t k = 0; k < named.size(); ++k) {
      // The headers lie far apart in a file larger than the caches: each is
      // asked for a few records ahead.
      if (k + 8 < named.size() && named[k + 8].number >= 2 && named[k + 8].number <= blocks)
        __builtin_prefetch(packet.bytes().data() + qwkBlockOffset(named[k + 8].number) + 96);
      const long number = named[k].number;
      const unsigned char* record = named[k].record;
      if (isPlaced(number)) continue;
      bool header = false;
      long blockCount = 0;
      const long own = headerConference(number, header, blockCount);
      if (own != conference) {
        PlannedMessage m{number, {}, true};
        std::copy(record, record + QwkIndexRecordSize, m.record);
        areas_[conference].push_back(m);
        lastArea = nullptr;
        // Only a real header moves to its conference: a record pointing
        // into a text block names no message.
        if (header) moved.push_back({own, number, blockCount});
        continue;
      }
      // A header whose count is not a header's is stepped over as one block.
      place(conference, number, header ? blockCount : 1);
      std::copy(record, record + QwkIndexRecordSize, areas_[conference].back().record);
    }
  }
  for (const Moved& m : moved)
    if (!isPlaced(m.number)) place(m.conference, m.number, m.blockCount);
  // Block 0 names the packet; the messages follow one another.
  for (long block = 1; block < blocks;) {
    const long number = block + 1;
    if (const long placedCount = placedBlocks[static_cast<std::size_t>(number)]; placedCount != 0) {
      block += std::min<long>(placedCount, blocks);
      continue;
    }
    const std::string_view b = packet.read(static_cast<off_t>(qwkBlockOffset(number)), QwkBlockSize);
    if (b.size() != QwkBlockSize) break;
    const auto* bytes = reinterpret_cast<const unsigned char*>(b.data());
    const HeaderBlock h = readHeaderBlock(bytes);
    if (!isHeader(bytes, h)) {
      ++block;
      continue;
    }
    place(h.conference, number, h.blockCount);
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
