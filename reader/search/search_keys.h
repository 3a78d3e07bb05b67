// The finding keys of the reading screen: `/` asks for a text and searches,
// `n` searches again, Tab goes to the next unread message and `s` to the
// next one addressed to the user.
#pragma once

#include <string>

#include "reader/search/board_search.h"
#include "toolkit/keys.h"

namespace kvl {

struct ReaderSession;

inline constexpr KeyCode SearchKey = '/', SearchAgainKey = 'n', NextUnreadKey = Key::Tab,
                         NextPersonalKey = 's';
// The field on the last row: the prompt, then up to 40 characters.
inline constexpr int SearchFieldLength = 40;

// What a finding key asks of the reading screen.
struct FindResult {
  int index = -1;     // the message to make current, or -1 to stay
  int line = -1;      // its body line to show and mark, -1 for none
  bool refused = false;  // the tone of a refused key
  std::string note;   // a line for the last row until the next key (code page 437)
};

class FindKeys {
 public:
  // False for a key that is not one of the four. `kludgesShown` tells
  // whether hidden kludge lines are shown (and so searched).
  bool handleKey(ReaderSession& session, KeyCode key, bool kludgesShown, FindResult& result);

 private:
  // The field over the last row; false on Esc (or an empty text).
  bool askText(ReaderSession& session, std::string& text);
  void search(ReaderSession& session, bool kludgesShown, FindResult& result);
  void step(ReaderSession& session, std::uint8_t flag, bool wantSet, const std::string& none,
            FindResult& result) const;

  std::string lastText_;  // empty until the first search
  BoardText text_;        // the board's text, kept from the first search
};

}  // namespace kvl
