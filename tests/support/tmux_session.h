// A detached tmux server of a test's own, for driving a real program on a
// real terminal: keys in with send-keys, the screen back with capture-pane.
// Every wait has a limit; the server is killed when the object goes.
#pragma once

#include <string>
#include <vector>

#include "tests/support/temp_install.h"

namespace kvl::test {

class TmuxSession {
 public:
  // The socket lives at `socketPath` (in the test's own directory), so no
  // other server is met and nothing is left behind.
  explicit TmuxSession(std::string socketPath) : socket_(std::move(socketPath)) {}
  ~TmuxSession() { kill(); }
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  static bool available();

  ProcessResult run(const std::vector<std::string>& args) const;
  // An 80 x 25 session "t" running `command` through the shell.
  ProcessResult start(const std::string& command, int columns = 80, int rows = 25) const;
  void kill() const;

  std::string pane() const;
  // The pane's row (1-based), without its line end.
  std::string line(int row) const;
  bool has(const std::string& text) const { return pane().find(text) != std::string::npos; }
  // Wait at most about ten seconds for `text` to show, or to leave.
  bool waitFor(const std::string& text) const;
  bool waitGone(const std::string& text) const;

  void keys(const std::vector<std::string>& names) const;
  void text(const std::string& utf8) const;
  // A lone Esc must stand apart from the keys around it, or curses takes
  // it for the start of a sequence.
  void escape() const;
  // Leaves a board and the reader run by the session's "...; echo EXIT=$?"
  // command: Esc, Enter on the packet update box once `box` shows, Esc on
  // the menu once `menu` shows, then the exit status 0. False at the first
  // step that does not come.
  bool leaveReader(const std::string& box = "kaikki luetut", const std::string& menu = "Valitse BBS") const;

 private:
  std::string socket_;
};

}  // namespace kvl::test
