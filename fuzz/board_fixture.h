// A small board and packet the import harnesses build on: identifier FUZZ,
// areas 0 to 4 and 999 defined by the control file.
#pragma once

#include <string>
#include <vector>

#include "common/message_entry.h"

namespace kvl::fuzz {

inline constexpr const char* BoardId = "FUZZ";

// CONTROL.DAT defining areas 0-4 and 999, stating `messages` messages.
std::string controlFile(int messages);

// `perArea` stored records for each of areas 0-3, in runs, FirstInArea on
// each run's first; texts at offset 0 with no lines.
std::vector<MessageEntry> storedEntries(int perArea);

// The area file matching storedEntries(perArea).
std::string storedAreaFile(int perArea);

// Checks the base the importer left in DATA/ (test::baseInconsistency); a
// break fails the harness, named.
void checkBaseConsistent();

}  // namespace kvl::fuzz
