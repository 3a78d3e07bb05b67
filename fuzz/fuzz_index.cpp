// The .IND index: decodeIndexRecord on every 93 bytes, IndexReader reading
// and positioning, and the reader's loadIndex of the same file.
#include <cstring>

#include "common/bbs_id.h"
#include "common/message_entry.h"
#include "fuzz/fuzz_support.h"
#include "reader/loaded_bbs.h"
#include "reader/message_list.h"
#include "reader/session.h"
#include "toolkit/memory_terminal.h"
#include "toolkit/screen.h"

using namespace kvl;

namespace {
// Texts are compared as fieldText gives them, so bytes it leaves out make no difference.
bool sameEntry(const MessageEntry& a, const MessageEntry& b) {
  return a.flags == b.flags && a.flags2 == b.flags2 && fieldText(a.from) == fieldText(b.from) &&
         fieldText(a.to) == fieldText(b.to) && fieldText(a.subject) == fieldText(b.subject) &&
         fieldText(a.date) == fieldText(b.date) && a.area == b.area && a.msgOffset == b.msgOffset &&
         a.lineCount == b.lineCount;
}

// The last place of each text holds the terminator, so a name or subject has at most 25 characters
// and a date 8.
void checkTerminated(const MessageEntry& e) {
  KVL_FUZZ_CHECK(e.from[25] == '\0' && e.to[25] == '\0' && e.subject[25] == '\0' && e.date[8] == '\0');
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The division drops a cut-off last record: 200 bytes hold two records of 93, and the 14 left
  // over must not come out as a third.
  const long whole = static_cast<long>(size / IndexRecordSize);

  // Decoding and encoding again keeps every field.
  for (long i = 0; i < whole; ++i) {
    MessageEntry e = decodeIndexRecord(data + i * IndexRecordSize);
    checkTerminated(e);
    unsigned char again[IndexRecordSize];
    encodeIndexRecord(e, again);
    KVL_FUZZ_CHECK(sameEntry(decodeIndexRecord(again), e));
  }

  fuzz::Installation installation(fuzz::scratchDir() + "install");
  const std::string path = fuzz::writeScratch("install/DATA/FUZZ.IND", bytes);
  {
    IndexReader in;
    KVL_FUZZ_CHECK(in.open(path));
    KVL_FUZZ_CHECK(in.recordCount() == whole);
    MessageEntry e;
    long n = 0;
    while (in.next(e)) {
      checkTerminated(e);
      KVL_FUZZ_CHECK(sameEntry(e, decodeIndexRecord(data + n * IndexRecordSize)));
      ++n;
    }
    // Reading in order must neither stop early nor give the partial record at the end.
    KVL_FUZZ_CHECK(n == whole);
    // Positioned reads, including past the end, where no record comes.
    const long probes[] = {0, whole / 2, whole - 1, whole, whole + 1, 1305, 40000};
    for (long p : probes) {
      // An empty file makes whole - 1 negative, which is skipped; a seek that is refused is
      // accepted too. With three records, probes 0, 1 and 2 give a record, 3 and beyond none.
      if (p < 0 || !in.seekRecord(p)) continue;
      bool got = in.next(e);
      KVL_FUZZ_CHECK(got == (p < whole));
      if (got) KVL_FUZZ_CHECK(sameEntry(e, decodeIndexRecord(data + p * IndexRecordSize)));
    }
  }

  MemoryTerminal terminal;
  Screen screen(terminal);
  ReaderSession session(screen);
  session.currentBbsId = "FUZZ";
  MessageList list(screen, session);
  KVL_FUZZ_CHECK(loadIndex("FUZZ", list) == LoadIndexResult::Loaded);
  // An index longer than the table still loads, cut at MaxMessages; the count arrives in the
  // session the list was built on.
  KVL_FUZZ_CHECK(session.messageCount == (whole < MaxMessages ? whole : MaxMessages));
  return 0;
}
