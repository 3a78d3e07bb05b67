// Finishing a change of a board's files that a stopped program left half done.
#pragma once

#include <string>
#include <string_view>

namespace kvl {

// The journal that lists the files of a board being replaced together.
std::string boardJournalPath(std::string_view bbsId);

// Run by every program before it reads a board it may change: completes a
// replacement the journal records, and puts in place the new index of a
// compaction stopped between its two renames (its text file is already the
// new one). False when a left-over new index stands there that does not
// fit the old one; nothing is changed then. Temporaries of a replacement
// stopped before its commit are removed (the caller holds the board lock).
bool finishInterruptedChanges(std::string_view bbsId);

enum class BoardWrite { Done, IndexFailed, AreaFileFailed, CommitFailed };

// Replaces DATA/<bbsId>.IND and .BBS with these bytes as one change: both
// are staged first, and the old pair stays unless both were written. After
// a stop between the renames the next start finishes them.
BoardWrite replaceIndexAndAreaFile(std::string_view bbsId, std::string_view index, std::string_view areaFile);

}  // namespace kvl
