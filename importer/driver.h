// The importer's main procedure: every packet in turn, unpacked, imported,
// deleted or paused on, and cleaned away.
#pragma once

#include <string>
#include <vector>

#include "common/config.h"
#include "common/work_dir.h"

namespace kvl {

// Runs PKUNZIP on one packet, printing its command line first; false,
// after the messages, when it could not be run or failed.
bool unpackPacket(const Config& config, const std::string& packetName, const std::string& workDir);
// The same for a packet at `packetPath` (file system form), wherever it is.
bool unpackPacketAt(const Config& config, const std::string& packetPath, const std::string& workDir);

// The whole run after the configuration; the exit status: 0, or
// stopExitStatus() when a stop was asked for. With `named` (absolute paths
// from the command line) only those packets are imported, each read where
// it lies; a packet is deleted only from packetDir. None of them there to
// read: status 2.
int runImporter(const Config& config, const std::vector<std::string>& named = {});

}  // namespace kvl
