// The packer's use of the work directory workDir + "KUVELO$".
#pragma once

#include <string>

#include "common/work_dir.h"

namespace kvl {

// Locks, creates or takes and empties the directory (see
// prepareWorkDirectory); otherwise prints why it cannot be used and
// returns false.
bool prepareWorkDir(const std::string& path, FileLock& lock);

}  // namespace kvl
