#include "message_text.h"

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "bbs_id.h"
#include "platform/file_io.h"
#include "platform/text_reader.h"

namespace kvl {

std::string storedLine(std::string_view bytes) {
  std::string out(bytes);
  blankOut(out.data(), out.size());
  return out;
}

bool MessageTextAppender::open(const std::string& path) {
  close();
  file_.reset(std::fopen(path.c_str(), "ab"));
  ok_ = static_cast<bool>(file_);
  offset_ = 0;
  if (!file_) return false;
  struct stat st{};
  if (::fstat(::fileno(file_.get()), &st) == 0) offset_ = static_cast<long>(st.st_size);
  buffer_.resize(1 << 16);
  std::setvbuf(file_.get(), buffer_.data(), _IOFBF, buffer_.size());
  return true;
}

void MessageTextAppender::writeText(std::string_view bytes) {
  if (!file_) {
    ok_ = false;
    return;
  }
  // A piece as large as the buffer goes to the file as it is, rather than
  // partly copied through the buffer first.
  if (bytes.size() >= buffer_.size()) {
    if (std::fflush(file_.get()) != 0 || !writeAll(::fileno(file_.get()), bytes)) ok_ = false;
  } else if (std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) != bytes.size()) {
    ok_ = false;
  }
  offset_ += static_cast<long>(bytes.size());
}

void MessageTextAppender::writeLine(std::string_view bytes) {
  writeText(storedLine(bytes));
  endLine();
}

bool MessageTextAppender::truncate(long offset) {
  if (!file_ || offset < 0 || offset > offset_) return false;
  if (std::fflush(file_.get()) != 0 || ::ftruncate(::fileno(file_.get()), static_cast<off_t>(offset)) != 0) return false;
  offset_ = offset;
  return true;
}

bool MessageTextAppender::close() {
  if (!file_) return ok_;
  if (!file_.close()) ok_ = false;
  return ok_;
}

bool openBoardText(TextReader& in, std::string_view bbsId) { return in.open(boardFilePath(bbsId, BoardFile::Text)); }

bool readTextBlock(TextReader& in, long offset, int lineCount, std::size_t maxLine, TextBlock& block) {
  block = TextBlock{};
  if (!in.seek(offset)) return false;
  block.line1 = in.readLine(maxLine);
  block.line2 = in.readLine(maxLine);
  // Room for the lines up front; a damaged count cannot make it large.
  block.body.reserve(static_cast<std::size_t>(std::clamp(lineCount, 0, 4096)));
  for (int i = 0; i < lineCount && in.good(); ++i) {
    std::string line = in.readLine(maxLine);
    // Nothing before the end of the file: the line is missing, not empty.
    if (line.empty() && in.eof()) break;
    block.body.push_back(std::move(line));
  }
  return !in.eof() || static_cast<int>(block.body.size()) == lineCount;
}

namespace {
constexpr std::size_t ReaderReadLimit = 255;

// A body line as the reader keeps it; a bare CR would move the cursor when
// the line is written.
std::string readerLine(std::string line) {
  for (char& c : line)
    if (c == '\r') c = ' ';
  return line;
}
}  // namespace

ReaderBlockRead readBlockForReader(std::string_view bbsId, long offset, int lineCount, int maxLines,
                                   ReaderBlock& block) {
  block = ReaderBlock{};
  const std::string path = boardFilePath(bbsId, BoardFile::Text);
  TextReader in;
  if (!in.open(path)) return ReaderBlockRead::CannotOpen;
  // The position must lie within the file; seeking past its end would
  // succeed and read nothing.
  if (offset < 0 || offset > fileSize(path) || !in.seek(offset)) return ReaderBlockRead::OutsideFile;
  block.line1 = in.readLine(ReaderLineWidth);
  block.line2 = in.readLine(ReaderReadLimit);
  const int total = std::clamp(lineCount, 0, std::max(maxLines, 0));
  block.body.reserve(static_cast<std::size_t>(total));
  for (int i = 0; i < total; ++i) {
    if (!in.good()) {
      // Past the end of the file, or after a failed read, every line left
      // reads empty: made at once, not read one by one.
      if (in.ioError() && block.readErrorLine < 0) block.readErrorLine = i;
      block.body.resize(static_cast<std::size_t>(total));
      break;
    }
    block.body.push_back(readerLine(in.readLine(ReaderBodyLineLimit)));
    block.readLines = i + 1;
    if (in.ioError() && block.readErrorLine < 0) block.readErrorLine = i;
  }
  return ReaderBlockRead::Loaded;
}

BlockRanges::BlockRanges(std::vector<long> offsets, long fileSize)
    : sorted_(std::move(offsets)), fileSize_(fileSize) {
  std::sort(sorted_.begin(), sorted_.end());
  sorted_.erase(std::unique(sorted_.begin(), sorted_.end()), sorted_.end());
}

long BlockRanges::endOf(long offset) const {
  auto next = std::upper_bound(sorted_.begin(), sorted_.end(), offset);
  return next == sorted_.end() ? fileSize_ : std::min(*next, fileSize_);
}

}  // namespace kvl
