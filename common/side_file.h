// Text copies of the side files a packet carries.
#pragma once

#include <string>

namespace kvl {

// Copies `source` line by line (255 characters a read, so a longer line
// arrives as several) with CR LF line ends. Nothing happens when the source
// cannot be opened; the destination is replaced only when the copy was
// written whole. The outcome is not reported.
void copyTextFile(const std::string& source, const std::string& destination);

}  // namespace kvl
