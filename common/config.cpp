#include "config.h"

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/locale_text.h"
#include "platform/paths.h"
#include "platform/text_reader.h"

namespace kvl {

using namespace literals;

namespace {

void printShortBanner() {
  console::write("KUVELO - QWK-postipakettien lukuohjelma - Linux-versio\r\n"_cp);
}

void printMissing() {
  printShortBanner();
  console::write("Asennustiedostoa KUVELO.INI ei löydy. Kirjoita se ohjelmien hakemistoon\r\n"_cp);
  console::write("komennolla scripts/write-ini.sh HAKEMISTO (tai make install) \r\n\r\n"_cp);
}

void printBannerBlock(const std::string& version) {
  console::write("\r\n\r\n *   K U V E L O   ver "_cp);
  console::write(printableText(version));
  console::write("     *\r\n"_cp);
  console::write("     QWK-postipakettien lukuohjelma\r\n"_cp);
  console::write("     Linux-versio, vapaasti käytettävissä\r\n"_cp);
  console::write("     Ohjeet ovat tiedostossa LUEMINUT.TXT\r\n"_cp);
  console::write("\r\n"_cp);
}

void printDamaged() {
  console::write("Virhe asennustiedostossa KUVELO.INI. Asenna KUVELO uudelleen\r\n\r\n"_cp);
}

// Reads one line while the stream is good; a skipped read leaves it empty.
std::string readIfGood(TextReader& in, std::size_t max) {
  return in.good() ? in.readLine(max) : std::string();
}

}  // namespace

ConfigResult readReaderConfig(Config& config, const std::string& path) {
  TextReader in;
  if (!in.open(path)) {
    console::write("KUVELO ei löydä asennustiedostoa KUVELO.INI\r\n"_cp);
    console::write("Kirjoita se komennolla scripts/write-ini.sh HAKEMISTO (tai make install)\r\n\r\n"_cp);
    return ConfigResult::Missing;
  }
  in.readLine(79);
  // The reader keeps 8 characters of the version, while the console programs keep up to 59.
  config.version = in.readLine(79).substr(0, 8);
  std::string line;
  for (int i = 3; i <= 6; ++i) line = in.readLine(59);
  config.editorCommand = line;
  std::string save = in.readLine(79).substr(0, 59);
  save = localPath(save);
  // saveDir ends in '/' from here on: "A" becomes "A/", and "A/" stays as it is.
  if (save.empty() || save.back() != '/') save += '/';
  config.saveDir = save;
  return ConfigResult::Ok;
}

namespace {
// The part shared by the importer and the packer: lines 1 and 2 and the banner.
bool openConsoleConfig(TextReader& in, Config& config, const std::string& path) {
  if (!in.open(path)) {
    printMissing();
    return false;
  }
  readIfGood(in, 59);
  config.version = readIfGood(in, 59);
  printBannerBlock(config.version);
  return true;
}
}  // namespace

ConfigResult readImporterConfig(Config& config, const std::string& path) {
  TextReader in;
  if (!openConsoleConfig(in, config, path)) return ConfigResult::Missing;
  config.packetDir = localPath(readIfGood(in, 63));
  readIfGood(in, 63);
  config.pkzipDir = localPath(readIfGood(in, 63));
  // No separator is added, so a pkzipDir that is not empty has to end in one already. The closing
  // blank parts the command from its arguments.
  config.unpackPrefix = config.pkzipDir + "PKUNZIP ";
  readIfGood(in, 63);
  readIfGood(in, 63);
  config.workDir = localPath(readIfGood(in, 63));
  config.deletePackets = false;
  if (in.good()) {
    std::string line9 = in.readLine(63);
    // Only a capital K as the very first character turns deletion on; "k", " K" or an empty line
    // leaves it off.
    config.deletePackets = !line9.empty() && line9[0] == 'K';
  }
  // By now config is partly filled, and settings after the point of failure are empty, so a caller
  // has to go by the result and not by the fields.
  if (!in.good()) {
    printDamaged();
    return ConfigResult::Damaged;
  }
  return ConfigResult::Ok;
}

ConfigResult readPackerConfig(Config& config, std::string_view heading, const std::string& path) {
  TextReader in;
  if (!openConsoleConfig(in, config, path)) return ConfigResult::Missing;
  console::write(heading);
  readIfGood(in, 63);
  config.replyPacketDir = localPath(readIfGood(in, 63));
  config.pkzipDir = localPath(readIfGood(in, 63));
  config.packPrefix = config.pkzipDir + "PKZIP ";
  readIfGood(in, 63);
  readIfGood(in, 63);
  config.workDir = localPath(readIfGood(in, 63));
  if (!in.good()) {
    printDamaged();
    return ConfigResult::Damaged;
  }
  return ConfigResult::Ok;
}

ConfigResult readTransferConfig(Config& config, std::string_view heading, const std::string& path) {
  TextReader in;
  if (!openConsoleConfig(in, config, path)) return ConfigResult::Missing;
  console::write(heading);
  config.packetDir = localPath(readIfGood(in, 63));
  config.replyPacketDir = localPath(readIfGood(in, 63));
  // Line 4 must have ended with its line break, as the other programs ask.
  if (!in.good()) {
    printDamaged();
    return ConfigResult::Damaged;
  }
  return ConfigResult::Ok;
}

Config configOnFileSystem(const Config& config) {
  Config onDisk = config;
  // The two command prefixes are converted as well, since they were built from the unconverted
  // pkzipDir. Passing the result in again would convert it a second time.
  for (std::string* path : {&onDisk.packetDir, &onDisk.replyPacketDir, &onDisk.pkzipDir, &onDisk.unpackPrefix,
                            &onDisk.packPrefix, &onDisk.workDir})
    *path = fileSystemName(*path);
  return onDisk;
}

}  // namespace kvl
