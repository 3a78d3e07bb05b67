// Unpacking a downloaded packet into a work directory, defensively: the
// archive comes from outside and may name paths, links or sizes meant to
// escape or fill the disk.
#pragma once

#include <cstddef>
#include <string>

namespace kvl {

struct UnpackLimits {
  std::size_t memberBytes = std::size_t(48) << 20;  // one file's real size
  std::size_t totalBytes = std::size_t(64) << 20;   // all extracted files together
  std::size_t members = 4096;                       // entries looked at
};

enum class UnpackStatus {
  Ok = 0,            // the archive was read; hostile members may have been skipped
  Usage = 1,
  Damaged = 3,       // not a ZIP, or a member's data could not be read
  CannotWrite = 4,   // the directory is missing or a file could not be written
  Missing = 9,       // no such archive
};

struct UnpackResult {
  UnpackStatus status = UnpackStatus::Ok;
  int extracted = 0;
  int skipped = 0;
};

// The name a member gets on disk (upper case, as DOS shows it), or empty
// when it must not be extracted: empty, absolute, with a directory part,
// "." or "..", or with control bytes.
std::string safeMemberName(const std::string& stored);

// Extracts every regular member of `archive` into `directory`, writing
// through the directory's descriptor only, never following a link. Prints
// one line per member and a summary through the console writer.
UnpackResult unpackArchive(const std::string& archive, const std::string& directory,
                           const UnpackLimits& limits = {});

}  // namespace kvl
