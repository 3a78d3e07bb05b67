/*
 * Builds a throwaway installation with canary commands around it, runs programs or in-process
 * bodies against it in child processes, and reports what they changed or started. Children are
 * forked by runChild or forkChild, shaped by applyInChild and polled by waitChild until they are
 * reaped. Failed checks inside a forked body come back through the ChildChecks pipe, because the
 * child's memory is lost with it. For the file side, a test calls takeSnapshot, runs something,
 * then expectOnlyChanged, which walks the parent directory again and compares.
 */
#include "platform/console.h"
#include "tests/hostile/hostile_support.h"

#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>

#include <gtest/gtest-spi.h>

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

// nftw passes its callback no user pointer, so the target map and the root's length travel in
// these globals. Only one walk may run at a time.
Snapshot* walking = nullptr;
std::size_t walkRootLength = 0;

int recordEntry(const char* path, const struct stat* st, int type, struct FTW*) {
  std::string full = path;
  // With root "/t/p/", the path "/t/p/DATA/x" becomes "DATA/x". The root itself gets the key "",
  // and the size test keeps substr in range.
  std::string rel = full.size() > walkRootLength ? full.substr(walkRootLength) : std::string();
  std::string desc;
  // Links are tested first and recorded by their target text, so retargeting one shows up as a
  // change.
  if (type == FTW_SL || S_ISLNK(st->st_mode)) {
    char target[4096];
    // readlink adds no terminating zero and returns -1 on failure, so the length comes from n and
    // a failure gives an empty target.
    ssize_t n = ::readlink(path, target, sizeof target);
    desc = "link:" + std::string(target, n > 0 ? static_cast<std::size_t>(n) : 0);
  } else if (S_ISDIR(st->st_mode)) {
    // The mode is printed in decimal: 0755 gives "dir:493".
    desc = "dir:" + std::to_string(st->st_mode & 07777);
  } else if (S_ISREG(st->st_mode)) {
    std::string bytes;
    kvl::readWholeFile(path, bytes);
    desc = "file:" + std::to_string(st->st_mode & 07777) + ":" + bytes;
  } else {
    desc = "other";
  }
  (*walking)[rel] = std::move(desc);
  // A value other than zero would stop the walk and cut the snapshot short.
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

// Each path is listed once: removed or altered ones first, then added ones. Before {a:1, b:1} and
// after {b:2, c:1} give a, b, c.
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

namespace {
constexpr uid_t Nobody = 65534;

void applyInChild(const ChildOptions& options) {
  // A limit of 0 counts as a limit. The ignored signal stays ignored across execv, so it also
  // holds for a program started by runChild.
  if (options.fileSizeLimit >= 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit lim{static_cast<rlim_t>(options.fileSizeLimit), static_cast<rlim_t>(options.fileSizeLimit)};
    ::setrlimit(RLIMIT_FSIZE, &lim);
  }
  if (options.unprivileged && ::geteuid() == 0) {
    // The group goes first, since after setuid the process may no longer change it. Exiting with
    // 125 keeps the body from running as root, where file modes would not bind.
    if (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0) _exit(125);
  }
}

// Waits for the child, killing it when asked to or when it runs too long;
// drains `out` (when given) and `checks` meanwhile.
int waitChild(pid_t pid, long killAfterMicros, int out = -1, std::string* text = nullptr,
              ChildChecks* checks = nullptr) {
  timespec start{};
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  bool killed = false;
  char buf[4096];
  for (;;) {
    // Draining on each round keeps the pipe from filling up; a child blocked on a full pipe would
    // never exit.
    if (checks) checks->drain();
    // `out` must be non-blocking, or this read would stall the loop and the kill time would pass
    // unnoticed. `text` must be given along with it.
    if (out >= 0) {
      ssize_t n;
      while ((n = ::read(out, buf, sizeof buf)) > 0) text->append(buf, static_cast<std::size_t>(n));
    }
    int ws = 0;
    pid_t r = ::waitpid(pid, &ws, WNOHANG);
    if (r == pid) {
      // The child may have written between the last read and its exit, so both pipes are read once
      // more.
      if (checks) checks->drain();
      if (out >= 0) {
        ssize_t n;
        while ((n = ::read(out, buf, sizeof buf)) > 0) text->append(buf, static_cast<std::size_t>(n));
      }
      // Death by a signal is reported as a shell does it: SIGKILL, signal 9, gives 137.
      return WIFEXITED(ws) ? WEXITSTATUS(ws) : WIFSIGNALED(ws) ? 128 + WTERMSIG(ws) : -1;
    }
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // The nanosecond part may be negative: from 5.9 s to 7.1 s it is 2000000 - 800000 = 1200000.
    long micros = (now.tv_sec - start.tv_sec) * 1000000L + (now.tv_nsec - start.tv_nsec) / 1000;
    if (!killed && ((killAfterMicros >= 0 && micros >= killAfterMicros) || micros > 120L * 1000000L)) {
      ::kill(pid, SIGKILL);
      // The loop goes on after the kill until waitpid reaps the child. A child that ended just
      // before the signal still reports its own status.
      killed = true;
    }
    // Polls every 0.1 ms while a requested kill is pending, so that it lands close to its time,
    // and every 2 ms otherwise.
    timespec nap{0, killAfterMicros >= 0 && !killed ? 100000L : 2000000L};
    ::nanosleep(&nap, nullptr);
  }
}
}  // namespace

ProcessResult runChild(const std::vector<std::string>& argv, const ChildOptions& options) {
  ProcessResult result;
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return result;
  pid_t pid = ::fork();
  if (pid == 0) {
    int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, 0);
    ::dup2(pipeFds[1], 1);
    ::dup2(pipeFds[1], 2);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    if (::chdir("/") != 0) _exit(126);
    ::setenv("LC_ALL", "C", 1);
    // putenv keeps the pointer instead of copying, so the strings in `options` must live until
    // execv. Coming after LC_ALL, an entry here can override it.
    for (const auto& e : options.env) ::putenv(const_cast<char*>(e.c_str()));
    applyInChild(options);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    // Reached only when execv fails. _exit skips the exit handlers and stdio buffers inherited
    // from the parent, which would otherwise run or print twice.
    _exit(127);
  }
  ::close(pipeFds[1]);
  ::fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
  // The wait ends when the child is reaped, not at the end of the pipe, so a grandchild still
  // holding the write end cannot hang it.
  result.status = waitChild(pid, options.killAfterMicros, pipeFds[0], &result.out);
  ::close(pipeFds[0]);
  return result;
}

ChildChecks::ChildChecks() {
  if (::pipe(fds_) != 0) {
    // With both ends at -1, drain reads nothing, exitStatus gets no stream and the destructor
    // closes nothing.
    fds_[0] = fds_[1] = -1;
    ADD_FAILURE() << "no pipe for the child's checks";
  }
}

ChildChecks::~ChildChecks() {
  for (int fd : fds_)
    if (fd >= 0) ::close(fd);
}

void ChildChecks::inChild() {
  ::close(fds_[0]);
  fds_[0] = -1;
  // Every check of the child lands in results_; the child leaves with
  // _exit, so the reporter is never taken down.
  results_ = std::make_unique<::testing::TestPartResultArray>();
  // Only checks made on the calling thread are captured. The reporter writes into results_, which
  // therefore has to outlive it.
  new ::testing::ScopedFakeTestPartResultReporter(::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD,
                                                  results_.get());
}

int ChildChecks::exitStatus(int status) const {
  bool failed = false;
  std::FILE* out = ::fdopen(fds_[1], "w");
  for (int i = 0; results_ && i < results_->size(); ++i) {
    const ::testing::TestPartResult& r = results_->GetTestPartResult(i);
    if (!r.failed()) continue;
    failed = true;
    // Without a stream the texts are lost, but `failed` still turns a status of 0 into
    // ChildCheckFailed.
    if (out)
      std::fprintf(out, "%s:%d: %s\n", r.file_name() ? r.file_name() : "?", r.line_number(), r.message());
  }
  kvl::console::flush();
  // Pushes the texts into the pipe, as _exit flushes nothing. A long report blocks here until the
  // parent drains it.
  std::fflush(nullptr);
  return status == 0 && failed ? ChildCheckFailed : status;
}

void ChildChecks::drain() {
  if (fds_[1] >= 0) {
    // The parent's copy of the write end: once closed, the pipe ends with the child.
    ::close(fds_[1]);
    // Marks the end as closed, so this block runs once and the destructor does not close the
    // descriptor again. Only the parent may call drain: in the child it would close the end that
    // exitStatus writes to.
    fds_[1] = -1;
    ::fcntl(fds_[0], F_SETFL, O_NONBLOCK);
  }
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fds_[0], buf, sizeof buf)) > 0) text_.append(buf, static_cast<std::size_t>(n));
}

void ChildChecks::collect() {
  drain();
  if (!text_.empty()) ADD_FAILURE() << "checks failed in the forked child:\n" << text_;
  // A second collect then reports nothing twice.
  text_.clear();
}

int forkChild(const std::function<int()>& body, const ChildOptions& options) {
  // Text still buffered at the fork would exist in both processes, and exitStatus flushes the
  // child's copy too, so it would be printed twice.
  kvl::console::flush();
  std::fflush(nullptr);
  ChildChecks checks;
  pid_t pid = ::fork();
  if (pid == 0) {
    checks.inChild();
    int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    applyInChild(options);
    // The body works on a copy of the test's memory: the parent sees its file changes, status and
    // failed checks, but no variable it sets.
    int status = body();
    _exit(checks.exitStatus(status));
  }
  // A killed child never reaches exitStatus, so its failed checks are lost and only 137 remains.
  int status = waitChild(pid, options.killAfterMicros, -1, nullptr, &checks);
  checks.collect();
  return status;
}

void giveToNobody(const std::string& root) {
  if (::geteuid() != 0) return;
  struct Walk {
    static int chownEntry(const char* path, const struct stat*, int, struct FTW*) {
      // lchown changes a link itself, not its target, which may lie outside the tree. An error is
      // nonzero and ends the walk.
      return ::lchown(path, Nobody, Nobody);
    }
  };
  ::nftw(root.c_str(), Walk::chownEntry, 32, FTW_PHYS);
}

void HostileTest::SetUp() {
  parent_ = makeTempDir("kvl-hostile");
  canaryDir_ = makeTempDir("kvl-canary");
  for (const char* name : CanaryNames) {
    // The log path is absolute because programs run from other directories. Here echo is the
    // shell's builtin, so a canary does not start the echo canary.
    std::string script = "#!/bin/sh\necho \"" + std::string(name) + " $*\" >> '" + canaryDir_ + "log'\n";
    writeFile(canaryDir_ + name, script);
    ::chmod((canaryDir_ + name).c_str(), 0755);
  }
  // The installation is made inside the parent, so that the snapshot sees
  // its surroundings too.
  const char* old = std::getenv("TMPDIR");
  // Remembered separately so that an unset TMPDIR is unset again afterwards, not left empty.
  hadTmpdir_ = old != nullptr;
  if (old) savedTmpdir_ = old;
  std::string p = parent_.substr(0, parent_.size() - 1);
  ::setenv("TMPDIR", p.c_str(), 1);
  install_ = std::make_unique<TempInstall>(
      std::vector<std::string>{"kvlavaa", "PKUNZIP", "kvlclean", "kvlvast", "PKZIP"});
  if (hadTmpdir_) ::setenv("TMPDIR", savedTmpdir_.c_str(), 1);
  else ::unsetenv("TMPDIR");
  // With parent "/t/p/" and installation "/t/p/i/" this is "i/", the form in which snapshot keys
  // begin.
  installName_ = install_->dir().substr(parent_.size());
  install_->writeIni();
  writeFile(parent_ + "victim.txt", "Asennuksen ulkopuolella\r\n");
}

void HostileTest::TearDown() {
  // The installation lies inside parent_, so it is taken down before that tree is removed.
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
  // A child run as nobody may not enter the test's own directory (a clone
  // under a private directory): it goes to "/", which every test can leave.
  if (::chdir(old.c_str()) != 0) {
    EXPECT_EQ(::chdir("/"), 0) << "cannot go back to " << old;
  }
  return ended;
}

ProcessResult HostileTest::run(const std::string& program, std::string_view input) {
  ProcessResult r = install_->run(program, {}, input, {"PATH=" + canaryDir_.substr(0, canaryDir_.size() - 1)});
  EXPECT_FALSE(r.timedOut) << program << " hung:\n" << r.out;
  EXPECT_LT(r.status, 128) << program << " died of a signal:\n" << r.out;
  // Sanitizer reports are searched for in the text too, since a "runtime error" line need not
  // change the exit status.
  EXPECT_EQ(r.out.find("Sanitizer"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("runtime error"), std::string::npos) << r.out;
  return r;
}

ProcessResult HostileTest::runWith(const std::string& program, ChildOptions options) {
  options.env.push_back("PATH=" + canaryPath());
  ProcessResult r = runChild({install_->dir() + program}, options);
  // A run with a kill time may well end in 137, so death by a signal counts as a failure only
  // without one.
  if (options.killAfterMicros < 0) {
    EXPECT_LT(r.status, 128) << program << " died of a signal:\n" << r.out;
  }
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

// A failed ASSERT here returns from this helper only; the calling test goes on unless it checks
// for fatal failures.
void HostileTest::importGood(const QwkPacket& packet) {
  putPacket("TESTBBS.QWK", packet.files());
  ProcessResult r = run("kvlavaa");
  ASSERT_EQ(r.status, 0) << r.out;
  ASSERT_NE(r.out.find("uutta"), std::string::npos) << r.out;
  ASSERT_FALSE(kvl::fileExists(install_->path("PAKETIT/TESTBBS.QWK"))) << r.out;
}

void HostileTest::takeSnapshot() { before_ = snapshotTree(parent_); }

// Needs takeSnapshot first; against an empty before_ each existing entry would count as added.
// Matching is by prefix: "DATA/" covers "DATA/X.IND" but not the entry of the directory DATA
// itself.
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

void expectBaseConsistent(const std::string& dataDir, const std::string& id) {
  EXPECT_EQ(baseInconsistency(dataDir, id), "") << "base " << dataDir << id;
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
    // Odd messages go to conference 1 and even ones to 0, so the first message is in conference 1.
    m.conference = i % 2;
    char s[32];
    // Stem "Vanha" gives "Vanha0001". The buffer holds 31 characters, so a stem over 27 would lose
    // digits and make subjects repeat.
    std::snprintf(s, sizeof s, "%s%04d", stem.c_str(), i);
    m.subject = s;
    m.lines = {"Viesti " + std::to_string(i), "Toinen rivi"};
    p.messages.push_back(m);
  }
  return p;
}

}  // namespace kvl::test
