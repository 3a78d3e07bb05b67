/*
 * Turns a filled work directory into the board's reply packet: the command is built as separate
 * words, run, and its result reduced to 0 or 1, with the failure explained on the console.
 */
#include "packer/zip_packet.h"

#include <cerrno>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/file_io.h"

namespace kvl {

using namespace literals;

namespace {
std::string packetPath(const PackerRun& run, std::string_view bbsId) {
  return run.config.replyPacketDir + std::string(bbsId) + ".REP";
}
}  // namespace

std::vector<std::string> packCommandWords(const PackerRun& run, std::string_view bbsId) {
  // A word that begins with '-' is given a directory part, so that no
  // archiver takes it for an option.
  auto word = [](std::string w) { return w[0] == '-' ? "./" + w : w; };
  // With a packet directory of "-out/", the packet word becomes "./-out/<bbsId>.REP". No shell
  // expands "*.*"; the program receives the pattern as written.
  return {run.config.pkzipDir + "PKZIP", word(packetPath(run, bbsId)), word(run.workDir + "/*.*")};
}

void reportZipFailure(std::string_view bbsId, const RunResult& result) {
  const std::string id(bbsId);
  // A program that never started has no exit status, so -1 is shown instead.
  const int code = result.started ? result.status : -1;
  console::print("Virhe: ei pysty pakkaamaan vastauspakettia %s.REP [%d ] \r\n", id.c_str(), code);
  if (result.started) return;
  switch (result.errorKind) {
    case E2BIG:
      console::write("Komentorivi on liian pitkä. \r\n"_cp);
      break;
    case ENOMEM:
      console::write("Liian vähän muistia PKZIP-ohjelman käynnistämiseen\r\n"_cp);
      break;
    case ENOENT:
    case ENOTDIR:
      console::write(
          "PKZIP-ohjelmaa ei löydy asetetusta hakemistosta eikä hakupolulta.\r\n"
          "Korjaa PKZIP-ohjelman hakemisto: KUVELO.INI:n rivi 5.\r\n"_cp);
      break;
    default:
      break;
  }
}

int zipReplyPacket(const PackerRun& run, std::string_view bbsId) {
  // Removed first, so that a failed run does not leave an earlier packet looking like the new one.
  removeFile(packetPath(run, bbsId));
  RunResult result = runProgram(packCommandWords(run, bbsId));
  if (result.started && result.status == 0) return 0;
  reportZipFailure(bbsId, result);
  return 1;
}

}  // namespace kvl
