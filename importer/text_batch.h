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
#include "platform/utf8_text.h"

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
  // The same for a UTF-8 body: its lines are found in the bytes as they
  // came, then turned into code page 437, whose 0xE3 is a character.
  int utf8Text(std::string_view raw, int lines = 0) {
    if (scratch_.size() < storedTextRoom(raw)) scratch_.resize(storedTextRoom(raw));
    const std::size_t length = static_cast<std::size_t>(storeText(scratch_.data(), raw, lines) - scratch_.data());
    char* const start = room(length);
    used_ += static_cast<std::size_t>(utf8TextToCp437(std::string_view(scratch_.data(), length), start) - start);
    if (used_ >= FlushSize) flush();
    return lines;
  }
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
  std::string scratch_;  // a UTF-8 text as stored, before it is converted
};

}  // namespace kvl
