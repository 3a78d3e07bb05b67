#include "text_reader.h"

#include <algorithm>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstring>
#include <utility>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace kvl {

namespace {
constexpr int kEnd = -1;
constexpr int kEofMark = 0x1A;

bool isSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

bool isSpecial(char c) { return c == '\n' || c == '\r' || c == kEofMark; }

// Where the first LF, CR or 0x1A of `n` bytes is; n when there is none.
std::size_t firstSpecial(const char* p, std::size_t n) {
  std::size_t i = 0;
#ifdef __SSE2__
  const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r'), eof = _mm_set1_epi8(kEofMark);
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const unsigned hit = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)), _mm_cmpeq_epi8(v, eof))));
    if (hit != 0) return i + static_cast<std::size_t>(__builtin_ctz(hit));
  }
#endif
  while (i < n && !isSpecial(p[i])) ++i;
  return i;
}
}  // namespace

namespace {
constexpr std::size_t kBufferSize = 1 << 16;
// After a seek only a little is read, as a block is often all that is wanted.
constexpr std::size_t kFirstRead = 1 << 12;
}  // namespace

namespace {
// A FIFO or a device could block the program or never end, so only regular
// files and directories open (a directory then fails its first read).
FileHandle openRegularFile(const std::string& path) {
  FdHandle fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return {};
  struct stat st{};
  if (::fstat(fd.get(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) return {};
  ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  return FileHandle::adopt(std::move(fd), "rb");
}
}  // namespace

bool TextReader::open(const std::string& path) {
  close();
  file_ = openRegularFile(path);
  eof_ = fail_ = endMark_ = ioError_ = false;
  bufStart_ = 0;
  bufPos_ = bufLen_ = 0;
  refillSize_ = kFirstRead;
  look_ = NoLookahead;
  lookRaw_ = 0;
  if (!file_) return false;
  // The stream reads straight into the reader's buffer.
  std::setvbuf(file_.get(), nullptr, _IONBF, 0);
  // Not zeroed: only what a read filled is ever looked at.
  if (!buf_) buf_ = std::make_unique_for_overwrite<char[]>(kBufferSize);
  return true;
}

void TextReader::close() {
  file_.reset();
}

std::size_t TextReader::plainLineEndAt(std::size_t at) const {
  if (at < bufLen_ && buf_[at] == '\n') return 1;
  if (at + 1 < bufLen_ && buf_[at] == '\r' && buf_[at + 1] == '\n') return 2;
  return 0;
}

bool TextReader::refill() {
  bufStart_ += static_cast<long>(bufLen_);
  bufPos_ = bufLen_ = 0;
  const std::size_t want = refillSize_;
  if (refillSize_ < kBufferSize) refillSize_ *= 2;
  const std::size_t n = std::fread(buf_.get(), 1, want, file_.get());
  if (n == 0) {
    if (std::ferror(file_.get())) ioError_ = true;
    return false;
  }
  bufLen_ = n;
  return true;
}

int TextReader::rawGet() {
  if (endMark_ || !file_) return kEnd;
  if (bufPos_ == bufLen_ && !refill()) {
    endMark_ = true;
    return kEnd;
  }
  const int c = static_cast<unsigned char>(buf_[bufPos_++]);
  if (c == kEofMark) {
    endMark_ = true;
    return kEnd;
  }
  return c;
}

// Decodes one character of the text stream: CR LF becomes a line end.
int TextReader::get() {
  if (look_ != NoLookahead) {
    int c = look_;
    look_ = NoLookahead;
    lookRaw_ = 0;
    return c;
  }
  int c = rawGet();
  if (c != '\r') return c;
  if (bufPos_ == bufLen_ && !refill()) return '\r';
  if (buf_[bufPos_] == '\n') {
    ++bufPos_;
    return '\n';
  }
  return '\r';
}

int TextReader::peek() {
  if (look_ == NoLookahead) {
    long before = consumed();
    look_ = get();
    lookRaw_ = static_cast<int>(consumed() - before);
  }
  return look_;
}

std::string TextReader::readLine(std::size_t max) {
  std::string line;
  appendLine(line, max);
  return line;
}

void TextReader::readLine(std::string& line, std::size_t max) {
  line.clear();
  appendLine(line, max);
}

void TextReader::appendLine(std::string& line, std::size_t max) {
  const std::size_t start = line.size();
  max = max > std::string::npos - start ? std::string::npos : start + max;
  lineEnded_ = true;
  if (!good()) {
    fail_ = true;
    return;
  }
  while (line.size() < max) {
    if (look_ == NoLookahead && !endMark_ && (bufPos_ < bufLen_ || refill())) {
      // Plain bytes go to the line straight from the buffer; line ends,
      // CR and 0x1A are left to get() to decode.
      const char* const from = buf_.get() + bufPos_;
      const std::size_t avail = std::min(bufLen_ - bufPos_, max - line.size());
      const std::size_t n = firstSpecial(from, avail);
      line.append(from, n);
      bufPos_ += n;
      if (n == avail) continue;
      // The usual line ends taken at once.
      if (const std::size_t taken = plainLineEndAt(bufPos_)) {
        bufPos_ += taken;
        return;
      }
    }
    int c = get();
    if (c == kEnd) {
      eof_ = true;
      if (line.size() == start) fail_ = true;
      return;
    }
    if (c == '\n') return;
    line += static_cast<char>(c);
  }
  int c = peek();
  if (c == '\n') {
    get();
  } else if (c == kEnd) {
    eof_ = true;
  } else {
    lineEnded_ = false;
  }
}

std::string TextReader::readWholeLine(std::size_t keep) {
  std::string line;
  readWholeLine(line, keep);
  return line;
}

void TextReader::readWholeLine(std::string& line, std::size_t keep) {
  // The usual case: the line and its end both in the buffer, taken at once.
  if (good() && look_ == NoLookahead && !endMark_ && bufPos_ < bufLen_) {
    const char* const from = buf_.get() + bufPos_;
    const std::size_t n = firstSpecial(from, bufLen_ - bufPos_);
    if (const std::size_t taken = plainLineEndAt(bufPos_ + n); taken != 0 && n <= keep) {
      line.assign(from, n);
      bufPos_ += n + taken;
      lineEnded_ = true;
      return;
    }
  }
  readLine(line, keep);
  // The rest is read into the same string past what is kept, then dropped.
  const std::size_t kept = line.size();
  constexpr std::size_t Chunk = 4096;
  while (!lineEnded_ && good()) {
    appendLine(line, Chunk);
    line.resize(kept);
  }
  lineEnded_ = true;
}

bool TextReader::readInt(long& value) {
  if (!good()) {
    fail_ = true;
    return false;
  }
  int c = peek();
  while (c != kEnd && isSpace(c)) {
    get();
    c = peek();
  }
  bool negative = false;
  if (c == '+' || c == '-') {
    negative = c == '-';
    get();
    c = peek();
  }
  if (c == kEnd || c < '0' || c > '9') {
    if (c == kEnd) eof_ = true;
    fail_ = true;
    return false;
  }
  long v = 0;
  bool saturated = false;
  while (c != kEnd && c >= '0' && c <= '9') {
    get();
    if (!saturated) {
      if (v > (LONG_MAX - (c - '0')) / 10) {
        saturated = true;
        v = LONG_MAX;
      } else {
        v = v * 10 + (c - '0');
      }
    }
    c = peek();
  }
  if (c == kEnd) eof_ = true;
  value = negative ? -v : v;
  return true;
}

std::string TextReader::readUntil(char delim, std::size_t max, bool stopAtLineEnd) {
  std::string text;
  if (!good()) {
    fail_ = true;
    return text;
  }
  const int d = static_cast<unsigned char>(delim);
  while (text.size() < max) {
    int c = get();
    if (c == kEnd) {
      eof_ = true;
      if (text.empty()) fail_ = true;
      return text;
    }
    if (c == d || (stopAtLineEnd && c == '\n')) return text;
    text += static_cast<char>(c);
  }
  return text;
}

bool TextReader::seek(long offset) {
  if (!file_ || offset < 0) return false;
  look_ = NoLookahead;
  lookRaw_ = 0;
  eof_ = fail_ = endMark_ = ioError_ = false;
  std::clearerr(file_.get());
  // Within what the buffer holds no read is needed.
  if (offset >= bufStart_ && offset <= bufStart_ + static_cast<long>(bufLen_)) {
    bufPos_ = static_cast<std::size_t>(offset - bufStart_);
    return true;
  }
  bufPos_ = bufLen_ = 0;
  bufStart_ = offset;
  refillSize_ = kFirstRead;
  if (std::fseek(file_.get(), offset, SEEK_SET) != 0) {
    bufStart_ = -1;  // where the file stands is not known: no buffer matches
    fail_ = true;
    return false;
  }
  return true;
}

bool readLeadingLines(const std::string& path, int count, std::size_t max, std::string* lines) {
  TextReader in;
  if (!in.open(path)) return false;
  for (int i = 0; i < count; ++i) lines[i] = in.readLine(max);
  return true;
}

long parseLeadingInt(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    int digit = text[i] - '0';
    if (v > (LONG_MAX - digit) / 10) {
      v = LONG_MAX;
      break;
    }
    v = v * 10 + digit;
  }
  return negative ? -v : v;
}

}  // namespace kvl
