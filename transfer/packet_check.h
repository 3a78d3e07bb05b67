// A fetched body is a packet only when PKUNZIP could open it as one.
#pragma once

#include <string>

namespace kvl {

// True when `path` is a ZIP archive holding CONTROL.DAT and MESSAGES.DAT,
// under the names PKUNZIP gives its members.
bool isQwkPacketFile(const std::string& path);

}  // namespace kvl
