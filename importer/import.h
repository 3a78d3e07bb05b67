// Importing one unpacked packet into the board's message base.
#pragma once

#include <string>

namespace kvl {

// What importPacket returns; the driver pauses after anything but Ok.
enum class ImportResult {
  Ok = 0,          // imported, or imported before
  KeptPacket = 1,  // imported, but messages of it were not stored: the packet stays
  Damaged = 2,     // no usable control file
  CannotOpen = 3,  // a file of the packet or the base cannot be opened or written
  NoMemory = 9,
  TooLarge = 11,
  BaseFull = 12,
  TableFull = 20,
};

enum class WorkingTable { Areas, Messages };

struct ImportOptions {
  // Lets a test refuse a working table as an exhausted heap would.
  bool (*refuseTable)(WorkingTable) = nullptr;
};

// Imports the packet unpacked in `workDir` (no trailing '/'); `packetName`
// is the packet's file name for the messages. Paths of the base are
// relative (DATA/), as the program runs in its installation directory.
ImportResult importPacket(const std::string& workDir, const std::string& packetName, const ImportOptions& options = {});

}  // namespace kvl
