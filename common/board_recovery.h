// Finishing a change of a board's files that a stopped program left half done.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "platform/file_handle.h"
#include "platform/safe_replace.h"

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

// A board's DATA/<bbsId>.IND and .BBS, and its .INF when one is staged,
// written beside the old ones and then replaced as one change: the old pair
// stays unless both were written and renamed. After a stop between the
// renames the next start finishes them. The info file has its own rule: it
// is renamed after the pair, on its own, so when it alone cannot be written
// or replaced the new index and area file stay, with the old info file.
// The packet stamp (.PKT) goes after the info file and only with it: a
// stamp left from the import before names another time, and the time alone
// then decides.
class BoardReplacement {
 public:
  explicit BoardReplacement(std::string_view bbsId);

  // Each writes its file beside the old one; false when it could not be
  // written whole.
  bool stageInfo(std::string_view bytes) { return infoStaged_ = info_.write(bytes); }
  bool stageAreaFile(std::string_view bytes) { return areas_.write(bytes); }
  bool stageIndex(std::string_view bytes) { return index_.write(bytes); }
  // The index made in pieces (StagedFile::write).
  bool stageIndex(const std::function<bool(const StagedFile::PieceWriter&)>& produce) { return index_.write(produce); }
  bool stageStamp(std::string_view bytes) { return stampStaged_ = stamp_.write(bytes); }

  // Done when the index and the area file were replaced, whatever became
  // of the info file; CommitFailed otherwise. Both must be staged.
  BoardWrite commit();

  bool indexReplaced() const { return index_.committed(); }
  bool areaFileReplaced() const { return areas_.committed(); }
  bool infoStaged() const { return infoStaged_; }
  bool infoReplaced() const { return info_.committed(); }
  const std::string& indexPath() const { return index_.target(); }
  const std::string& areaFilePath() const { return areas_.target(); }
  const std::string& infoPath() const { return info_.target(); }

 private:
  std::string journal_;
  StagedFile index_, areas_, info_, stamp_;
  bool infoStaged_ = false, stampStaged_ = false;
};

// The reader's write-back: DATA/<bbsId>.IND and .BBS replaced with these
// bytes as one change (BoardReplacement without an info file).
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
