// The working state of one import, shared by its two phases.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/area_file.h"
#include "common/bbs_info.h"
#include "common/message_entry.h"
#include "common/packet_stamp.h"
#include "importer/import.h"
#include "importer/packet_files.h"
#include "importer/packet_messages.h"
#include "platform/file_lock.h"

namespace kvl {

struct ImportState {
  explicit ImportState(const std::string& workDir) : files(workDir) {}

  PacketFiles files;
  PacketMessages packetMessages;      // what MESSAGES.DAT holds and where each goes
  std::string packetName;
  AreaTable areas;                    // room for MaxAreas areas
  // Conferences the table cannot hold: past the first MaxAreas listed, or
  // numbered outside 0-MaxAreaNumber. Reported with their messages.
  struct SkippedConference {
    long number;
    std::string name;
    bool pastLimit;  // else the number is outside the range
  };
  std::vector<SkippedConference> skipped;
  // The packet's new messages as their index records, in the order they
  // were added (93 bytes each, no table of entries beside them); the
  // stored ones are carried over from the stored index when the new one is
  // written.
  std::vector<std::array<unsigned char, IndexRecordSize>> messages;
  BbsInfo info;                       // the texts; the totals are set when written
  // The packet's time with its MESSAGES.DAT's size and digest, for the
  // .PKT; size -1 when MESSAGES.DAT cannot be read.
  PacketStamp stamp;
  std::int32_t packetCount = 0;       // control file line 10
  // The packet's size as checked and shown: line 10, or the messages
  // counted when the host writes 0 there.
  long packetSize = 0;
  long areaTotal = 0;
  bool unstatedSize = false;
  FileLock boardLock;                 // held from the control file to the end
};

// Control file phase: the tables' contents, side files, limits, packet seen
// before, stored areas. Returns ContinueImport when the messages follow.
// ContinueImport is a step's "no result yet", never a result of importPacket.
inline constexpr ImportResult ContinueImport = static_cast<ImportResult>(-1);
ImportResult importControlFile(ImportState& state);

// Message phase: returns the import result.
ImportResult importMessages(ImportState& state);

// The line for messages of conferences the control file does not list,
// which keep their packet.
void reportUnlisted(long count);

}  // namespace kvl
