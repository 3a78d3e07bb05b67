// CONTROL.DAT through the importer: readControlFile, then importPacket on a
// work directory holding only it, onto a stored board. Whatever the control
// file says, nothing is written outside DATA/, and a refused or finished
// import leaves the stored base consistent.
#include <sys/stat.h>

#include <set>

#include "common/bbs_id.h"
#include "common/qwk_format.h"
#include "fuzz/board_fixture.h"
#include "fuzz/fuzz_support.h"
#include "importer/control_file.h"
#include "importer/import.h"
#include "platform/file_io.h"
#include "platform/paths.h"

using namespace kvl;

namespace {
// A set, so that two listings compare equal whatever order the directory gives its names in.
std::set<std::string> entries(const std::string& dir) {
  const std::vector<std::string> names = test::entryNames(dir);
  return {names.begin(), names.end()};
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view control(reinterpret_cast<const char*>(data), size);
  const std::string install = fuzz::scratchDir() + "install";
  // Comes before the relative TMP and DATA/ paths used below, which count on the installation
  // being the current directory.
  fuzz::Installation installation(install);
  ::mkdir("TMP", 0755);
  fuzz::writeScratch("install/TMP/CONTROL.DAT", control);
  // The first block of MESSAGES.DAT is the packet's own header, so this packet holds no messages
  // and only the control file varies.
  fuzz::writeScratch("install/TMP/MESSAGES.DAT", std::string(QwkBlockSize, ' '));
  fuzz::writeScratch("install/TMP/HELLO", "Tervetuloa\r\n");
  fuzz::writeStoredBoard(2);

  ControlFile c;
  KVL_FUZZ_CHECK(readControlFile("TMP/CONTROL.DAT", c));
  KVL_FUZZ_CHECK(c.bbsName.size() <= 35 && c.sysopName.size() <= 25 && c.bbsId.size() <= 8);
  KVL_FUZZ_CHECK(c.packetTime.size() <= 19 && c.userName.size() <= 25);
  for (const auto& conf : c.conferences) KVL_FUZZ_CHECK(conf.name.size() <= 26);

  // Listed once the fixture is in place, so that a later difference is the import's doing; names
  // are compared, not contents.
  const std::set<std::string> before = entries(install);
  const std::set<std::string> work = entries(install + "/TMP");
  ImportResult result = importPacket("TMP", "FUZZ.QWK");
  using R = ImportResult;
  KVL_FUZZ_CHECK(result == R::Ok || result == R::KeptPacket || result == R::Damaged || result == R::CannotOpen ||
                 result == R::TooLarge || result == R::BaseFull || result == R::TableFull);
  KVL_FUZZ_CHECK(entries(install) == before);
  KVL_FUZZ_CHECK(entries(install + "/TMP") == work);
  // lstat does not follow links, so a link left in DATA/ fails here just as a directory would.
  for (const std::string& name : test::entryNames(install + "/DATA")) {
    struct stat st{};
    KVL_FUZZ_CHECK(::lstat((install + "/DATA/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode));
  }
  // The stored base is checked only when the control file names its board, in either case of
  // letters: "fuzz" counts as FUZZ.
  if (upperAscii(c.bbsId) == fuzz::BoardId) fuzz::checkBaseConsistent();
  return 0;
}
