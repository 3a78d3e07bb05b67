// Indexes built when a board is loaded, so that a key that looks for the
// next message of a kind (an area's first, an unread one, one to the user)
// skips 64 messages at a step instead of testing each.
#pragma once

#include <cstdint>
#include <vector>

#include "common/message_entry.h"

namespace kvl {

// One bit per message.
class MessageBits {
 public:
  void reset(int count) { words_.assign(static_cast<std::size_t>((count + 63) / 64), 0); }
  // Bits [64 * word, 64 * word + 64) at once.
  void setWord(std::size_t word, std::uint64_t bits) { words_[word] = bits; }
  void set(int i, bool on) {
    std::uint64_t& w = words_[static_cast<std::size_t>(i) / 64];
    const std::uint64_t bit = std::uint64_t(1) << (i % 64);
    w = on ? (w | bit) : (w & ~bit);
  }
  // The first set bit at `from` or after, -1 for none.
  int nextFrom(int from) const;
  // The last set bit at `from` or before, -1 for none.
  int previousFrom(int from) const;

 private:
  std::vector<std::uint64_t> words_;
};

struct MessageFinder {
  MessageBits firstInArea;  // FirstInArea, present or not
  MessageBits unread;       // present and not read
  MessageBits personal;     // present and addressed to the user
  int count = 0;

  void build(const MessageEntry* entries, int messageCount);
  // build() in two steps, so that slices of whole words can be filled on
  // several threads: reset, then the bits of words [firstWord, endWord).
  void reset(int messageCount);
  void buildWords(const MessageEntry* entries, std::size_t firstWord, std::size_t endWord);
  // After entry `index`'s flags changed.
  void update(int index, const MessageEntry& entry);
};

}  // namespace kvl
