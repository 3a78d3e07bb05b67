// The Finnish line for a transfer that did not succeed.
#pragma once

#include <curl/curl.h>

#include <string>

#include "transfer/boards_file.h"

namespace kvl {

struct TransferOutcome {
  CURLcode code = CURLE_OK;
  long response = 0;    // the HTTP status or the last FTP reply code
  int writeErrno = 0;   // why the download could not be written
  bool sftp = false;
  bool stalled = false;  // bytes had moved before the time ran out
  std::string detail;   // libcurl's own words, for the rare cases without a text
};

// Code page 437, without the board's name.
std::string failureText(const TransferOutcome& outcome, const BoardLine& board);

}  // namespace kvl
