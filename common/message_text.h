// Text blocks of the .MSG message text file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/file_handle.h"

namespace kvl {

class TextReader;

// Appends lines to a message text file, each ended by CR LF. A CR, LF or
// 0x1A inside a line is stored as a blank, so that the file reads back as
// the same lines and every offset stays right.
class MessageTextAppender {
 public:
  MessageTextAppender() = default;
  ~MessageTextAppender() { close(); }
  MessageTextAppender(const MessageTextAppender&) = delete;
  MessageTextAppender& operator=(const MessageTextAppender&) = delete;

  bool open(const std::string& path);  // created when missing
  // Offset at which the next line begins.
  long offset() const { return offset_; }
  void writeLine(std::string_view bytes);
  // Part of a line; endLine() finishes it.
  void writeText(std::string_view bytes);
  void endLine() { writeText("\r\n"); }
  // True when every write so far succeeded.
  bool ok() const { return ok_; }
  // Cuts the file back to `offset` (at most its length), dropping what was
  // appended after it; false when that fails.
  bool truncate(long offset);
  // Closes; false if any write or the close failed.
  bool close();

 private:
  std::vector<char> buffer_;  // glibc ignores the size of a buffer it allocates itself
  FileHandle file_;           // after buffer_: closed before the buffer goes
  long offset_ = 0;
  bool ok_ = true;
};

// The bytes a stored line cannot hold as they are: a CR or LF would end it
// and 0x1A end the file where it stands. Each is stored as a blank.
constexpr bool storedAsBlank(char c) { return c == '\r' || c == '\n' || c == '\x1a'; }

// True when one of the eight bytes of `word` is `byte`: the scans of text
// look at eight bytes at a time.
constexpr bool wordHolds(std::uint64_t word, unsigned char byte) {
  constexpr std::uint64_t EachByte = 0x0101010101010101ULL, HighBits = 0x8080808080808080ULL;
  const std::uint64_t x = word ^ (EachByte * byte);
  return ((x - EachByte) & ~x & HighBits) != 0;
}

#ifdef __SSE2__
// storedAsBlank for sixteen bytes at once: all ones where it holds.
inline __m128i storedAsBlankBytes(__m128i v) {
  return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))),
                      _mm_cmpeq_epi8(v, _mm_set1_epi8('\x1a')));
}
#endif

// Every storedAsBlank byte of `n` bytes at `p` made a blank. They are rare,
// so only blocks that hold one are looked at byte by byte.
inline void blankOut(char* p, std::size_t n) {
  auto blankBytes = [](char* q, std::size_t m) {
    for (std::size_t i = 0; i < m; ++i)
      if (storedAsBlank(q[i])) q[i] = ' ';
  };
  std::size_t i = 0;
#ifdef __SSE2__
  // Sixteen at a time where the processor compares them at once.
  auto blankSixteen = [&](char* q) {
    if (_mm_movemask_epi8(storedAsBlankBytes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q)))) != 0)
      blankBytes(q, 16);
  };
  if (n >= 16) {
    for (; i + 16 <= n; i += 16) blankSixteen(p + i);
    // The last sixteen again, overlapping: a blank stays a blank.
    if (i < n) blankSixteen(p + n - 16);
    return;
  }
#endif
  for (; i + 8 <= n; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, p + i, 8);
    if (wordHolds(word, '\r') || wordHolds(word, '\n') || wordHolds(word, 0x1a)) blankBytes(p + i, 8);
  }
  blankBytes(p + i, n - i);
}

// The bytes a body line is stored as.
std::string storedLine(std::string_view bytes);

// Opens DATA/<bbsId>.MSG for reading; false when it cannot be opened.
bool openBoardText(TextReader& in, std::string_view bbsId);

struct TextBlock {
  std::string line1;  // message number, date, time
  std::string line2;  // "(area:name) subject"
  std::vector<std::string> body;
};

// Seeks to `offset` and reads line 1, line 2 and `lineCount` body lines,
// each with a limit of `maxLine` characters. False when the seek fails or
// the file ends before the block does (what was read is kept).
bool readTextBlock(TextReader& in, long offset, int lineCount, std::size_t maxLine, TextBlock& block);

// The reader's rule, shared by its viewer and by quoting and saving: the
// block at `offset` of DATA/<bbsId>.MSG, line 1 read up to 79 characters,
// line 2 up to 255. At most `maxLines` body lines are read, each whole (a
// bare CR kept as a blank); only a line beyond ReaderBodyLineLimit goes on
// as the next line, which bounds the memory a damaged file can take.
inline constexpr std::size_t ReaderLineWidth = 79;
inline constexpr std::size_t ReaderBodyLineLimit = 65535;

struct ReaderBlock {
  std::string line1;               // as read, at most 79 characters
  std::string line2;               // as read, at most 255 characters
  std::vector<std::string> body;   // min(lineCount, maxLines) whole lines, 0 for a negative count
  int readErrorLine = -1;          // first body line whose read failed, or -1
  int readLines = 0;               // body lines read from the file; every later one is empty
};

enum class ReaderBlockRead {
  Loaded,      // also with readErrorLine set; lines after it are empty
  CannotOpen,  // the file cannot be opened
  OutsideFile  // the offset lies before the start or past the end
};

ReaderBlockRead readBlockForReader(std::string_view bbsId, long offset, int lineCount, int maxLines,
                                   ReaderBlock& block);

// Where each text block ends: for a block at `offset`, the next larger
// offset of `offsets` or else `fileSize` (a block runs until the next one
// begins; text no record names lies inside some block's range).
class BlockRanges {
 public:
  BlockRanges(std::vector<long> offsets, long fileSize);
  long endOf(long offset) const;

 private:
  std::vector<long> sorted_;
  long fileSize_;
};

}  // namespace kvl
