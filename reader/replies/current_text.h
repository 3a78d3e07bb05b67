// The text of the current message as the message viewer holds it, for
// quoting a reply and for saving the message to a file.
#pragma once

#include <string>
#include <vector>

namespace kvl {

struct ReaderSession;

struct MessageText {
  std::string headerText;          // message number, date and time
  std::vector<std::string> lines;  // whole message lines, every one, tabs kept
};

// Reads the current message's block from DATA/<bbsId>.MSG by the viewer's
// rules. False (and an empty text) when there is no current message or the
// file cannot be read at the message's offset.
bool readCurrentText(const ReaderSession& session, MessageText& text);

}  // namespace kvl
