// The packet update when a board is left: remove read or all messages that
// carry neither mark.
#pragma once

namespace kvl {

struct ReaderSession;
class Screen;

enum class UpdateChoice { MarkedOnly = 0, AllRead = 1, AllMessages = 2 };

// The dialog; returns when Enter has been pressed (nothing else leaves it).
UpdateChoice packetUpdateDialog(Screen& screen);

// Removes the messages the choice names, keeping the counters in step.
void applyPacketUpdate(ReaderSession& session, UpdateChoice choice);

// Both, as the reading loop runs them after Esc.
void packetUpdate(ReaderSession& session);

}  // namespace kvl
