// The libcurl settings of one transfer of a board: where, who, which TLS
// and host-key checks, which time limits. No transfer ever runs unchecked.
#pragma once

#include <curl/curl.h>

#include <string>

#include "transfer/boards_file.h"

namespace kvl {

inline constexpr long DefaultConnectSeconds = 30;
inline constexpr long DefaultStallSeconds = 60;

struct Credentials {
  std::string netrcFile;   // ~/.netrc when there is one
  std::string knownHosts;  // ~/.ssh/known_hosts
  const std::string* password = nullptr;  // asked at the terminal, when it was
};

// Sets `easy` for `url` (the board's folder + a file name). False only when
// libcurl refuses a setting, which is reported as a failed transfer.
bool setupTransfer(CURL* easy, const BoardLine& board, const Credentials& who, const std::string& url);

// The seconds the board's connect and stall limits are.
long connectSeconds(const BoardLine& board);
long stallSeconds(const BoardLine& board);

}  // namespace kvl
