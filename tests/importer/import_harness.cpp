/*
 * Runs imports inside the test process and reads back what they stored. SetUp makes a fresh
 * installation directory current, which the relative WorkDir path depends on, and creates the work
 * directory there. import() empties that directory, writes the packet's files into it unpacked and
 * calls importPacket with the console output captured. The readers then take the stored files from
 * DATA/, and storedLines uses an index entry to find a message's text in the .MSG bytes.
 */
#include "platform/console.h"
#include "import_harness.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "importer/driver.h"
#include "platform/dir_search.h"
#include "platform/file_io.h"
#include "tests/support/temp_install.h"

namespace kvl::test {

std::string captureOutput(const std::function<void()>& body) {
  std::string path = makeTempDir("kvl-out") + "out";
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Text buffered earlier must reach the old output before descriptor 1 is switched; the flushes
  // after body() likewise put the rest into the file before it is switched back.
  kvl::console::flush();
  std::fflush(stdout);
  int saved = ::dup(1);
  ::dup2(fd, 1);
  ::close(fd);
  body();
  kvl::console::flush();
  std::fflush(stdout);
  ::dup2(saved, 1);
  ::close(saved);
  std::string out = readFile(path);
  // Cuts the three characters of "out", leaving the temporary directory.
  removeTree(path.substr(0, path.size() - 3));
  return out;
}

void ImportTest::SetUp() {
  ::setenv("LC_ALL", "C", 1);
  installDir_.emplace("kvl-import");
  ASSERT_TRUE(installDir_->entered());
  dir_ = installDir_->dir();
  ASSERT_EQ(::mkdir(WorkDir, 0700), 0);
}

void ImportTest::TearDown() {
  EXPECT_TRUE(installDir_->leave());
  installDir_.reset();
}

ImportResult ImportTest::import(const std::vector<QwkFile>& files, std::string* out, const ImportOptions& options) {
  cleanWorkDirectory(WorkDir);
  writeQwkDirectory(WorkDir, files);
  ImportResult result = static_cast<ImportResult>(-1);  // none yet
  std::string text = captureOutput([&] { result = importPacket(WorkDir, "TESTBBS.QWK", options); });
  if (out) *out = text;
  return result;
}

std::string ImportTest::dataFile(const std::string& name) const { return readFile(dir_ + "DATA/" + name); }

bool ImportTest::dataExists(const std::string& name) const { return fileExists(dir_ + "DATA/" + name); }

std::vector<MessageEntry> ImportTest::index(const std::string& id) const {
  return decodeIndex(dataFile(id + ".IND"));
}

std::vector<std::pair<std::string, std::string>> ImportTest::dataSnapshot() const {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& name : findFiles(dir_ + "DATA", "*.*")) files.emplace_back(name, dataFile(name));
  return files;
}

QwkPacket smallPacket(int count, const std::string& packetTime) {
  QwkPacket p;
  p.packetTime = packetTime;
  for (int i = 0; i < count; ++i) {
    QwkMessage m;
    char subject[16];
    std::snprintf(subject, sizeof subject, "S%04d", i + 1);
    m.subject = subject;
    m.lines = {"Rivi"};
    p.messages.push_back(m);
  }
  return p;
}

std::vector<std::string> storedLines(const std::string& msg, const MessageEntry& e) {
  std::vector<std::string> lines;
  std::size_t at = static_cast<std::size_t>(e.msgOffset);
  // Two header lines come before the body, so lineCount 3 asks for 5 lines; a missing "\r\n" ends
  // the list early.
  for (int i = 0; i < 2 + e.lineCount; ++i) {
    const std::size_t end = msg.find("\r\n", at);
    if (end == std::string::npos) break;
    lines.push_back(msg.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

}  // namespace kvl::test
