#include "tests/hostile/hostile_support.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "common/area_file.h"
#include "platform/file_io.h"
#include "platform/text_reader.h"
#include "reader/reader_program.h"
#include "common/config.h"
#include "toolkit/screen.h"

namespace kvl::test {

namespace {

// Commands a shell or a careless program might start. Each canary appends
// its name and arguments to the log.
const char* const CanaryNames[] = {"sh",    "bash",  "dash",   "touch", "rm",    "cat",   "ls",   "cp",
                                   "mv",    "echo",  "id",     "unzip", "zip",   "curl",  "wget", "env",
                                   "xargs", "find",  "chmod",  "ln",    "mkdir", "rmdir", "tar",  "gzip",
                                   "vi",    "less",  "more",   "sed",   "awk",   "perl",  "python3", "nc"};

Snapshot* walking = nullptr;
std::size_t walkRootLength = 0;

int recordEntry(const char* path, const struct stat* st, int type, struct FTW*) {
  std::string full = path;
  std::string rel = full.size() > walkRootLength ? full.substr(walkRootLength) : std::string();
  std::string desc;
  if (type == FTW_SL || S_ISLNK(st->st_mode)) {
    char target[4096];
    ssize_t n = ::readlink(path, target, sizeof target);
    desc = "link:" + std::string(target, n > 0 ? static_cast<std::size_t>(n) : 0);
  } else if (S_ISDIR(st->st_mode)) {
    desc = "dir:" + std::to_string(st->st_mode & 07777);
  } else if (S_ISREG(st->st_mode)) {
    std::string bytes;
    kvl::readWholeFile(path, bytes);
    desc = "file:" + std::to_string(st->st_mode & 07777) + ":" + bytes;
  } else {
    desc = "other";
  }
  (*walking)[rel] = std::move(desc);
  return 0;
}

}  // namespace

Snapshot snapshotTree(const std::string& root) {
  Snapshot snap;
  walking = &snap;
  walkRootLength = root.size();
  ::nftw(root.c_str(), recordEntry, 32, FTW_PHYS);
  walking = nullptr;
  return snap;
}

std::vector<std::string> changedPaths(const Snapshot& before, const Snapshot& after) {
  std::vector<std::string> out;
  for (const auto& [path, desc] : before) {
    auto it = after.find(path);
    if (it == after.end() || it->second != desc) out.push_back(path);
  }
  for (const auto& [path, desc] : after)
    if (!before.count(path)) out.push_back(path);
  return out;
}

void HostileTest::SetUp() {
  parent_ = makeTempDir("kvl-hostile");
  canaryDir_ = makeTempDir("kvl-canary");
  for (const char* name : CanaryNames) {
    std::string script = "#!/bin/sh\necho \"" + std::string(name) + " $*\" >> '" + canaryDir_ + "log'\n";
    writeFile(canaryDir_ + name, script);
    ::chmod((canaryDir_ + name).c_str(), 0755);
  }
  // The installation is made inside the parent, so that the snapshot sees
  // its surroundings too.
  const char* old = std::getenv("TMPDIR");
  hadTmpdir_ = old != nullptr;
  if (old) savedTmpdir_ = old;
  std::string p = parent_.substr(0, parent_.size() - 1);
  ::setenv("TMPDIR", p.c_str(), 1);
  install_ = std::make_unique<TempInstall>(
      std::vector<std::string>{"kvlavaa", "PKUNZIP", "kvlclean", "kvlvast", "PKZIP"});
  if (hadTmpdir_) ::setenv("TMPDIR", savedTmpdir_.c_str(), 1);
  else ::unsetenv("TMPDIR");
  installName_ = install_->dir().substr(parent_.size());
  install_->writeIni();
  writeFile(parent_ + "victim.txt", "Asennuksen ulkopuolella\r\n");
}

void HostileTest::TearDown() {
  install_.reset();
  removeTree(parent_);
  removeTree(canaryDir_);
}

bool HostileTest::readerSession(const std::vector<KeyCode>& keys, MemoryTerminal* shown) {
  char buf[4096];
  std::string old = ::getcwd(buf, sizeof buf) ? buf : "/";
  EXPECT_EQ(::chdir(install_->dir().c_str()), 0);
  MemoryTerminal own;
  MemoryTerminal& terminal = shown ? *shown : own;
  for (KeyCode k : keys) terminal.pushKey(k);
  Screen screen(terminal);
  Config config;
  EXPECT_EQ(readReaderConfig(config), ConfigResult::Ok);
  bool ended = true;
  try {
    runReader(screen, config);
  } catch (const ScriptExhausted&) {
    ended = false;
  }
  EXPECT_EQ(::chdir(old.c_str()), 0);
  return ended;
}

ProcessResult HostileTest::run(const std::string& program, std::string_view input) {
  ProcessResult r = install_->run(program, {}, input, {"PATH=" + canaryDir_.substr(0, canaryDir_.size() - 1)});
  EXPECT_FALSE(r.timedOut) << program << " hung:\n" << r.out;
  EXPECT_LT(r.status, 128) << program << " died of a signal:\n" << r.out;
  EXPECT_EQ(r.out.find("Sanitizer"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("runtime error"), std::string::npos) << r.out;
  return r;
}

std::string HostileTest::canaryLog() const { return readFile(canaryDir_ + "log"); }

void HostileTest::putPacket(const std::string& name, const std::vector<QwkFile>& files) {
  ASSERT_TRUE(writeQwkZip(install_->path("PAKETIT/" + name), files));
}

void HostileTest::putPacketBytes(const std::string& name, const std::string& bytes) {
  writeFile(install_->path("PAKETIT/" + name), bytes);
}

void HostileTest::importGood(const QwkPacket& packet) {
  putPacket("TESTBBS.QWK", packet.files());
  ProcessResult r = run("kvlavaa");
  ASSERT_EQ(r.status, 0) << r.out;
  ASSERT_NE(r.out.find("uutta"), std::string::npos) << r.out;
  ASSERT_FALSE(kvl::fileExists(install_->path("PAKETIT/TESTBBS.QWK"))) << r.out;
}

void HostileTest::takeSnapshot() { before_ = snapshotTree(parent_); }

void HostileTest::expectOnlyChanged(const std::vector<std::string>& allowed) {
  Snapshot after = snapshotTree(parent_);
  for (const std::string& path : changedPaths(before_, after)) {
    bool ok = false;
    for (const std::string& prefix : allowed)
      if (!prefix.empty() && path.rfind(installName_ + prefix, 0) == 0) ok = true;
    EXPECT_TRUE(ok) << "changed outside what the run may change: " << path;
  }
  EXPECT_EQ(canaryLog(), "") << "a command was started";
}

std::vector<MessageEntry> readIndexFile(const std::string& path) {
  std::vector<MessageEntry> out;
  IndexReader in;
  if (!in.open(path)) return out;
  MessageEntry e;
  while (in.next(e)) out.push_back(e);
  return out;
}

void expectBaseConsistent(const std::string& dataDir, const std::string& id) {
  std::vector<MessageEntry> records = readIndexFile(dataDir + id + ".IND");
  EXPECT_LE(records.size(), static_cast<std::size_t>(MaxMessages));
  TextReader in;
  ASSERT_TRUE(in.open(dataDir + id + ".BBS"));
  long n = -1;
  ASSERT_TRUE(in.readInt(n));
  std::set<long> seen;
  std::vector<bool> covered(records.size(), false);
  for (long i = 0; i < n; ++i) {
    AreaNumbers v = readAreaNumbers(in);
    ASSERT_EQ(v.read, 6) << "area line " << i;
    in.readLine(255);
    const long area = v.value[0], total = v.value[1], first = v.value[5];
    ASSERT_TRUE(area >= 0 && area < MaxAreas) << area;
    EXPECT_TRUE(seen.insert(area).second) << "area " << area << " twice";
    ASSERT_TRUE(total >= 0 && first >= 0 && first + total <= static_cast<long>(records.size()))
        << "area " << area << " run " << first << "+" << total << " of " << records.size();
    for (long r = first; r < first + total; ++r) {
      EXPECT_EQ(records[r].area, area) << "record " << r;
      EXPECT_EQ((records[r].flags & FirstInArea) != 0, r == first) << "record " << r;
      EXPECT_FALSE(covered[r]) << "record " << r << " in two runs";
      covered[r] = true;
    }
  }
  long last = -1;
  ASSERT_TRUE(in.readInt(last));
  EXPECT_EQ(last, static_cast<long>(records.size()));
  EXPECT_EQ(std::count(covered.begin(), covered.end(), false), 0) << "records outside every run";
}

std::vector<std::string> subjects(const std::vector<MessageEntry>& entries) {
  std::vector<std::string> out;
  for (const MessageEntry& e : entries) {
    std::string s(fieldText(e.subject));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    out.push_back(s);
  }
  return out;
}

QwkPacket packetOf(int count, const std::string& stem, const std::string& packetTime) {
  QwkPacket p;
  p.packetTime = packetTime;
  p.conferences = {{0, "Yleinen"}, {1, "Toinen"}};
  for (int i = 1; i <= count; ++i) {
    QwkMessage m;
    m.conference = i % 2;
    char s[32];
    std::snprintf(s, sizeof s, "%s%04d", stem.c_str(), i);
    m.subject = s;
    m.lines = {"Viesti " + std::to_string(i), "Toinen rivi"};
    p.messages.push_back(m);
  }
  return p;
}

}  // namespace kvl::test
