// The console of the line-mode programs: one writer for all output.
#pragma once

#include <string>
#include <string_view>

namespace kvl {

// Outside text (a name from a packet, an archive, a directory or a base
// file) as it may be given to the console writer: no control byte of it
// can steer the terminal. Each control byte and 0x7F is shown as its code
// page 437 glyph in a UTF-8 console, as '?' otherwise; the bytes above
// 0x7F stay as they are, except that a console not converted to UTF-8 gets
// '?' for 0x80-0x9F, which a terminal there would take for C1 controls
// (0x9B is an escape sequence). For the console writer only: in a UTF-8 console
// the result marks each such byte with a leading Esc, which the writer
// turns into the glyph.
std::string printableText(std::string_view text);

}  // namespace kvl

namespace kvl::console {

// Writes code page 437 bytes: converted to UTF-8 when the locale's
// character set is UTF-8, unchanged otherwise. In a UTF-8 console an Esc
// and the byte after it are one glyph (see printableText). Buffered; everything is
// flushed before a key is waited for, before a child program starts (so
// its output keeps its place), at exit, and at least every 50 ms.
void write(std::string_view cp437);
void flush();

// printf into the console writer.
void print(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Waits for one key without echo (one byte when input is not a
// terminal); returns the byte, or -1 at once at the end of input.
int waitKey();

// Reads one key press from a terminal at `fd`: returns its first byte and
// drops the rest of what the same press sent (the tail of a cursor or
// function key's escape sequence, or of a UTF-8 character when `utf8`),
// so that one press answers one wait. -1 at the end of input.
int readKeyPress(int fd, bool utf8);

}  // namespace kvl::console
