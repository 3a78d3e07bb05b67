// The packet's NDX index files (PERSONAL.NDX, NNN.NDX) as the importer reads them.
#pragma once

#include <cstdio>
#include <string>

#include "common/qwk_format.h"

namespace kvl {

// One index file read record by record.
class QwkIndex {
 public:
  QwkIndex() = default;
  QwkIndex(const QwkIndex&) = delete;
  QwkIndex& operator=(const QwkIndex&) = delete;
  ~QwkIndex() {
    if (file_) std::fclose(file_);
  }
  bool open(const std::string& path) {
    if (path.empty()) return false;
    file_ = std::fopen(path.c_str(), "rb");
    return file_ != nullptr;
  }
  // False at the end of the file (a record that cannot be read whole).
  bool next(unsigned char record[QwkIndexRecordSize]) {
    return std::fread(record, 1, QwkIndexRecordSize, file_) == QwkIndexRecordSize;
  }

 private:
  std::FILE* file_ = nullptr;
};

}  // namespace kvl
