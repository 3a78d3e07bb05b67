#include "board_recovery.h"

#include <cstdio>
#include <sys/stat.h>

#include "bbs_id.h"
#include "message_entry.h"
#include "platform/file_io.h"
#include "platform/safe_replace.h"

namespace kvl {

std::string boardJournalPath(std::string_view bbsId) { return dataFilePath(bbsId, ".JRN"); }

namespace {
// The new index differs from the old only in the text offsets.
bool finishInterruptedCompaction(std::string_view id) {
  const std::string newIndexPath = dataFilePath(id, ".INX");
  struct stat st{};
  if (fileExists(dataFilePath(id, ".MSX")) || ::lstat(newIndexPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return true;
  // Without an index there is nothing to check it against; the missing
  // index is reported as such and the .INX is left alone.
  if (!fileExists(dataFilePath(id, ".IND"))) return true;
  std::string newIndex, oldIndex;
  if (!readWholeFile(newIndexPath, newIndex) || !readWholeFile(dataFilePath(id, ".IND"), oldIndex)) return false;
  oldIndex.resize(oldIndex.size() - oldIndex.size() % IndexRecordSize);
  if (newIndex.size() != oldIndex.size()) return false;
  for (std::size_t at = 0; at < newIndex.size(); at += IndexRecordSize) {
    if (newIndex.compare(at, 87, oldIndex, at, 87) != 0 || newIndex.compare(at + 91, 2, oldIndex, at + 91, 2) != 0)
      return false;
  }
  return std::rename(newIndexPath.c_str(), dataFilePath(id, ".IND").c_str()) == 0;
}
}  // namespace

BoardWrite replaceIndexAndAreaFile(std::string_view bbsId, std::string_view index, std::string_view areaFile) {
  StagedFile ind(dataFilePath(bbsId, ".IND"));
  if (!ind.write(index)) return BoardWrite::IndexFailed;
  StagedFile bbs(dataFilePath(bbsId, ".BBS"));
  if (!bbs.write(areaFile)) return BoardWrite::AreaFileFailed;
  if (!commitTogether(boardJournalPath(bbsId), {&ind, &bbs})) return BoardWrite::CommitFailed;
  return BoardWrite::Done;
}

bool finishInterruptedChanges(std::string_view bbsId) {
  if (!isValidBbsId(bbsId)) return true;
  finishReplacement(boardJournalPath(bbsId));
  for (const char* ext : {".IND", ".BBS", ".INF", ".JRN"}) removeStagedLeftovers(dataFilePath(bbsId, ext));
  return finishInterruptedCompaction(bbsId);
}

}  // namespace kvl
