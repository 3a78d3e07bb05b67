// A board's password asked at the terminal, without echo. It stays in
// memory only and is wiped when its holder goes.
#pragma once

#include <string>

namespace kvl {

class Secret {
 public:
  Secret() = default;
  ~Secret();
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;
  std::string& text() { return text_; }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// True when standard input and output are a terminal, where it can be asked.
bool canAskPassword();

// Prints the Finnish prompt for `user` at `host` and reads one line with
// echo off. False at end of input or a stop.
bool askPassword(const std::string& user, const std::string& host, Secret& out);

}  // namespace kvl
