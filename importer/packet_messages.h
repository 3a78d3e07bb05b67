// Which messages a packet holds and the area each is imported into, found
// before anything is imported: the conference counts, the room check and
// the areas the table gives first all rest on it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/qwk_format.h"
#include "importer/message_file.h"
#include "importer/packet_files.h"

namespace kvl {

// One message an area imports: the record number of its header block and
// the index record that named it (four zero bytes for one found in
// MESSAGES.DAT itself).
struct PlannedMessage {
  long number = 0;
  unsigned char record[QwkIndexRecordSize] = {};
  // Named by this area's index while its header names another conference
  // (or its header is not there): reported and not imported here.
  bool misplaced = false;
};

// Every message of MESSAGES.DAT once. First those the index files name, in
// their order, into the conference of the file's name; then, in file order,
// each message no index names, into its header's conference. A message an
// index names under another conference than its header's goes to its
// header's, after the diagnostic in the index's area.
class PacketMessages {
 public:
  void read(const PacketFiles& files);

  // Whether MESSAGES.DAT could be read: only then is count() the packet's.
  bool readable() const { return readable_; }
  // The messages, each counted once.
  long count() const { return count_; }
  // What area `conference` imports, in order; empty for none.
  const std::vector<PlannedMessage>& of(long conference) const;
  // The messages whose header names `conference`, each counted once.
  long countOf(long conference) const;
  // The conferences that have a message.
  std::vector<long> conferences() const;
  // MESSAGES.DAT's size and digest (packetDigest), when readable.
  long long size() const { return size_; }
  std::uint64_t digest() const { return digest_; }
  // MESSAGES.DAT itself, open when readable: the import reads its texts
  // from the same mapping.
  MessageFile& file() { return file_; }

 private:
  MessageFile file_;
  bool readable_ = false;
  long count_ = 0;
  long long size_ = 0;
  std::uint64_t digest_ = 0;
  std::map<long, std::vector<PlannedMessage>> areas_;
  std::map<long, long> counts_;
};

}  // namespace kvl
