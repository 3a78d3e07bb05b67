#include "driver.h"

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "common/packet_names.h"
#include "importer/import.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/dir_search.h"
#include "platform/file_io.h"
#include "platform/locale_text.h"
#include "platform/process.h"
#include "platform/stop_request.h"

namespace kvl {

using namespace literals;

bool unpackPacket(const Config& config, const std::string& packetName, const std::string& workDir) {
  const std::string packetPath = config.packetDir + packetName;
  // The directories come from KUVELO.INI, the name from the packet
  // directory: none of them may steer the terminal.
  console::write(printableText(nameFromFileSystem(config.unpackPrefix)) + " " +
                 printableText(nameFromFileSystem(packetPath)) + " " + printableText(nameFromFileSystem(workDir)));
  // No shell: the names go to PKUNZIP as they are, and a name that looks
  // like an option is given a directory part.
  std::string packetArg = packetPath[0] == '-' ? "./" + packetPath : packetPath;
  std::string workArg = workDir[0] == '-' ? "./" + workDir : workDir;
  RunResult r = runProgram({config.pkzipDir + "PKUNZIP", packetArg, workArg});
  if (r.started && r.status == 0) return true;
  console::print("Virhe: ei pysty purkamaan viestipakettia %s [%d ] \r\n"_cp.c_str(),
                 printableText(nameFromFileSystem(packetName)).c_str(),
                 r.started ? r.status : -1);
  if (!r.started) {
    if (r.errorKind == E2BIG) {
      console::write("Komentorivi on liian pitkä. \r\n"_cp);
    } else if (r.errorKind == ENOENT) {
      console::print("PKUNZIP ei löydy annetusta polusta %s tai PATH-polulta.\r\nKorjaa pkzip-polku asennusohjelmalla\n"_cp
                         .c_str(),
                     printableText(nameFromFileSystem(config.pkzipDir)).c_str());
    } else if (r.errorKind == ENOMEM) {
      console::write("Liian vähän muistia PKZIP-ohjelman käynnistämiseen\r\n"_cp);
    }
  }
  return false;
}

namespace {
void deleteImportedPacket(const Config& config, const std::string& packetName) {
  if (!config.deletePackets) return;
  std::string path = config.packetDir + packetName;
  if (removeFile(path)) console::print(" %s poistettu \n", printableText(nameFromFileSystem(path)).c_str());
}
}  // namespace

int runImporter(const Config& settings) {
  // What is printed goes back to code page 437.
  const Config config = configOnFileSystem(settings);
  // An empty setting means the current directory, which is there.
  if (!config.packetDir.empty() && !isDirectory(config.packetDir)) {
    console::print("Pakettihakemistoa %s ei ole: paketteja ei avata. Korjaa hakemisto asennusohjelmalla\r\n"_cp.c_str(),
                   printableText(settings.packetDir).c_str());
    return 0;
  }
  // <ID>.QWK first, then the packets that arrived while it waited, oldest first.
  const std::vector<std::string> packets = packetsInImportOrder(config.packetDir);
  if (packets.empty()) return 0;
  const std::string workDir = config.workDir + WorkDirName;
  FileLock workLock;
  if (!lockWorkDirectory(workDir, workLock)) {
    console::print("Virhe: työhakemisto %s on toisen ohjelman käytössä, paketteja ei avata\r\n"_cp.c_str(),
                   printableText(nameFromFileSystem(workDir)).c_str());
    return 0;
  }
  // One that could not be made shows up as a packet that cannot be unpacked.
  if (prepareWorkDirectory(workDir) == WorkDirState::Refused) {
    console::print("Virhe: työhakemisto %s ei ole tämän käyttäjän hakemisto, paketteja ei avata\r\n"_cp.c_str(),
                   printableText(nameFromFileSystem(workDir)).c_str());
    return 0;
  }
  bool first = true;
  for (const std::string& packet : packets) {
    if (unpackPacket(config, packet, workDir)) {
      // The name is only printed from here on.
      if (importPacket(workDir, nameFromFileSystem(packet)) == ImportOk) {
        deleteImportedPacket(config, packet);
      } else {
        console::write(first ? "\r\n --- Paina jotain näppäintä jatkaaksesi --- \n"_cp
                             : " --- Paina jotain näppäintä jatkaaksesi --- \n"_cp);
        console::waitKey();
        console::write("\r\n");
      }
    }
    cleanWorkDirectory(workDir);
    first = false;
    // A stop waits for the packet in hand; the next ones stay for a later run.
    if (stopRequested()) break;
  }
  // The lock file stays: one unlinked while another program has it open
  // would let the next run lock a fresh file beside that program's lock.
  ::rmdir(workDir.c_str());
  return stopRequested() ? stopExitStatus() : 0;
}

}  // namespace kvl
