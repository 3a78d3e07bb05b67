// The importer's main procedure: every packet in turn, unpacked, imported,
// deleted or paused on, and cleaned away.
#pragma once

#include <string>

#include "common/config.h"

namespace kvl {

inline constexpr const char* WorkDirName = "KUVELO$";

// Creates the work directory (mode 0700), or takes an existing one only
// when it is a real directory of this user, emptied of files left over.
// False, after a Finnish message, when it must not be used.
bool prepareWorkDirectory(const std::string& path);

// Deletes every entry of the work directory that is not a directory.
void cleanWorkDirectory(const std::string& path);

// Runs PKUNZIP on one packet, printing its command line first; false,
// after the messages, when it could not be run or failed.
bool unpackPacket(const Config& config, const std::string& packetName, const std::string& workDir);

// The whole run after the configuration; the exit status (always 0).
int runImporter(const Config& config);

}  // namespace kvl
