// Packing a board's .MSG into its reply packet with our PKZIP.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "packer/reply_packet.h"
#include "platform/process.h"

namespace kvl {

// The PKZIP command (the prefix's program, the packet, the work directory's
// files) as argument words: it runs without a shell, so no setting or name
// can change what is run.
std::vector<std::string> packCommandWords(const PackerRun& run, std::string_view bbsId);

// Prints the failure lines of a PKZIP run that did not end with 0.
void reportZipFailure(std::string_view bbsId, const RunResult& result);

// Deletes the old packet and runs the command; 0 when PKZIP ended
// with 0, otherwise 1 after the failure lines.
int zipReplyPacket(const PackerRun& run, std::string_view bbsId);

}  // namespace kvl
