// ZIP archives in memory and on disk, on top of libzip.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kvl {

struct ZipMember {
  std::string name;      // stored as given: raw bytes, no UTF-8 flag
  std::string bytes;     // file contents, or the link target of a symlink
  bool symlink = false;  // unix external attributes of a symbolic link
  long long mtime = 0;   // modification time, seconds since 1970; 0: the time of writing
};

// Largest total of member bytes readZip takes in by default.
inline constexpr std::size_t ReadZipDefaultLimit = std::size_t(256) << 20;

// Builds a deflated archive of `members` in order. A name ending in '/'
// becomes a directory entry. No members give the 22-byte empty archive.
// False on a duplicate or empty name or a libzip failure.
bool buildZip(const std::vector<ZipMember>& members, std::string& archive);

// buildZip, then replaces `path` whole (temporary file and rename).
bool writeZip(const std::string& path, const std::vector<ZipMember>& members);

// Every member in central-directory order, names as raw bytes. False when
// the file is missing, not a ZIP, a member cannot be read or the member
// bytes together pass `limit`; `out` may then hold the first members.
bool readZip(const std::string& path, std::vector<ZipMember>& out,
             std::size_t limit = ReadZipDefaultLimit);

}  // namespace kvl
