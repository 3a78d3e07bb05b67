/*
 * Drives a tmux server by running the tmux client once per request. Each call goes through run(),
 * which names the private socket, so a session is shared between calls only through that server.
 * Screen checks capture the pane anew each time, and the waits repeat them until they hold or the
 * tries run out.
 */
#include "tests/support/tmux_session.h"

#include <unistd.h>

#include <chrono>
#include <thread>

namespace kvl::test {

namespace {
template <typename F>
bool poll(F done) {
  // 100 tries with 100 ms between them make about ten seconds, plus the time the checks themselves
  // take.
  for (int i = 0; i < 100; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}
}  // namespace

bool TmuxSession::available() {
  return runProcess({"/bin/sh", "-c", "command -v tmux"}, {}, "/", {}, 10).status == 0;
}

ProcessResult TmuxSession::run(const std::vector<std::string>& args) const {
  // The empty configuration file keeps the user's own tmux settings from changing the test.
  std::vector<std::string> argv{"/usr/bin/env", "tmux", "-S", socket_, "-f", "/dev/null"};
  argv.insert(argv.end(), args.begin(), args.end());
  return runProcess(argv, {}, "/", {"LC_ALL=C.UTF-8", "LANG=C.UTF-8"}, 10);
}

ProcessResult TmuxSession::start(const std::string& command, int columns, int rows) const {
  return run({"new-session", "-d", "-x", std::to_string(columns), "-y", std::to_string(rows), "-s", "t", command});
}

void TmuxSession::kill() const {
  run({"kill-server"});
  ::unlink(socket_.c_str());
}

std::string TmuxSession::pane() const { return run({"capture-pane", "-p", "-t", "t"}).out; }

std::string TmuxSession::line(int row) const {
  std::string all = pane();
  std::size_t pos = 0;
  // With "a\nb\nc\n" and row 3, pos goes 0, 2, 4 and the result is "c". A row past the captured
  // text gives an empty string.
  for (int r = 1; r < row && pos != std::string::npos; ++r) {
    pos = all.find('\n', pos);
    if (pos != std::string::npos) ++pos;
  }
  if (pos == std::string::npos) return {};
  return all.substr(pos, all.find('\n', pos) - pos);
}

bool TmuxSession::waitFor(const std::string& text) const { return poll([&] { return has(text); }); }
bool TmuxSession::waitGone(const std::string& text) const { return poll([&] { return !has(text); }); }

void TmuxSession::keys(const std::vector<std::string>& names) const {
  std::vector<std::string> args{"send-keys", "-t", "t"};
  args.insert(args.end(), names.begin(), names.end());
  run(args);
}

void TmuxSession::text(const std::string& utf8) const { run({"send-keys", "-t", "t", "-l", utf8}); }

void TmuxSession::escape() const {
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  keys({"Escape"});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

bool TmuxSession::leaveReader(const std::string& box, const std::string& menu) const {
  escape();
  if (!waitFor(box)) return false;
  keys({"Enter"});
  if (!waitFor(menu)) return false;
  escape();
  return waitFor("EXIT=0");
}

}  // namespace kvl::test
