/*
 * Runs the helper processes and ports that the transfer tests talk to. Child programs start
 * through one fork helper and are reaped through one polling wait, which the host and background
 * classes share. A host is started with a port file in its own temporary directory, and the
 * constructor polls that file until a port number appears, so a caller checks running() before
 * using url(). Both classes set their process id to -1 once the child is reaped, which keeps a
 * later stop or destructor from signalling an id that is no longer theirs.
 */
#include "tests/transfer/test_host.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "tests/support/temp_install.h"

namespace kvl::test {

namespace {

// Trailing line ends are stripped so the result can be pasted into a longer string, as the pin is.
// A pipe that cannot be opened gives an empty string, and the command's exit status is not
// reported.
std::string commandOutput(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buf[512];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  ::pclose(p);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// Waits for a child at most `seconds`; -1 when it is still running.
int waitChild(pid_t pid, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    // A child ended by a signal gives 128 plus its number, so SIGKILL (9) gives 137.
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (r < 0) return -2;
    // Tested after waitpid, so a wait of 0 seconds still polls once and reaps a child that has
    // already ended.
    if (std::chrono::steady_clock::now() >= end) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

pid_t spawn(const std::vector<std::string>& argv, const std::string& cwd, const std::vector<std::string>& env,
            const std::string& outputFile) {
  const pid_t pid = ::fork();
  // The parent leaves here, also with -1 when fork fails; everything below runs in the child.
  if (pid != 0) return pid;
  // Opened before cwd is handed on, so a relative output path is resolved in the parent's
  // directory.
  const int out = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int in = ::open("/dev/null", O_RDONLY);
  if (out >= 0) {
    ::dup2(out, 1);
    ::dup2(out, 2);
  }
  if (in >= 0) ::dup2(in, 0);
  execInChild(argv, cwd, env);
}

}  // namespace

const Certificate& testCertificate() {
  // Made once per test program; its directory goes when the program ends.
  struct Made {
    Certificate c;
    std::string dir = makeTempDir("kvlcert");
    Made() {
      c.cert = dir + "cert.pem";
      c.key = dir + "key.pem";
      commandOutput("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj "
                    "/CN=127.0.0.1 -keyout " + c.key + " -out " + c.cert + " 2>/dev/null");
      // The pin is the base64 SHA-256 of the public key in DER form, the notation curl takes for a
      // pinned key.
      c.pin = "sha256//" + commandOutput("openssl x509 -in " + c.cert +
                                         " -pubkey -noout | openssl pkey -pubin -outform der | "
                                         "openssl dgst -sha256 -binary | base64");
    }
    ~Made() { removeTree(dir); }
  };
  static const Made made;
  return made.c;
}

TestHost::TestHost(const std::string& root, const HostOptions& options) : mode_(options.mode) {
  dir_ = makeTempDir("kvlhost");
  std::vector<std::string> argv = {"/usr/bin/python3", KVL_TEST_HOST, "--mode", options.mode, "--root", root,
                                   "--port-file", dir_ + "port", "--password", options.password};
  if (options.mode == "ftps" || options.mode == "https") {
    const Certificate& c = testCertificate();
    argv.insert(argv.end(), {"--cert", c.cert, "--key", c.key});
  }
  argv.insert(argv.end(), options.extra.begin(), options.extra.end());
  pid_ = spawn(argv, "/", {}, dir_ + "log");
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (std::chrono::steady_clock::now() < end) {
    const std::string port = readFile(dir_ + "port");
    if (!port.empty()) {
      port_ = std::stoi(port);
      return;
    }
    // A host that ends before giving a port stops the wait early. The poll has reaped it, so the
    // id is cleared.
    if (waitChild(pid_, 0) != -1) {
      pid_ = -1;
      return;
    }
    // When the 15 seconds run out port_ stays 0 and pid_ stays set, so stop() still ends the
    // child.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

TestHost::~TestHost() {
  stop();
  removeTree(dir_);
}

// May be called again, or by the destructor after a test has called it: the second call finds no
// process id.
void TestHost::stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  if (waitChild(pid_, 5) == -1) {
    ::kill(pid_, SIGKILL);
    // Collects the killed child, which would otherwise remain a zombie.
    waitChild(pid_, 5);
  }
  pid_ = -1;
}

std::string TestHost::url() const {
  const std::string scheme = mode_ == "ftps" ? "ftp" : mode_;
  return scheme + "://kalle@127.0.0.1:" + std::to_string(port_) + "/";
}

std::string TestHost::log() const { return readFile(dir_ + "log"); }

SilentPort::SilentPort() {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  // Port 0 in the bind lets the system pick a free one, read back with getsockname. The backlog
  // lets the kernel complete connections that nobody accepts, so a client connects and then waits.
  // If a step fails port_ stays 0.
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 8) == 0 &&
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port_ = ntohs(a.sin_port);
}

SilentPort::~SilentPort() {
  if (fd_ >= 0) ::close(fd_);
}

int closedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  // Bound only to learn a free number and never listened on, so a connection to it is refused; 0
  // when no port was obtained.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  ::close(fd);
  return port;
}

Background::Background(const std::vector<std::string>& argv, const std::string& cwd,
                       const std::vector<std::string>& env, const std::string& outputFile)
    : pid_(spawn(argv, cwd, env, outputFile)) {}

Background::~Background() {
  // The zero-second wait reaps a child that has already ended, so only one still running is
  // killed.
  if (pid_ > 0 && wait(0) == -1) {
    ::kill(pid_, SIGKILL);
    wait(5);
  }
}

int Background::wait(int seconds) {
  if (pid_ <= 0) return -2;
  const int status = waitChild(pid_, seconds);
  if (status != -1) pid_ = -1;
  return status;
}

}  // namespace kvl::test
