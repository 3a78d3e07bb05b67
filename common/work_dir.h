// The temporary directory workDir + "KUVELO$" of the importer and the packer.
#pragma once

#include <string>

#include "platform/file_lock.h"

namespace kvl {

inline constexpr const char* WorkDirName = "KUVELO$";

// The importer and the packer share the directory, so each holds its lock
// (its name + ".LCK" beside it: KUVELO$.LCK) while it uses it. False when
// another program still holds it after about a second; a lock file that
// cannot be made is no reason to stop.
bool lockWorkDirectory(const std::string& path, FileLock& lock);

enum class WorkDirState { Ready, Missing, Refused };

// Creates the directory with mode 0700, or takes the one there when it is a
// real directory (not a link) of this user: set to 0700 and emptied, so
// that nothing left by an earlier run joins the work. Missing: it could not
// be made (its parent is missing); Refused: something else stands there.
WorkDirState prepareWorkDirectory(const std::string& path);

// Deletes every entry that is not a directory (links too, never followed).
void cleanWorkDirectory(const std::string& path);

// Empties and removes the directory; failures are not reported.
void removeWorkDirectory(const std::string& path);

}  // namespace kvl
