// Text blocks collected for the message text file and handed to it in
// large pieces.
#pragma once

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "common/message_text.h"
#include "importer/stored_text.h"

namespace kvl {

// The buffer is written straight into, with no filling first.
class TextBatch {
 public:
  explicit TextBatch(MessageTextAppender& file)
      : file_(file), buffer_(new char[FlushSize * 2]), capacity_(FlushSize * 2) {}
  ~TextBatch() { flush(); }
  TextBatch(const TextBatch&) = delete;
  TextBatch& operator=(const TextBatch&) = delete;
  long offset() const { return file_.offset() + static_cast<long>(used_); }
  // Appends the pieces as one line, stored as the text file's lines are.
  void line(std::initializer_list<std::string_view> pieces) {
    std::size_t length = 2;
    for (std::string_view piece : pieces) length += piece.size();
    char* const start = room(length);
    char* w = start;
    for (std::string_view piece : pieces) {
      if (!piece.empty()) std::memcpy(w, piece.data(), piece.size());
      w += piece.size();
    }
    blankOut(start, static_cast<std::size_t>(w - start));
    *w++ = '\r';
    *w++ = '\n';
    used_ += length;
  }
  // Appends a message's text blocks as stored; returns the line count,
  // counted on from `lines` (the lines already written for it).
  int text(std::string_view raw, int lines = 0) {
    char* const start = room(storedTextRoom(raw));
    used_ += static_cast<std::size_t>(storeText(start, raw, lines) - start);
    if (used_ >= FlushSize) flush();
    return lines;
  }
  // The same for a UTF-8 body, turned into code page 437 as it is stored.
  int utf8Text(std::string_view raw, int lines = 0) {
    char* const start = room(storedTextRoom(raw));
    used_ += static_cast<std::size_t>(storeUtf8Text(start, raw, lines) - start);
    if (used_ >= FlushSize) flush();
    return lines;
  }
  // Drops what is collected and not yet written.
  void discard() { used_ = 0; }
  void flush() {
    if (used_ > 0) file_.writeText(std::string_view(buffer_.get(), used_));
    used_ = 0;
  }

 private:
  static constexpr std::size_t FlushSize = std::size_t(1) << 18;
  // Room for `length` more bytes: what is collected goes first when they
  // do not fit, and a text larger than the buffer gets one of its own.
  char* room(std::size_t length) {
    if (capacity_ - used_ < length) {
      flush();
      if (capacity_ < length) {
        buffer_.reset(new char[length]);
        capacity_ = length;
      }
    }
    return buffer_.get() + used_;
  }

  MessageTextAppender& file_;
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_;
  std::size_t used_ = 0;
};

}  // namespace kvl
