// Finishing a change of a board's files that a stopped program left half done.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/file_handle.h"

namespace kvl {

// The journal that lists the files of a board being replaced together.
std::string boardJournalPath(std::string_view bbsId);

// Run by every program before it reads a board it may change: completes a
// replacement the journal records, and puts in place the new index of a
// compaction stopped between its two renames (its text file is already the
// new one). False when a left-over new index stands there that does not
// fit the old one, or a journal whose change could be neither finished
// nor undone; nothing more is changed then. Temporaries of a replacement
// stopped before its commit are removed, in DATA/ and the board's own in
// REPLY/ (the caller holds the board lock).
bool finishInterruptedChanges(std::string_view bbsId);

enum class BoardWrite { Done, IndexFailed, AreaFileFailed, CommitFailed };

// Replaces DATA/<bbsId>.IND and .BBS with these bytes as one change: both
// are staged first, and the old pair stays unless both were written. After
// a stop between the renames the next start finishes them.
BoardWrite replaceIndexAndAreaFile(std::string_view bbsId, std::string_view index, std::string_view areaFile);

// The new text and index files of a compaction, DATA/<bbsId>.MSX and .INX.
// Both are removed again unless commit() put the text file in place.
class CompactionFiles {
 public:
  explicit CompactionFiles(std::string bbsId);
  ~CompactionFiles();
  CompactionFiles(const CompactionFiles&) = delete;
  CompactionFiles& operator=(const CompactionFiles&) = delete;

  // Each creates its file anew with the permissions of the file it is to
  // replace; false when that fails.
  bool createText();
  bool createIndex();
  std::FILE* text() const { return text_.get(); }
  std::FILE* index() const { return index_.get(); }
  // False when a write or a close failed. With `toDisk` the data is also
  // sent on its way to the disk now, so that the renames that follow take
  // no time of their own and the two happen as nearly together as they can.
  bool closeAll(bool toDisk = false);
  // Renames the new text file over the .MSG, then the new index over the
  // .IND, so a name never stands without a file. False when a rename
  // failed; after the first one the new index stays beside the new text.
  bool commit();

 private:
  std::string bbsId_;
  std::string textPath_;
  std::string indexPath_;
  FileHandle text_;
  FileHandle index_;
  bool textCreated_ = false, indexCreated_ = false, kept_ = false;
};

}  // namespace kvl
