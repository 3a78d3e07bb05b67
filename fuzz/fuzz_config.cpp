// KUVELO.INI as each program reads it: the reader's, the importer's and the
// packer's readings of the same file, and the settings turned into file
// system names. A reading that succeeds gives directories with '/' for
// every '\', no line feed inside a setting and each line within its limit.
#include "common/config.h"
#include "fuzz/fuzz_support.h"

using namespace kvl;

namespace {
void checkSetting(const std::string& s, std::size_t limit) {
  KVL_FUZZ_CHECK(s.size() <= limit);
  // A line feed always ends a line (a lone CR is a byte of the line).
  KVL_FUZZ_CHECK(s.find('\n') == std::string::npos);
}
void checkDirectory(const std::string& s, std::size_t limit) {
  checkSetting(s, limit);
  KVL_FUZZ_CHECK(s.find('\\') == std::string::npos);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path =
      fuzz::writeScratch("KUVELO.INI", std::string_view(reinterpret_cast<const char*>(data), size));

  Config reader;
  KVL_FUZZ_CHECK(readReaderConfig(reader, path) == ConfigResult::Ok);
  KVL_FUZZ_CHECK(reader.version.size() <= 8);
  checkSetting(reader.editorCommand, 59);
  checkDirectory(reader.saveDir, 60);
  KVL_FUZZ_CHECK(!reader.saveDir.empty() && reader.saveDir.back() == '/');

  Config importer;
  const ConfigResult imported = readImporterConfig(importer, path);
  KVL_FUZZ_CHECK(imported != ConfigResult::Missing);
  if (imported == ConfigResult::Ok) {
    checkSetting(importer.version, 59);
    checkDirectory(importer.packetDir, 63);
    checkDirectory(importer.pkzipDir, 63);
    checkDirectory(importer.workDir, 63);
    KVL_FUZZ_CHECK(importer.unpackPrefix == importer.pkzipDir + "PKUNZIP ");
  }

  Config packer;
  const ConfigResult packed = readPackerConfig(packer, " Otsikko\r\n", path);
  KVL_FUZZ_CHECK(packed != ConfigResult::Missing);
  if (packed == ConfigResult::Ok) {
    checkDirectory(packer.replyPacketDir, 63);
    checkDirectory(packer.workDir, 63);
    // The same lines as the importer read.
    if (imported == ConfigResult::Ok) KVL_FUZZ_CHECK(packer.workDir == importer.workDir);
    const Config onDisk = configOnFileSystem(packer);
    KVL_FUZZ_CHECK(onDisk.version == packer.version && onDisk.editorCommand == packer.editorCommand);
  }
  return 0;
}
