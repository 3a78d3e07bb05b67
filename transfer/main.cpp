// KVLSIIRTO: the mail run. Sends each board's reply packet and fetches its
// new packet, as YHTEYDET.TXT names them.
#include <curl/curl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <memory>

#include "common/config.h"
#include "common/startup.h"
#include "common/usage_texts.h"
#include "common/version_stamps.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "platform/stop_request.h"
#include "transfer/boards_file.h"
#include "transfer/mail_run.h"
#include "transfer/password.h"

using namespace kvl;
using namespace kvl::literals;

namespace {

// Sets up libcurl before the first handle is made. The clean-up runs when main returns, after
// runMail has freed its handles.
struct CurlGlobal {
  bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  ~CurlGlobal() { curl_global_cleanup(); }
};

// Empty when HOME is unset or empty. With HOME=/root, ".netrc" gives /root/.netrc, and a slash
// already at the end is not doubled.
std::string homeFile(const char* relative) {
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return {};
  std::string path = home;
  if (path.back() != '/') path += '/';
  return path + relative;
}

}  // namespace

int main(int argc, char** argv) {
  // A returned status means the program ends here with it.
  if (auto status = beginProgram(argc, argv, {TransferStamp, TransferUsage, true})) return *status;
  // A board that closes the connection must not end the program.
  std::signal(SIGPIPE, SIG_IGN);
  Config config;
  if (readTransferConfig(config, " Lähetetään ja noudetaan postipaketit:\r\n\r\n"_cp) != ConfigResult::Ok)
    return ConsoleConfigExit;

  std::string bytes;
  if (!readWholeFile(BoardsFileName, bytes)) {
    console::write("Tiedostoa YHTEYDET.TXT ei ole asennushakemistossa: kirjoita siihen BBS:t (ohje\r\n"
                   "tiedostossa LUEMINUT.TXT; make install kirjoittaa esimerkin)\r\n"_cp);
    return 1;
  }
  const BoardsFile file = parseBoardsFile(bytes);
  // Bad lines are shown but do not stop the run; the good ones are still used.
  for (const std::string& error : file.errors) console::write(error + "\r\n");

  std::vector<BoardLine> chosen;
  if (argc > 1) {
    for (int i = 1; i < argc; ++i) {
      // Board ids are kept in upper case, so the argument is raised to match.
      const std::string id = upperAscii(argv[i]);
      bool found = false;
      for (const BoardLine& b : file.boards)
        if (b.id == id) {
          found = true;
          bool twice = false;
          // An id named twice on the command line is run once.
          for (const BoardLine& c : chosen) twice = twice || c.id == id;
          if (!twice) chosen.push_back(b);
        }
      if (!found) {
        console::print("BBS:ää %s ei ole tiedostossa YHTEYDET.TXT\r\n"_cp.c_str(), printableText(argv[i]).c_str());
        // One unknown id ends the program before any transfer, even if the others exist.
        return UsageErrorExit;
      }
    }
  } else {
    chosen = file.boards;
  }
  if (chosen.empty()) {
    console::write("Tiedostossa YHTEYDET.TXT ei ole yhtään BBS:ää\r\n"_cp);
    return 1;
  }

  CurlGlobal curl;
  if (!curl.ok) {
    console::write("Virhe: siirtokirjastoa (libcurl) ei saa käyttöön\r\n"_cp);
    return 1;
  }
  MailRunSettings settings;
  const Config onDisk = configOnFileSystem(config);
  settings.packetDir = onDisk.packetDir;
  settings.replyPacketDir = onDisk.replyPacketDir;
  const std::string netrc = homeFile(".netrc");
  // Left empty when the file is missing, which makes setupTransfer ignore netrc and allows the
  // password question below.
  if (!netrc.empty() && fileExists(netrc)) settings.credentials.netrcFile = netrc;
  settings.credentials.knownHosts = homeFile(".ssh/known_hosts");
  settings.liveStatus = ::isatty(1) == 1;

  // Without ~/.netrc the password is asked once per user and host, and kept
  // only in memory.
  std::vector<std::unique_ptr<Secret>> secrets;
  // Points into secrets. Each Secret has its own allocation, so these pointers stay valid when
  // that vector grows.
  std::vector<std::pair<std::string, Secret*>> asked;
  std::vector<const std::string*> passwords(chosen.size(), nullptr);
  if (settings.credentials.netrcFile.empty() && canAskPassword()) {
    for (std::size_t i = 0; i < chosen.size(); ++i) {
      // A board without a user in its URL is not asked about and keeps its null entry.
      if (chosen[i].user.empty()) continue;
      const std::string who = chosen[i].user + "@" + chosen[i].host;
      Secret* secret = nullptr;
      // Two boards with the same user and host share one answer.
      for (auto& [key, s] : asked)
        if (key == who) secret = s;
      if (secret == nullptr) {
        secrets.push_back(std::make_unique<Secret>());
        secret = secrets.back().get();
        if (!askPassword(chosen[i].user, chosen[i].host, *secret)) return stopRequested() ? stopExitStatus() : 1;
        asked.emplace_back(who, secret);
      }
      // The address of text held by the Secret, which lives in main until after runMail returns.
      passwords[i] = &secret->text();
    }
  }

  int status = runMail(chosen, passwords, settings);
  // Bad lines turn a successful run into 1 only when the whole file was asked for. With ids on the
  // command line, the chosen boards alone decide.
  if (status == 0 && argc <= 1 && !file.errors.empty()) status = 1;
  return status;
}
