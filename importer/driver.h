// The importer's main procedure: every packet in turn, unpacked, imported,
// deleted or paused on, and cleaned away.
#pragma once

#include <string>

#include "common/config.h"
#include "common/work_dir.h"

namespace kvl {

// Runs PKUNZIP on one packet, printing its command line first; false,
// after the messages, when it could not be run or failed.
bool unpackPacket(const Config& config, const std::string& packetName, const std::string& workDir);

// The whole run after the configuration; the exit status: 0, or
// stopExitStatus() when a stop was asked for.
int runImporter(const Config& config);

}  // namespace kvl
