// A small board and packet the import harnesses build on: identifier FUZZ,
// areas 0 to 4 and 999 defined by the control file.
#pragma once

#include <string>

#include "tests/support/board.h"

namespace kvl::fuzz {

inline constexpr const char* BoardId = "FUZZ";

// CONTROL.DAT defining areas 0-4 and 999, stating `messages` messages.
std::string controlFile(int messages);

// The stored board: `perArea` messages without body lines, from
// "Lahettaja", in each of areas 0-3, areas 4 and 999 defined and empty;
// written into the installation's DATA/ (the current directory).
test::Board writeStoredBoard(int perArea);

// Checks the base the importer left in DATA/ (test::baseInconsistency); a
// break fails the harness, named.
void checkBaseConsistent();

}  // namespace kvl::fuzz
