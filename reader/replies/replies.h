// The reply store's life in the reader and the reply composer.
#pragma once

#include <string>

namespace kvl {

struct ReaderSession;
struct ReplyEntry;

// The lowest free slot (below MaxReplies), or -1 when all are used.
int findFreeSlot(const ReaderSession& session);

// The red box for a full reply table: shown with its tone until a key is
// pressed; the key is taken, so it does not run as a command afterwards.
void showFullTableWarning(ReaderSession& session);

// The box for an index left from an earlier run. Returns the answer.
enum class FoundPacketAnswer { NotYetSent = 0, AlreadySent = 1 };
FoundPacketAnswer showFoundPacketBox(ReaderSession& session);

// Writes the open board's reply index now, when it has replies; false
// when that failed (the table is kept, for another try).
bool saveReplyIndex(ReaderSession& session);
// Tells that the index could not be written and the reply stays in memory.
void noteReplyIndexKept(ReaderSession& session);

enum class ComposeResult { Abandoned, Accepted };

// The full-screen composer for `slot`; F10 accepts, Esc abandons.
ComposeResult composeReply(ReaderSession& session, int slot, bool startPrivate);

// F4 in the composer: the number of an area present on the board, or -1.
int pickArea(ReaderSession& session);

// Shift-F5: the slot of a stored reply, or -1.
int pickReply(ReaderSession& session);

// The user's editor on `path`; false when the command could not be run.
bool runEditor(ReaderSession& session, const std::string& path);

// The reply text file of a slot of the open board; empty when the board's
// identifier does not pass the check, so no path is ever built from it.
std::string replyTextFile(const ReaderSession& session, int slot);

}  // namespace kvl
