#include "transfer/password.h"

#include <string.h>
#include <termios.h>
#include <unistd.h>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/stop_request.h"

namespace kvl {

using namespace literals;

Secret::~Secret() {
  // The room the text had, not only its length: a growing string may have
  // left nothing behind, but what is there now is wiped.
  text_.resize(text_.capacity());
  explicit_bzero(text_.data(), text_.size());
}

bool canAskPassword() { return ::isatty(0) == 1 && ::isatty(1) == 1; }

bool askPassword(const std::string& user, const std::string& host, Secret& out) {
  console::print("Salasana käyttäjälle %s palvelimella %s: "_cp.c_str(), printableText(user).c_str(),
                 printableText(host).c_str());
  console::flush();
  termios old{};
  const bool tty = ::tcgetattr(0, &old) == 0;
  if (tty) {
    termios quiet = old;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ICANON;
    ::tcsetattr(0, TCSAFLUSH, &quiet);
  }
  out.text().clear();
  out.text().reserve(256);
  bool ended = false;
  for (;;) {
    char c;
    const ssize_t n = ::read(0, &c, 1);
    if (n <= 0 || stopRequested()) {
      ended = true;
      break;
    }
    if (c == '\n' || c == '\r') break;
    if (out.text().size() < 255) out.text().push_back(c);
  }
  if (tty) ::tcsetattr(0, TCSAFLUSH, &old);
  console::write("\r\n");
  return !ended;
}

}  // namespace kvl
