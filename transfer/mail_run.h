// One mail run: each board's reply packet sent, then its new packet
// fetched, boards side by side (at most four transfers at once).
#pragma once

#include <string>
#include <vector>

#include "transfer/boards_file.h"
#include "transfer/curl_options.h"

namespace kvl {

inline constexpr int MaxTransfersAtOnce = 4;

struct MailRunSettings {
  std::string packetDir;       // on the file system, ending in '/' or empty
  std::string replyPacketDir;  // the same
  Credentials credentials;
  bool liveStatus = false;     // one line per board redrawn on a terminal
};

// Runs the boards; each step's outcome is printed as a line. Returns the
// exit status: 0 when every board succeeded, 1 when any failed, 128 + the
// signal after a stop. `passwords` holds one entry per board (may be
// empty), in the order of `boards`.
int runMail(const std::vector<BoardLine>& boards, const std::vector<const std::string*>& passwords,
            const MailRunSettings& settings);

}  // namespace kvl
