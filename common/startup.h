// The start shared by all five programs.
#pragma once

#include <string_view>

namespace kvl {

// True when the first argument begins with '#'.
bool isVersionStampRequest(int argc, char** argv);

// The common start: prints `stamp` and returns true when it was asked for
// (the caller then ends with status 0); otherwise makes the installation
// directory current and returns false. A file-size limit is made a write
// error instead of a signal.
bool beginProgram(int argc, char** argv, std::string_view stamp);

}  // namespace kvl
