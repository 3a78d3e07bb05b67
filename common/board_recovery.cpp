#include "board_recovery.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>
#include <vector>

#include "bbs_id.h"
#include "message_entry.h"
#include "message_text.h"
#include "reply_store.h"
#include "platform/file_handle.h"
#include "platform/file_io.h"
#include "platform/safe_replace.h"
#include "platform/text_reader.h"

namespace kvl {

std::string boardJournalPath(std::string_view bbsId) { return boardFilePath(bbsId, BoardFile::Journal); }

namespace {
// Every record's text block is where it points: there whole, its second
// header line naming the record's area.
bool indexFitsText(std::string_view id, std::string_view index) {
  TextReader in;
  if (!openBoardText(in, id)) return false;
  for (const MessageEntry& e : decodeIndex(index)) {
    TextBlock block;
    if (e.msgOffset < 0 || !readTextBlock(in, e.msgOffset, e.lineCount, std::string::npos, block)) return false;
    if (block.line1.empty() || !block.line2.starts_with("(" + std::to_string(e.area) + ":")) return false;
  }
  return true;
}

// The new index differs from the old only in the text offsets.
bool newIndexFits(std::string_view id, const std::string& newIndex, const std::string& oldIndex) {
  if (newIndex.size() != oldIndex.size()) return false;
  for (std::size_t at = 0; at < newIndex.size(); at += IndexRecordSize) {
    // Every byte but the offset's: those before it, then from the line count on.
    constexpr std::size_t Before = IndexMsgOffsetAt, After = IndexRecordSize - IndexLineCountAt;
    if (newIndex.compare(at, Before, oldIndex, at, Before) != 0 ||
        newIndex.compare(at + IndexLineCountAt, After, oldIndex, at + IndexLineCountAt, After) != 0)
      return false;
  }
  return indexFitsText(id, newIndex);
}

// A .INX without a .MSX is a compaction stopped between its renames (its
// .MSG already new) and is put in place; one that does not fit is a stray
// left-over, removed when the current index fits the current text file.
bool finishInterruptedCompaction(std::string_view id) {
  const std::string newIndexPath = boardFilePath(id, BoardFile::NewIndex);
  const std::string indexPath = boardFilePath(id, BoardFile::Index);
  struct stat st{};
  if (fileExists(boardFilePath(id, BoardFile::NewText)) || ::lstat(newIndexPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return true;
  // Without an index there is nothing to check it against; the missing
  // index is reported as such and the .INX is left alone.
  if (!fileExists(indexPath)) return true;
  std::string newIndex, oldIndex;
  if (!readWholeFile(newIndexPath, newIndex) || !readWholeFile(indexPath, oldIndex)) return false;
  oldIndex.resize(oldIndex.size() - oldIndex.size() % IndexRecordSize);
  if (newIndexFits(id, newIndex, oldIndex)) return renameFile(newIndexPath, indexPath);
  // Neither fits: the board is damaged and is left as it is.
  if (!indexFitsText(id, oldIndex)) return false;
  return ::unlink(newIndexPath.c_str()) == 0;
}
}  // namespace

BoardReplacement::BoardReplacement(std::string_view bbsId)
    : journal_(boardJournalPath(bbsId)),
      index_(boardFilePath(bbsId, BoardFile::Index)),
      areas_(boardFilePath(bbsId, BoardFile::Areas)),
      info_(boardFilePath(bbsId, BoardFile::Info)),
      stamp_(boardFilePath(bbsId, BoardFile::Stamp)) {}

BoardWrite BoardReplacement::commit() {
  bool done;
  if (infoStaged_ && stampStaged_)
    done = commitTogether(journal_, {&index_, &areas_}, {&info_, &stamp_});
  else if (infoStaged_)
    done = commitTogether(journal_, {&index_, &areas_}, {&info_});
  else
    done = commitTogether(journal_, {&index_, &areas_});
  return done ? BoardWrite::Done : BoardWrite::CommitFailed;
}

BoardWrite replaceIndexAndAreaFile(std::string_view bbsId, std::string_view index, std::string_view areaFile) {
  BoardReplacement board(bbsId);
  if (!board.stageIndex(index)) return BoardWrite::IndexFailed;
  if (!board.stageAreaFile(areaFile)) return BoardWrite::AreaFileFailed;
  return board.commit();
}

bool finishInterruptedChanges(std::string_view bbsId) {
  if (!isValidBbsId(bbsId)) return true;
  // A journal that had to stay keeps its files for the next try.
  if (!finishReplacement(boardJournalPath(bbsId))) return false;
  // Every file of the board an import or a write-back stages, side files
  // included, in one pass over DATA/.
  const std::string any = boardFilePath(bbsId, BoardFile::Index);
  const std::string dir = any.substr(0, any.rfind('/') + 1);
  std::vector<std::string> staged;
  for (BoardFile f : {BoardFile::Index, BoardFile::Areas, BoardFile::Info, BoardFile::Journal, BoardFile::Stamp,
                      BoardFile::Welcome, BoardFile::NewFiles, BoardFile::News, BoardFile::Goodbye})
    staged.push_back(boardFilePath(bbsId, f).substr(dir.size()));
  removeStagedLeftovers(dir, [&](std::string_view name) {
    return std::find(staged.begin(), staged.end(), name) != staged.end();
  });
  removeReplyStoreLeftovers(bbsId);
  return finishInterruptedCompaction(bbsId);
}

namespace {
// Creates `path` as a new file with the permissions of `replaces`, the file
// it is to replace. A stale file of an earlier run is removed first, so that
// a link left in its place cannot lead the write elsewhere.
FileHandle createNew(const std::string& path, const std::string& replaces) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return {};
  FdHandle fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666));
  if (!fd) return {};
  struct stat old{};
  if (::stat(replaces.c_str(), &old) == 0) ::fchmod(fd.get(), old.st_mode & 07777);
  FileHandle f = FileHandle::adopt(std::move(fd), "wb");
  if (!f) {
    ::unlink(path.c_str());
    return {};
  }
  std::setvbuf(f.get(), nullptr, _IOFBF, 1 << 16);
  return f;
}
}  // namespace

CompactionFiles::CompactionFiles(std::string bbsId)
    : bbsId_(std::move(bbsId)),
      textPath_(boardFilePath(bbsId_, BoardFile::NewText)),
      indexPath_(boardFilePath(bbsId_, BoardFile::NewIndex)) {}

CompactionFiles::~CompactionFiles() {
  closeAll();
  // The index goes first: a .INX without a .MSX beside it means a run
  // that stopped between its two renames (see finishInterruptedChanges).
  if (!kept_) {
    if (indexCreated_) ::unlink(indexPath_.c_str());
    if (textCreated_) ::unlink(textPath_.c_str());
  }
}

bool CompactionFiles::createText() {
  // A stale new index goes before the text file is made: alone it would
  // read as a run stopped between its renames.
  ::unlink(indexPath_.c_str());
  text_ = createNew(textPath_, boardFilePath(bbsId_, BoardFile::Text));
  textCreated_ = static_cast<bool>(text_);
  return textCreated_;
}

bool CompactionFiles::createIndex() {
  index_ = createNew(indexPath_, boardFilePath(bbsId_, BoardFile::Index));
  indexCreated_ = static_cast<bool>(index_);
  return indexCreated_;
}

bool CompactionFiles::closeAll(bool toDisk) {
  bool ok = true;
  for (FileHandle* f : {&index_, &text_}) {
    if (!*f) continue;
    ok = std::fflush(f->get()) == 0 && ok;
    if (ok && toDisk) ::sync_file_range(::fileno(f->get()), 0, 0, SYNC_FILE_RANGE_WRITE);
    ok = f->close() && ok;
  }
  return ok;
}

bool CompactionFiles::commit() {
  if (!renameFile(textPath_, boardFilePath(bbsId_, BoardFile::Text))) return false;
  kept_ = true;
  return renameFile(indexPath_, boardFilePath(bbsId_, BoardFile::Index));
}

}  // namespace kvl
