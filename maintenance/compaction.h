// Compaction of the message base: each board's text file keeps only the
// blocks its index refers to, in index order.
#pragma once

#include <string>
#include <string_view>

namespace kvl {

// Results of compactBbs.
enum class CompactResult { Ok = 0, CannotOpen = 6, Failed = 9 };

// Rewrites DATA/<bbsId>.MSG and .IND through the new files .MSX and .INX,
// which replace the old ones (each by a rename over it) only after every
// record was copied. Nothing in a record but its text offset changes. On
// failure the old files stay as they were and the new ones are removed.
// Paths are relative to the installation directory.
CompactResult compactBbs(std::string_view bbsId);

// The program's work: the start message, then every DATA/*.BBS in the
// directory search's order. Results of single boards do not stop the run.
void compactMessageBase();

}  // namespace kvl
