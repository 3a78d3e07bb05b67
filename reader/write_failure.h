// Telling the user of a file the reader could not write: a note over the
// last row, as the reader's other failures are told.
#pragma once

#include <string>
#include <string_view>

namespace kvl {

struct ReaderSession;

// "Tallennus ei onnistu: <path>", then `more` (code page 437) when given;
// shown until the next key.
void noteWriteFailure(ReaderSession& session, const std::string& path, std::string_view more = {});

// The note with the choice: Enter tries the write again (true), Esc
// leaves without it (false); other keys leave the note up. A stop counts
// as Esc.
bool askToRetryWrite(ReaderSession& session, const std::string& path);

}  // namespace kvl
