/*
 * Builds the note of a failed write and, where a retry makes sense, loops on it until the user
 * chooses.
 */
#include "reader/write_failure.h"

#include "platform/cp437.h"
#include "reader/session.h"
#include "toolkit/keys.h"

namespace kvl {

using namespace kvl::literals;

void noteWriteFailure(ReaderSession& session, const std::string& path, std::string_view more) {
  std::string text = "Tallennus ei onnistu: "_cp.str() + path;
  if (!more.empty()) text += std::string(". ") + std::string(more);
  session.note.show(text);
}

bool askToRetryWrite(ReaderSession& session, const std::string& path) {
  for (;;) {
    noteWriteFailure(session, path, "Enter yrittää uudelleen, Esc poistuu"_cp);
    const KeyCode key = session.note.readKey();
    if (key == Key::Enter) return true;
    if (key == Key::Esc) return false;
    // Other keys sound a tone, and the next pass shows the note again, since it lasts only until a
    // key.
    session.screen.tone(880, 2);
  }
}

}  // namespace kvl
