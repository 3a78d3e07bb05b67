// What the mail run shows: on a terminal one line per running transfer,
// redrawn in place, with finished steps printed above them; otherwise only
// a line per finished step.
#pragma once

#include <curl/curl.h>

#include <string>
#include <vector>

namespace kvl {

class StatusView {
 public:
  explicit StatusView(bool live) : live_(live) {}
  bool live() const { return live_; }
  // A finished step, code page 437; stays on the screen.
  void finishedLine(const std::string& text);
  // The running transfers' lines in place of the ones shown before.
  void show(const std::vector<std::string>& lines);

 private:
  void erase();
  bool live_;
  int shown_ = 0;
};

// "<ID>  <what>  <bytes> tavua  [<percent> %  ]<rate>".
std::string progressLine(const std::string& id, const std::string& what, curl_off_t done, curl_off_t total,
                         double seconds);

}  // namespace kvl
