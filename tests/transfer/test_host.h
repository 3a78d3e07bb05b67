// The tests' board host (test_host.py) as a child process on a free port
// of 127.0.0.1, stopped when the object goes; and the self-signed
// certificate the TLS hosts use, with its public-key pin.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace kvl::test {

struct Certificate {
  std::string cert, key;  // PEM files
  std::string pin;        // "sha256//<base64>" of the public key
};

// Made once per test program, with openssl, in a directory of its own.
const Certificate& testCertificate();

struct HostOptions {
  std::string mode = "ftp";  // ftp, ftps, http, https
  std::vector<std::string> extra;  // --cut-download N, --html, --slow ...
  std::string password = "salainen";
};

class TestHost {
 public:
  // Serves `root` (files named as the board serves them); waits at most
  // 15 s for the port.
  TestHost(const std::string& root, const HostOptions& options = {});
  ~TestHost();
  TestHost(const TestHost&) = delete;
  TestHost& operator=(const TestHost&) = delete;
  bool running() const { return port_ > 0; }
  int port() const { return port_; }
  // "<scheme>://kalle@127.0.0.1:<port>/", ftp and ftps hosts both as ftp://.
  std::string url() const;
  std::string log() const;
  void stop();

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  std::string mode_, dir_;
};

// A port of 127.0.0.1 that listens and never answers (no accept).
class SilentPort {
 public:
  SilentPort();
  ~SilentPort();
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// A port of 127.0.0.1 on which nothing listens.
int closedPort();

// A program started in the background with its output to a file.
class Background {
 public:
  Background(const std::vector<std::string>& argv, const std::string& cwd, const std::vector<std::string>& env,
             const std::string& outputFile);
  ~Background();
  pid_t pid() const { return pid_; }
  // Waits at most `seconds`; the exit status (128 + signal), -1 on timeout.
  int wait(int seconds);

 private:
  pid_t pid_ = -1;
};

}  // namespace kvl::test
