// The packet's NDX index files (PERSONAL.NDX, NNN.NDX) as the importer reads them.
#pragma once

#include <cstdio>
#include <string>

#include "common/qwk_format.h"
#include "platform/file_handle.h"

namespace kvl {

// One index file read record by record.
class QwkIndex {
 public:
  bool open(const std::string& path) {
    if (path.empty()) return false;
    file_.reset(std::fopen(path.c_str(), "rb"));
    return static_cast<bool>(file_);
  }
  // The next record and the number it names. False at the end of the
  // file (a record that cannot be read whole) or at a number below 1,
  // which ends an index.
  bool next(unsigned char record[QwkIndexRecordSize], long& number) {
    if (std::fread(record, 1, QwkIndexRecordSize, file_.get()) != QwkIndexRecordSize) return false;
    number = qwkIndexRecordNumber(record);
    return number >= 1;
  }

 private:
  FileHandle file_;
};

}  // namespace kvl
