// Importing one unpacked packet into the board's message base.
#pragma once

#include <string>

namespace kvl {

// What importPacket returns; the driver pauses after anything but ImportOk.
enum ImportResult : int {
  ImportOk = 0,          // imported, or imported before
  ImportKeptPacket = 1,  // imported, but messages of it were not stored: the packet stays
  ImportDamaged = 2,     // no usable control file
  ImportCannotOpen = 3,  // a file of the packet or the base cannot be opened or written
  ImportNoMemory = 9,
  ImportTooLarge = 11,
  ImportBaseFull = 12,
  ImportTableFull = 20,
};

enum class WorkingTable { Areas, Messages };

struct ImportOptions {
  // Lets a test refuse a working table as an exhausted heap would.
  bool (*refuseTable)(WorkingTable) = nullptr;
};

// Imports the packet unpacked in `workDir` (no trailing '/'); `packetName`
// is the packet's file name for the messages. Paths of the base are
// relative (DATA/), as the program runs in its installation directory.
int importPacket(const std::string& workDir, const std::string& packetName, const ImportOptions& options = {});

}  // namespace kvl
