/*
 * Keeps three bit sets over the message table and searches them a 64-bit word at a time. A build
 * sizes the sets for the message count and then fills whole words from the entries' flags; after
 * that, each flag change has to be passed to update(), since the searches read only the bits and
 * not the entries.
 */
#include "reader/message_finder.h"

#include <algorithm>

namespace kvl {

int MessageBits::nextFrom(int from) const {
  if (from < 0) from = 0;
  std::size_t w = static_cast<std::size_t>(from) / 64;
  if (w >= words_.size()) return -1;
  // Drops the bits below `from`: for 70 the word is 1 and the shift 6, so messages 64 to 69 are
  // left out.
  std::uint64_t bits = words_[w] & (~std::uint64_t(0) << (from % 64));
  while (bits == 0) {
    if (++w >= words_.size()) return -1;
    bits = words_[w];
  }
  return static_cast<int>(w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits)));
}

int MessageBits::previousFrom(int from) const {
  if (from < 0 || words_.empty()) return -1;
  std::size_t w = static_cast<std::size_t>(from) / 64;
  int bit = from % 64;
  // A start past the end becomes the top bit of the last word.
  if (w >= words_.size()) {
    w = words_.size() - 1;
    bit = 63;
  }
  // Keeps bits 0 to `bit`. Bit 63 has its own case because shifting a 64-bit value by 64 is
  // undefined.
  std::uint64_t bits = words_[w] & (bit == 63 ? ~std::uint64_t(0) : ((std::uint64_t(1) << (bit + 1)) - 1));
  while (bits == 0) {
    if (w == 0) return -1;
    bits = words_[--w];
  }
  return static_cast<int>(w * 64 + 63 - static_cast<std::size_t>(__builtin_clzll(bits)));
}

void MessageFinder::reset(int messageCount) {
  count = messageCount;
  firstInArea.reset(count);
  unread.reset(count);
  personal.reset(count);
}

void MessageFinder::buildWords(const MessageEntry* entries, std::size_t firstWord, std::size_t endWord) {
  // Sixty-four entries to a word, each word stored once.
  for (std::size_t word = firstWord; word < endWord; ++word) {
    const int base = static_cast<int>(word * 64);
    std::uint64_t first = 0, unreadBits = 0, personalBits = 0;
    // The last word may be partly used: with 70 messages word 1 takes 6 entries, and its other
    // bits stay 0, so no search returns an index past the table.
    const int n = std::min(64, count - base);
    for (int k = 0; k < n; ++k) {
      const std::uint8_t f = entries[base + k].flags;
      const std::uint64_t bit = std::uint64_t(1) << k;
      if (f & MessageFlag::FirstInArea) first |= bit;
      if ((f & (MessageFlag::Present | MessageFlag::Read)) == MessageFlag::Present) unreadBits |= bit;
      if ((f & (MessageFlag::Present | MessageFlag::Personal)) == (MessageFlag::Present | MessageFlag::Personal))
        personalBits |= bit;
    }
    firstInArea.setWord(word, first);
    unread.setWord(word, unreadBits);
    personal.setWord(word, personalBits);
  }
}

void MessageFinder::build(const MessageEntry* entries, int messageCount) {
  reset(messageCount);
  buildWords(entries, 0, static_cast<std::size_t>((count + 63) / 64));
}

void MessageFinder::update(int index, const MessageEntry& e) {
  if (index < 0 || index >= count) return;
  const bool present = (e.flags & MessageFlag::Present) != 0;
  firstInArea.set(index, (e.flags & MessageFlag::FirstInArea) != 0);
  unread.set(index, present && !(e.flags & MessageFlag::Read));
  personal.set(index, present && (e.flags & MessageFlag::Personal));
}

}  // namespace kvl
