// A throw-away installation directory for tests that run the real programs.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kvl::test {

// A fresh directory under $TMPDIR (or /tmp), ending in '/'.
std::string makeTempDir(std::string_view prefix = "kvl");
void removeTree(const std::string& dir);

// An installation directory for in-process tests: a fresh directory with
// DATA/ and REPLY/, current from the construction to leave() (or the end),
// when the earlier current directory comes back and the tree goes.
class CurrentInstallDir {
 public:
  explicit CurrentInstallDir(std::string_view prefix = "kvl");
  ~CurrentInstallDir() { leave(); }
  CurrentInstallDir(const CurrentInstallDir&) = delete;
  CurrentInstallDir& operator=(const CurrentInstallDir&) = delete;

  // False when a directory could not be made or entered.
  bool entered() const { return entered_; }
  // Ends in '/'.
  const std::string& dir() const { return dir_; }
  // False when the earlier directory could not be made current again ("/"
  // is then). Later calls do nothing.
  bool leave();

 private:
  std::string dir_;
  std::string oldDir_;
  bool entered_ = false;
  bool left_ = false;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, std::string_view bytes);
// Lines joined with CR LF, each one ended by it.
std::string crlfLines(const std::vector<std::string>& lines);

// What a program left in a directory. `dir` ends in '/'; hidden names are
// the leftovers of an interrupted safe replace.
// Every name in it, hidden ones included, in the directory's order.
std::vector<std::string> entryNames(const std::string& dir);
// The names that are not hidden, sorted.
std::vector<std::string> visibleNames(const std::string& dir);
int hiddenCount(const std::string& dir);
// The files that are not hidden, by name, with their bytes.
using Files = std::map<std::string, std::string>;
Files visibleFiles(const std::string& dir);
// Back to exactly `files`, every other entry removed; how many of the
// removed ones were hidden.
int restoreFiles(const std::string& dir, const Files& files);

struct ProcessResult {
  int status = -1;   // exit status, 128 + signal, or -1 when it could not run
  std::string out;   // standard output and standard error, interleaved
  bool timedOut = false;
};

// Runs argv with `input` on standard input, in `cwd`, with LC_ALL=C and
// any extra NAME=VALUE entries; killed after `timeoutSeconds`.
// With `signalWhenShown`, that signal is sent once the output holds its
// text, and standard input stays open after the input, so a key wait waits.
struct SignalWhenShown {
  std::string shown;
  int signal;
};
ProcessResult runProcess(const std::vector<std::string>& argv, std::string_view input = {},
                         const std::string& cwd = "/", const std::vector<std::string>& env = {},
                         int timeoutSeconds = 60, const SignalWhenShown* signalWhenShown = nullptr);

// In a forked child whose standard files are set: changes to `cwd`, sets
// LC_ALL=C and the extra NAME=VALUE entries, and becomes argv (126: no
// such directory, 127: could not be started).
[[noreturn]] void execInChild(const std::vector<std::string>& argv, const std::string& cwd,
                              const std::vector<std::string>& env);

// An installation: copies of the programs (they find their directory
// through /proc/self/exe, so a link would not do), DATA/ and REPLY/.
class TempInstall {
 public:
  explicit TempInstall(const std::vector<std::string>& programs = {});
  ~TempInstall();
  TempInstall(const TempInstall&) = delete;
  TempInstall& operator=(const TempInstall&) = delete;

  const std::string& dir() const { return dir_; }
  std::string path(std::string_view relative) const { return dir_ + std::string(relative); }

  // Copies a program from the build's bin directory.
  void installProgram(const std::string& name);

  // The 11 KUVELO.INI lines of a working installation inside dir():
  // packets in PAKETIT/, reply packets in VASTAUS/, archivers in dir(),
  // saves in TALLENNA/, work directory TMP/ (all four created).
  std::vector<std::string> defaultIniLines() const;
  void writeIni(const std::vector<std::string>& lines);
  void writeIni() { writeIni(defaultIniLines()); }

  // Runs an installed program from another current directory.
  ProcessResult run(const std::string& program, const std::vector<std::string>& args = {},
                    std::string_view input = {}, const std::vector<std::string>& env = {}) const;

 private:
  std::string dir_;
};

// The build's bin directory (the programs and the archivers).
std::string binDir();

}  // namespace kvl::test
