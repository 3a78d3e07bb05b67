// What the reader holds while one board is open.
#pragma once

#include <string>
#include <vector>

#include "common/area_file.h"
#include "common/config.h"
#include "common/message_entry.h"
#include "common/reply_store.h"
#include "reader/message_finder.h"
#include "reader/message_table.h"
#include "reader/row_note.h"

namespace kvl {

class Screen;
class MessageList;
class MessageViewer;

struct ReaderSession {
  explicit ReaderSession(Screen& s) : screen(s), areas(makeAreaTable()) {}

  Screen& screen;
  Config config;               // version, editorCommand, saveDir
  std::string currentBbsId;    // passed the identifier check
  AreaTable areas;             // by area number; state 1 = present
  MessageTable messages;       // as many as the index holds, at most MaxMessages
  int messageCount = 0;
  int current = 0;             // index of the current message
  MessageFinder finder;        // built with each load, kept with the flags

  // The reply store of the open board (owned by the reply commands).
  ReplyTable replyTable{};
  int replyCount = 0;

  // The reading screen's controls; they live for the whole run.
  MessageList* list = nullptr;      // view of messages/messageCount/current
  MessageViewer* viewer = nullptr;  // text of the current message (lines, lineTotal, headerText)

  // A command's line for the user, shown over row 25 until the next key.
  RowNote note{screen};

  MessageEntry* currentMessage() { return messageCount > 0 ? &messages[static_cast<std::size_t>(current)] : nullptr; }
  // After `entry`'s flags changed (an entry of `messages`).
  void flagsChanged(const MessageEntry& entry) {
    finder.update(static_cast<int>(&entry - messages.data()), entry);
  }
};

}  // namespace kvl
