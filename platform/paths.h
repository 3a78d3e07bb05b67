// Where the installation is, and how DOS-style settings become paths.
#pragma once

#include <string>
#include <string_view>

namespace kvl {

// Directory of the running executable, ending in '/'; argv0 is the
// fallback when /proc/self/exe cannot be read.
std::string installationDirectory(const char* argv0);

// Makes the installation directory current. Failures are not reported.
void changeToProgramDirectory(const char* argv0);

// A directory setting as written, with every '\' turned into '/'.
std::string localPath(std::string_view dosPath);

// ASCII letters to upper case; other bytes unchanged.
std::string upperAscii(std::string_view text);

}  // namespace kvl
