// Our PKUNZIP's extraction (unpackArchive, what the binary runs) on any
// bytes as the archive: whatever comes out lies in the target directory as
// plain files within the limits, and nothing appears beside it.
#include <dirent.h>
#include <sys/stat.h>

#include <string>

#include "archiver/unpack.h"
#include "fuzz/fuzz_support.h"
#include "tests/support/temp_install.h"

using namespace kvl;

namespace {
// Small limits, so that a bomb is met quickly.
constexpr UnpackLimits Limits{1 << 16, 1 << 18, 64};

// Entries of `dir` other than . and ..; every one must be a regular file.
int countRegular(const std::string& dir, std::size_t& bytes) {
  int n = 0;
  DIR* d = ::opendir(dir.c_str());
  KVL_FUZZ_CHECK(d != nullptr);
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st{};
    KVL_FUZZ_CHECK(::lstat((dir + "/" + name).c_str(), &st) == 0);
    KVL_FUZZ_CHECK(S_ISREG(st.st_mode));
    KVL_FUZZ_CHECK(static_cast<std::size_t>(st.st_size) <= Limits.memberBytes);
    bytes += static_cast<std::size_t>(st.st_size);
    ++n;
  }
  ::closedir(d);
  return n;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string root = fuzz::scratchDir() + "unzip";
  fuzz::emptyDirectory(root);
  ::mkdir(root.c_str(), 0755);
  const std::string work = root + "/work";
  KVL_FUZZ_CHECK(::mkdir(work.c_str(), 0700) == 0);
  const std::string archive = fuzz::writeScratch("unzip/PACKET.QWK",
                                                 std::string_view(reinterpret_cast<const char*>(data), size));

  UnpackResult r = unpackArchive(archive, work, Limits);
  KVL_FUZZ_CHECK(r.status == UnpackStatus::Ok || r.status == UnpackStatus::Damaged ||
                 r.status == UnpackStatus::CannotWrite);

  std::size_t bytes = 0;
  int files = countRegular(work, bytes);
  KVL_FUZZ_CHECK(bytes <= Limits.totalBytes);
  KVL_FUZZ_CHECK(files <= r.extracted);
  // Beside the work directory only the archive itself.
  KVL_FUZZ_CHECK(test::entryNames(root).size() == 2);
  return 0;
}
