#include "text_reader.h"

#include <algorithm>
#include <climits>

namespace kvl {

namespace {
constexpr int kEnd = -1;
constexpr int kEofMark = 0x1A;

bool isSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
}  // namespace

bool TextReader::open(const std::string& path) {
  close();
  file_ = std::fopen(path.c_str(), "rb");
  eof_ = fail_ = endMark_ = ioError_ = false;
  pos_ = 0;
  look_ = -2;
  lookRaw_ = 0;
  if (!file_) return false;
  std::setvbuf(file_, nullptr, _IOFBF, 1 << 16);
  return true;
}

void TextReader::close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

int TextReader::rawGet() {
  if (endMark_ || !file_) return kEnd;
  // Each reader is used by one thread only, so the stream lock is not needed.
  int c = getc_unlocked(file_);
  if (c == EOF) {
    endMark_ = true;
    if (std::ferror(file_)) ioError_ = true;
    return kEnd;
  }
  ++pos_;
  if (c == kEofMark) {
    endMark_ = true;
    return kEnd;
  }
  return c;
}

// Decodes one character of the text stream: CR LF becomes a line end.
int TextReader::get() {
  if (look_ != -2) {
    int c = look_;
    look_ = -2;
    lookRaw_ = 0;
    return c;
  }
  int c = rawGet();
  if (c != '\r') return c;
  int next = getc_unlocked(file_);
  if (next == '\n') {
    ++pos_;
    return '\n';
  }
  if (next != EOF) std::ungetc(next, file_);
  return '\r';
}

int TextReader::peek() {
  if (look_ == -2) {
    long before = pos_;
    look_ = get();
    lookRaw_ = static_cast<int>(pos_ - before);
  }
  return look_;
}

std::string TextReader::readLine(std::size_t max) {
  std::string line;
  if (!good()) {
    fail_ = true;
    return line;
  }
  // Characters gather in a small buffer and go to the line in chunks.
  char chunk[256];
  std::size_t held = 0;
  std::size_t taken = 0;
  while (taken < max) {
    if (look_ == -2 && !endMark_) {
      // Plain bytes straight from the stream, with the stream in a local so
      // that it is not reloaded for every byte. Line ends, CR, 0x1A and the
      // end of the file are put back for get() to decode.
      std::FILE* const f = file_;
      const std::size_t room = std::min(sizeof chunk - held, max - taken);
      std::size_t n = 0;
      for (int c; n < room && (c = getc_unlocked(f)) != EOF; chunk[held + n++] = static_cast<char>(c)) {
        if (c == '\n' || c == '\r' || c == kEofMark) {
          std::ungetc(c, f);
          break;
        }
      }
      held += n;
      taken += n;
      pos_ += static_cast<long>(n);
      if (held == sizeof chunk) {
        line.append(chunk, held);
        held = 0;
      }
      if (n == room) continue;
    }
    int c = get();
    if (c == kEnd) {
      line.append(chunk, held);
      eof_ = true;
      if (line.empty()) fail_ = true;
      return line;
    }
    if (c == '\n') {
      line.append(chunk, held);
      return line;
    }
    chunk[held++] = static_cast<char>(c);
    ++taken;
    if (held == sizeof chunk) {
      line.append(chunk, held);
      held = 0;
    }
  }
  line.append(chunk, held);
  int c = peek();
  if (c == '\n') {
    get();
  } else if (c == kEnd) {
    eof_ = true;
  }
  return line;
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
  look_ = -2;
  lookRaw_ = 0;
  eof_ = fail_ = endMark_ = ioError_ = false;
  std::clearerr(file_);
  if (std::fseek(file_, offset, SEEK_SET) != 0) {
    fail_ = true;
    return false;
  }
  pos_ = offset;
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
