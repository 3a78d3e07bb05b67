// The one limited line reader: DOS text-stream reading with fixed maxima.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "file_handle.h"

namespace kvl {

// Reads a text file as a DOS text stream: CR LF and a bare LF end a line,
// the byte 0x1A is the end of the file. Offsets count the bytes as stored.
class TextReader {
 public:
  TextReader() = default;
  explicit TextReader(const std::string& path) { open(path); }
  ~TextReader() { close(); }
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // Opens for reading only; a missing file is never created.
  bool open(const std::string& path);
  void close();
  bool isOpen() const { return static_cast<bool>(file_); }

  // True while no read has met the end of the file or failed.
  bool good() const { return file_ && !eof_ && !fail_; }
  bool eof() const { return eof_; }
  // True when the file itself failed to read (not merely ended); cleared
  // by open and seek.
  bool ioError() const { return ioError_; }

  // Takes characters up to a line end, the end of the file or `max`.
  // The line end is consumed and not stored; a line of exactly `max`
  // characters takes its line end with it; a longer one leaves the rest
  // for the next read. Meeting the end of the file before a line end
  // returns what was read and leaves the stream no longer good. On a
  // stream that is no longer good the result is empty.
  std::string readLine(std::size_t max);
  // The same into `line` (its old text replaced), whose room is kept for
  // the next line: a file of many lines is read without an allocation each.
  void readLine(std::string& line, std::size_t max);

  // Consumes one whole line of any length and returns its first `keep`
  // characters; the rest of the line is dropped, never read as the next.
  // Otherwise as readLine.
  std::string readWholeLine(std::size_t keep = std::string::npos);
  void readWholeLine(std::string& line, std::size_t keep);

  // Reads a decimal number after white space (line ends included).
  // No digits fails the stream. Values beyond `long` saturate.
  bool readInt(long& value);

  // Takes characters up to `delim` (consumed, not stored), `max`
  // characters or the end of the file. With `stopAtLineEnd` a line end
  // also ends the read (and is consumed).
  std::string readUntil(char delim, std::size_t max, bool stopAtLineEnd = false);

  // Byte offset of the next character as stored in the file.
  long tell() const { return consumed() - lookRaw_; }
  // Moves to a stored byte offset and clears the stream state.
  bool seek(long offset);

 private:
  bool refill();
  // The bytes the line end at buffer index `at` takes when it is an LF or
  // a CR LF wholly in the buffer; 0 otherwise.
  std::size_t plainLineEndAt(std::size_t at) const;
  // Appends up to `max` characters of the line to `line`.
  void appendLine(std::string& line, std::size_t max);
  int rawGet();
  int get();
  int peek();
  // Raw bytes consumed from the file.
  long consumed() const { return bufStart_ + static_cast<long>(bufPos_); }

  FileHandle file_;
  bool eof_ = false;
  bool fail_ = false;
  bool endMark_ = false;  // 0x1A or the real end seen
  bool ioError_ = false;
  bool lineEnded_ = false;  // the last readLine reached its line's end
  // The reader's own buffer: bytes [bufStart_, bufStart_ + bufLen_) of
  // the file, of which bufPos_ are consumed.
  std::unique_ptr<char[]> buf_;
  long bufStart_ = 0;
  std::size_t bufPos_ = 0;
  std::size_t bufLen_ = 0;
  std::size_t refillSize_ = 0;  // small after a seek, growing while reading on
  // look_ when no character is looked ahead (the end of the file is -1).
  static constexpr int NoLookahead = -2;
  int look_ = NoLookahead;      // one decoded character of lookahead
  int lookRaw_ = 0;             // raw bytes that the lookahead took
};

// Reads the first `count` lines of a text file with a limit of `max` each.
// False when the file cannot be opened; lines past the end are empty.
bool readLeadingLines(const std::string& path, int count, std::size_t max,
                      std::string* lines);

// Atoi-style number: blanks and tabs skipped, optional sign, digits up to
// the first non-digit; no digits gives 0. Saturates at the long range.
long parseLeadingInt(std::string_view text);

}  // namespace kvl
