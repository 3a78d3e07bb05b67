#include "driver.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "common/packet_names.h"
#include "common/startup.h"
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
  return unpackPacketAt(config, config.packetDir + packetName, workDir);
}

bool unpackPacketAt(const Config& config, const std::string& packetPath, const std::string& workDir) {
  const std::string packetName = packetPath.substr(packetPath.rfind('/') == std::string::npos ? 0 : packetPath.rfind('/') + 1);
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
      console::print("PKUNZIP ei löydy annetusta polusta %s tai PATH-polulta.\r\nKorjaa pkzip-polku: KUVELO.INI:n rivi 5\n"_cp
                         .c_str(),
                     printableText(nameFromFileSystem(config.pkzipDir)).c_str());
    } else if (r.errorKind == ENOMEM) {
      console::write("Liian vähän muistia PKZIP-ohjelman käynnistämiseen\r\n"_cp);
    }
  }
  return false;
}

namespace {
// The directory of `path` as the file system resolves it; empty when it cannot.
std::string realDirectory(const std::string& dir) {
  char* real = ::realpath(dir.empty() ? "." : dir.c_str(), nullptr);
  if (!real) return {};
  std::string out = real;
  std::free(real);
  return out;
}

// A packet is deleted only from packetDir: one named on the command line
// from anywhere else stays, whatever line 9 says.
void deleteImportedPacket(const Config& config, const std::string& path) {
  if (!config.deletePackets) return;
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string packetDir = realDirectory(config.packetDir);
  if (packetDir.empty() || realDirectory(dir) != packetDir) return;
  if (removeFile(path)) console::print(" %s poistettu \n", printableText(nameFromFileSystem(path)).c_str());
}

bool isRegularFile(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
}  // namespace

int runImporter(const Config& settings, const std::vector<std::string>& named) {
  // What is printed goes back to code page 437.
  const Config config = configOnFileSystem(settings);
  std::vector<std::string> packets;
  if (!named.empty()) {
    // The packets named on the command line, read where they are.
    for (const std::string& path : named) {
      if (isRegularFile(path))
        packets.push_back(path);
      else
        console::print("Virhe: pakettia %s ei ole\r\n"_cp.c_str(), printableText(nameFromFileSystem(path)).c_str());
    }
  } else {
    // An empty setting means the current directory, which is there.
    if (!config.packetDir.empty() && !isDirectory(config.packetDir)) {
      console::print("Pakettihakemistoa %s ei ole: paketteja ei avata. Korjaa KUVELO.INI:n rivi 3\r\n"_cp.c_str(),
                     printableText(settings.packetDir).c_str());
      return 0;
    }
    // <ID>.QWK first, then the packets that arrived while it waited, oldest first.
    for (const std::string& name : packetsInImportOrder(config.packetDir)) packets.push_back(config.packetDir + name);
  }
  if (packets.empty()) return named.empty() ? 0 : UsageErrorExit;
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
    if (unpackPacketAt(config, packet, workDir)) {
      // The name is only printed from here on.
      const std::string name = packet.substr(packet.rfind('/') == std::string::npos ? 0 : packet.rfind('/') + 1);
      const ImportResult result = importPacket(workDir, nameFromFileSystem(name));
      if (result == ImportResult::Ok) {
        deleteImportedPacket(config, packet);
      } else if (result != ImportResult::KeptPacket) {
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
