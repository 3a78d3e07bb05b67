// The .KND reply index: both readers' rules (readReplyRecords, the packer's
// view) and the reader's loadReplyTable; what the reader loads is written
// back and must load again as the same table.
#include "common/reply_store.h"
#include "fuzz/fuzz_support.h"

using namespace kvl;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view file(reinterpret_cast<const char*>(data), size);
  const std::string path = fuzz::writeScratch("REPLY.KND", file);

  std::vector<ReplyRecord> records = readReplyRecords(path);
  for (const ReplyRecord& r : records) {
    KVL_FUZZ_CHECK(r.to.size() <= 25 && r.subject.size() <= 25 && r.reference.size() <= 8);
    KVL_FUZZ_CHECK(r.to.find(FieldSeparator) == std::string::npos);
    KVL_FUZZ_CHECK(r.subject.find(FieldSeparator) == std::string::npos);
  }
  KVL_FUZZ_CHECK(records.size() <= size);

  ReplyTable table;
  bool found = false;
  int used = loadReplyTable(path, table, &found);
  KVL_FUZZ_CHECK(found);
  KVL_FUZZ_CHECK(used >= 0 && used <= MaxReplies && used == usedSlots(table));
  for (const ReplyEntry& e : table) KVL_FUZZ_CHECK(e.flags == 0 || e.flags == 1 || e.flags == 3);

  if (used > 0) {
    // Written back, the table loads again as the same slots and writes the
    // same bytes: one line per record, whatever the fields held.
    const std::string first = formatReplyIndex(table);
    std::size_t lines = 0;
    for (char ch : first) lines += ch == '\n';
    KVL_FUZZ_CHECK(lines == static_cast<std::size_t>(used) + 1);
    ReplyTable reloaded;
    KVL_FUZZ_CHECK(loadReplyTable(fuzz::writeScratch("REPLY2.KND", first), reloaded) == used);
    for (int i = 0; i < MaxReplies; ++i) KVL_FUZZ_CHECK(table[i].flags == reloaded[i].flags);
    KVL_FUZZ_CHECK(formatReplyIndex(reloaded) == first);
  }
  return 0;
}
