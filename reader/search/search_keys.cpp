/*
 * Turns a finding key into a FindResult: the message to go to, the body line to mark and the note
 * for the last row. A new text passes from askText into lastText_, and search runs it over the
 * board text kept in text_, so the repeat key needs neither typing nor a new mapping. The flag
 * keys go through step, which reads the session's messages alone. session.current is compared here
 * but not changed; acting on the result is left to the caller.
 */
#include "reader/search/search_keys.h"

#include "common/message_entry.h"
#include "platform/cp437.h"
#include "reader/message_viewer.h"
#include "reader/search/board_search.h"
#include "reader/search/folded_text.h"
#include "reader/session.h"
#include "toolkit/colours.h"
#include "toolkit/input_field.h"
#include "toolkit/screen.h"

namespace kvl {

using namespace literals;

namespace {
constexpr std::string_view Prompt = "Etsi: ";

// The notes, code page 437.
std::string notFoundNote(const std::string& text) { return std::string("Ei löytynyt: "_cp) + text; }
std::string wrappedNote() { return std::string("Haku jatkui alusta"_cp); }
std::string onlyThisNote() { return std::string("Vain tämä viesti"_cp); }
std::string noSearchNote() { return "Ei hakua"; }
std::string noUnreadNote() { return std::string("Ei lukemattomia viestejä"_cp); }
std::string noPersonalNote() { return std::string("Ei sinulle osoitettuja viestejä"_cp); }
}  // namespace

bool FindKeys::askText(ReaderSession& session, std::string& text) {
  Screen& screen = session.screen;
  InputField field(screen);
  field.init(SearchFieldLength, "");
  // Columns count from 1: the prompt takes six, so the field starts at column 7.
  field.column = static_cast<std::int16_t>(Prompt.size() + 1);
  // On the screen's last row, which follows the window's size.
  auto draw = [&] {
    const int fieldRow = screen.rows();
    screen.setBackground(Colour::Black);
    screen.setTextColor(Colour::White);
    screen.setPosition(fieldRow, 1);
    screen.writeClipped(std::string(static_cast<std::size_t>(screen.columns()), ' '));
    screen.setPosition(fieldRow, 1);
    screen.write(Prompt);
    field.row = static_cast<std::int16_t>(fieldRow);
  };
  draw();
  // draw() must run before field.draw(), as it sets field.row from the current screen height.
  Screen::RedrawScope redraw(screen, [&] {
    draw();
    field.draw();
  });
  field.focus();
  // Declared outside the loop because the return value depends on the key that ended it.
  KeyCode key;
  while ((key = screen.readKey()) != Key::Enter && key != Key::Esc) field.handleKey(key);
  field.unfocus();
  text.assign(field.text, static_cast<std::size_t>(field.length));
  // The row belongs to the viewer's window in every layout.
  if (session.viewer) session.viewer->draw();
  return key == Key::Enter && !text.empty();
}

void FindKeys::search(ReaderSession& session, bool kludgesShown, FindResult& result) {
  const SearchHit hit = searchBoard(session, FoldedText(lastText_), kludgesShown, text_);
  if (hit.index < 0) {
    result.refused = true;
    result.note = notFoundNote(lastText_);
    return;
  }
  result.index = hit.index;
  result.line = hit.line;
  // The current message is searched last, so finding it means no other one matched. With message 5
  // current, a hit at 7 gives no note, at 2 the wrapped note, at 5 this one.
  if (hit.index == session.current)
    result.note = onlyThisNote();
  else if (hit.index < session.current)
    result.note = wrappedNote();
}

void FindKeys::step(ReaderSession& session, std::uint8_t flag, bool wantSet, const std::string& none,
                    FindResult& result) const {
  const int found = nextMessageWith(session, flag, wantSet);
  // Unlike a failed text search, this leaves `refused` false: a note without the tone.
  if (found < 0) {
    result.note = none;
    return;
  }
  result.index = found;
  if (found < session.current) result.note = wrappedNote();
}

bool FindKeys::handleKey(ReaderSession& session, KeyCode key, bool kludgesShown, FindResult& result) {
  result = FindResult{};
  switch (key) {
    case SearchKey: {
      // A local text, so that Esc or an empty field leaves lastText_ as it was for the repeat key.
      std::string text;
      if (!askText(session, text)) return true;
      lastText_ = text;
      search(session, kludgesShown, result);
      return true;
    }
    case SearchAgainKey:
      if (lastText_.empty())
        result.note = noSearchNote();
      else
        search(session, kludgesShown, result);
      return true;
    case NextUnreadKey: step(session, MessageFlag::Read, false, noUnreadNote(), result); return true;
    case NextPersonalKey: step(session, MessageFlag::Personal, true, noPersonalNote(), result); return true;
    default: return false;
  }
}

}  // namespace kvl
