// Owners of libzip's handles. An archive closed by its owner is discarded:
// one that was written is closed with zip_close by its writer first.
#pragma once

#include <zip.h>

#include <memory>

namespace kvl {

struct ArchiveCloser {
  void operator()(zip_t* za) const { zip_discard(za); }
};
using ZipArchive = std::unique_ptr<zip_t, ArchiveCloser>;

struct ZipMemberCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using ZipMemberFile = std::unique_ptr<zip_file_t, ZipMemberCloser>;

}  // namespace kvl
