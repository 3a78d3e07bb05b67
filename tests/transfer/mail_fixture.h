// An installation with kvlsiirto, a board host's folder and ~/.netrc, for
// the tests that run the mail run against the tests' own hosts.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/support/qwk_packet.h"
#include "tests/support/temp_install.h"
#include "tests/transfer/test_host.h"

namespace kvl::test {

struct MailInstall {
  TempInstall install{{"kvlsiirto", "kvlavaa", "PKUNZIP", "kvlvast", "PKZIP", "kvlluku"}};
  std::string root = makeTempDir("kvlroot");  // the board's folder on the host

  MailInstall() {
    install.writeIni();
    netrc("salainen");
  }
  ~MailInstall() { removeTree(root); }

  void netrc(const std::string& password) {
    writeFile(install.path(".netrc"), "machine 127.0.0.1 login kalle password " + password + "\n");
    ::chmod(install.path(".netrc").c_str(), 0600);
  }
  void boards(const std::string& text) { writeFile(install.path("YHTEYDET.TXT"), text); }
  ProcessResult run(const std::vector<std::string>& args = {}) const {
    return install.run("kvlsiirto", args, {}, {"HOME=" + install.dir()});
  }
  std::vector<std::string> env() const { return {"HOME=" + install.dir()}; }
  std::string packets() const { return install.path("PAKETIT/"); }
  std::string replies() const { return install.path("REPLY/"); }
};

// Whether `text` holds `part`.
inline bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A small packet of board TESTBBS with `count` messages.
inline QwkPacket testPacket(int count = 3, const std::string& subject = "Testi") {
  QwkPacket p;
  for (int i = 0; i < count; ++i) {
    QwkMessage m;
    m.subject = subject;
    m.lines = {"Viesti numero " + std::to_string(i + 1), "toinen rivi"};
    p.messages.push_back(m);
  }
  return p;
}

// A packet that does not compress: a side file of `bytes` pseudo-random
// bytes beside its messages, so a transfer of it takes a while.
inline QwkPacket bigPacket(std::size_t bytes) {
  QwkPacket p = testPacket();
  std::string noise(bytes, '\0');
  unsigned long x = 12345;
  for (char& c : noise) {
    x = x * 6364136223846793005ul + 1442695040888963407ul;
    c = static_cast<char>(x >> 56);
  }
  p.sideFiles.push_back({"KOHINA.DAT", noise});
  return p;
}

// Bytes of a packet as the board serves it.
inline std::string packetBytes(const QwkPacket& p, const std::string& scratch) {
  writeQwkZip(scratch, p.files());
  return readFile(scratch);
}

}  // namespace kvl::test
