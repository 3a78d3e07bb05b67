// The key decoder on what a terminal may send, bytes and pauses: 0xFF is a
// wait that ran out (nothing came in time), 0xFE a key the terminal
// database already decoded, 0xFD and two bytes a character above U+00FF,
// any other byte that character. Every key decoded is a character 1-255
// or an extended key (or the key for a character with no form here); a
// character that stands for several keys ("..." for an ellipsis) puts
// back no more than two, so the decoding ends; a pause after an Esc makes
// it a lone Esc.
#include <deque>

#include "fuzz/fuzz_support.h"
#include "toolkit/key_decoder.h"

using namespace kvl;

namespace {
class Script : public KeySource {
 public:
  std::deque<int> items;
  int reads = 0;
  int next(int waitMs) override {
    ++reads;
    KVL_FUZZ_CHECK(waitMs >= 0 && waitMs <= 1000);
    if (items.empty()) return NoInput;
    const int v = items.front();
    if (v == OtherKey) return OtherKey;  // stays for the following read
    items.pop_front();
    return v;
  }
  void putBack(char32_t ch) override {
    KVL_FUZZ_CHECK(ch != 0);
    items.push_front(static_cast<int>(ch));
  }
};

bool isKey(int k) {
  return (k >= 1 && k <= 255) || (k >= ExtendedKeyBase && k <= ExtendedKeyBase + 255) || k == Key::Unconvertible;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Script source;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0xFF) {
      source.items.push_back(KeySource::NoInput);
    } else if (data[i] == 0xFE) {
      source.items.push_back(KeySource::OtherKey);
    } else if (data[i] == 0xFD && i + 2 < size) {
      source.items.push_back((data[i + 1] << 8) | data[i + 2]);
      i += 2;
    } else {
      source.items.push_back(data[i]);
    }
  }
  // As the terminal's reader does: a pause or a decoded key is no key of
  // ours; anything else starts one.
  std::size_t rounds = 0;
  while (!source.items.empty()) {
    KVL_FUZZ_CHECK(++rounds <= 3 * size + 1);
    const std::size_t before = source.items.size();
    const int first = source.items.front();
    source.items.pop_front();
    if (first == KeySource::NoInput || first == KeySource::OtherKey) continue;
    const bool esc = first == 0x1B;
    const bool pauseNext = !source.items.empty() && source.items.front() == KeySource::NoInput;
    const int key = decodeKey(static_cast<char32_t>(first), source);
    KVL_FUZZ_CHECK(key == -1 || isKey(key));
    KVL_FUZZ_CHECK(source.items.size() <= before + 1);
    if (esc && pauseNext) KVL_FUZZ_CHECK(key == Key::Esc);
  }
  return 0;
}
