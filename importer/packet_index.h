// The packet's NDX index files (PERSONAL.NDX, NNN.NDX) as the importer reads them.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>

#include "common/qwk_format.h"
#include "platform/file_handle.h"

namespace kvl {

// One index file read record by record, in large reads: an index of a
// large packet has a hundred thousand records.
class QwkIndex {
 public:
  bool open(const std::string& path) {
    at_ = end_ = 0;
    if (path.empty()) return false;
    file_.reset(std::fopen(path.c_str(), "rb"));
    return static_cast<bool>(file_);
  }
  // The next record and the number it names. False at the end of the
  // file (a record that cannot be read whole) or at a number below 1,
  // which ends an index.
  bool next(unsigned char record[QwkIndexRecordSize], long& number) {
    if (end_ - at_ < QwkIndexRecordSize && !refill()) return false;
    std::memcpy(record, buffer_ + at_, QwkIndexRecordSize);
    at_ += QwkIndexRecordSize;
    number = qwkIndexRecordNumber(record);
    return number >= 1;
  }

 private:
  // Moves the part of a record left to the front and reads on; false when
  // no whole record is there.
  bool refill() {
    std::memmove(buffer_, buffer_ + at_, end_ - at_);
    end_ -= at_;
    at_ = 0;
    if (file_) end_ += std::fread(buffer_ + end_, 1, sizeof buffer_ - end_, file_.get());
    return end_ >= QwkIndexRecordSize;
  }

  FileHandle file_;
  unsigned char buffer_[QwkIndexRecordSize * 4096];
  std::size_t at_ = 0, end_ = 0;
};

}  // namespace kvl
