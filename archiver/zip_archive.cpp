/*
 * Builds ZIP archives in memory through libzip and reads them back into lists of members. buildZip
 * checks the names, lets addMember queue the members, and has zip_close do the compressing into a
 * memory source, whose bytes it then copies out; writeZip hands those to replaceFile. readZip goes
 * the other way, from a file on disk, with a cap on the total size. Member data must stay
 * unchanged until zip_close returns, since libzip holds only pointers to it.
 */
#include "archiver/zip_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <memory>
#include <set>

#include "archiver/zip_handle.h"
#include "platform/safe_replace.h"

namespace kvl {

namespace {

// Unix mode bits live in the high half of the external attributes.
constexpr zip_uint32_t unixAttributes(mode_t mode) { return zip_uint32_t(mode) << 16; }

// End of central directory record of an archive without members.
const std::string EmptyArchive("PK\x05\x06\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 22);

bool addMember(zip_t* za, const ZipMember& m) {
  if (!m.name.empty() && m.name.back() == '/' && !m.symlink) {
    return zip_dir_add(za, m.name.c_str(), ZIP_FL_ENC_CP437) >= 0;
  }
  // libzip copies nothing: the source points into `m`, which outlives the close.
  zip_source_t* src = zip_source_buffer(za, m.bytes.data(), m.bytes.size(), 0);
  if (!src) return false;
  zip_int64_t idx = zip_file_add(za, m.name.c_str(), src, ZIP_FL_ENC_CP437);
  if (idx < 0) {
    // A source belongs to the archive once zip_file_add succeeds, so only this failure path frees
    // it; after later failures zip_discard does.
    zip_source_free(src);
    return false;
  }
  auto index = static_cast<zip_uint64_t>(idx);
  if (zip_set_file_compression(za, index, ZIP_CM_DEFLATE, 0) != 0) return false;
  if (m.mtime > 0 && zip_file_set_mtime(za, index, static_cast<time_t>(m.mtime), 0) != 0) return false;
  mode_t mode = m.symlink ? (S_IFLNK | 0777) : (S_IFREG | 0644);
  return zip_file_set_external_attributes(za, index, 0, ZIP_OPSYS_UNIX, unixAttributes(mode)) == 0;
}

}  // namespace

bool buildZip(const std::vector<ZipMember>& members, std::string& archive) {
  archive.clear();
  std::set<std::string> names;
  for (const auto& m : members) {
    // Names go to libzip as C strings, so one with a NUL inside would be cut short there: "A\0B"
    // would be stored as "A" and could clash with a real "A".
    if (m.name.empty() || m.name.find('\0') != std::string::npos || !names.insert(m.name).second)
      return false;
  }
  if (members.empty()) {
    archive = EmptyArchive;
    return true;
  }
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_error_fini(&error);
  if (!target) return false;
  zip_error_init(&error);
  zip_t* za = zip_open_from_source(target, ZIP_TRUNCATE, &error);
  zip_error_fini(&error);
  if (!za) {
    zip_source_free(target);
    return false;
  }
  // Keep the buffer alive past zip_close, which frees its own reference.
  zip_source_keep(target);
  bool ok = true;
  for (const auto& m : members) {
    if (!addMember(za, m)) {
      ok = false;
      break;
    }
  }
  // A failed zip_close leaves the archive open, so both kinds of failure discard it. zip_discard
  // drops the archive's reference to target, zip_source_free the one kept above.
  if (!ok || zip_close(za) != 0) {
    zip_discard(za);
    zip_source_free(target);
    return false;
  }
  // target holds the finished archive only after zip_close has written it. The read loop ends with
  // n at 0 on success and below 0 on an error.
  ok = zip_source_open(target) == 0;
  if (ok) {
    char buf[65536];
    zip_int64_t n = 0;
    while ((n = zip_source_read(target, buf, sizeof buf)) > 0) archive.append(buf, static_cast<std::size_t>(n));
    ok = n == 0;
    zip_source_close(target);
  }
  zip_source_free(target);
  return ok;
}

bool writeZip(const std::string& path, const std::vector<ZipMember>& members) {
  std::string archive;
  return buildZip(members, archive) && replaceFile(path, archive);
}

bool readZip(const std::string& path, std::vector<ZipMember>& out, std::size_t limit) {
  out.clear();
  int err = 0;
  ZipArchive za(zip_open(path.c_str(), ZIP_RDONLY, &err));
  if (!za) return false;
  // libzip takes a zero-length file for an empty archive; a ZIP it is not.
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0 || st.st_size < 22) return false;
  zip_int64_t count = zip_get_num_entries(za.get(), 0);
  std::size_t total = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    auto idx = static_cast<zip_uint64_t>(i);
    ZipMember m;
    const char* name = zip_get_name(za.get(), idx, ZIP_FL_ENC_RAW);
    if (!name) return false;
    m.name = name;
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(za.get(), idx, 0, &opsys, &attributes) == 0 &&
        opsys == ZIP_OPSYS_UNIX)
      m.symlink = S_ISLNK(attributes >> 16);
    zip_file_t* f = zip_fopen_index(za.get(), idx, 0);
    if (!f) return false;
    char buf[65536];
    zip_int64_t n = 0;
    while ((n = zip_fread(f, buf, sizeof buf)) > 0) {
      total += static_cast<std::size_t>(n);
      // The total runs over all members, and breaking here leaves n above zero, so the check after
      // zip_fclose returns false. With a limit of 100 bytes, members of 60 and 50 fail at the
      // second, when total reaches 110.
      if (total > limit) break;
      m.bytes.append(buf, static_cast<std::size_t>(n));
    }
    zip_fclose(f);
    if (n != 0) return false;
    out.push_back(std::move(m));
  }
  return true;
}

}  // namespace kvl
