// The packer's temporary directory, workDir + "KUVELO$".
#pragma once

#include <string>

namespace kvl {

inline constexpr const char* WorkDirName = "KUVELO$";

// Creates the directory (mode 0700) or takes the one already there when it
// is a real directory of this user, and empties it so that nothing left by
// an earlier run goes into a packet. Otherwise prints why it is refused
// and returns false.
bool prepareWorkDir(const std::string& path);

// Deletes every file in the directory (entries that are not directories,
// links included: a link is removed, never followed).
void emptyWorkDir(const std::string& path);

// Empties and removes the directory; failures are not reported.
void removeWorkDir(const std::string& path);

}  // namespace kvl
