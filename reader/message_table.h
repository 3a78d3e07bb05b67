// The reader's table of a board's messages: a vector of entries whose
// loader may grow it without writing the new entries first.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "common/message_entry.h"

namespace kvl {

// std::allocator, except that while a TableFill is alive on the thread a
// new entry made without a value is left as the allocation gave it: the
// loader of a million messages writes every entry itself, on several
// threads, and a first pass writing 100 MB of zeros on one thread costs
// as much as reading the index. Everywhere else a new entry is a blank
// one, as in any vector.
template <class T>
struct TableAllocator {
  using value_type = T;
  TableAllocator() = default;
  template <class U>
  TableAllocator(const TableAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return std::allocator<T>{}.allocate(n); }
  void deallocate(T* p, std::size_t n) noexcept { std::allocator<T>{}.deallocate(p, n); }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    if constexpr (sizeof...(Args) == 0) {
      // An entry is an aggregate of bytes: the allocation already holds
      // one, whose every byte the loader writes before it is read.
      if (fillingTable()) return;
    }
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  template <class U>
  bool operator==(const TableAllocator<U>&) const noexcept { return true; }

  static bool& fillingTable() {
    thread_local bool filling = false;
    return filling;
  }
};

using MessageTable = std::vector<MessageEntry, TableAllocator<MessageEntry>>;

// While alive, the table's resize() on this thread leaves the new entries
// unwritten; whoever holds it writes every one before anything reads them.
class TableFill {
 public:
  TableFill() { TableAllocator<MessageEntry>::fillingTable() = true; }
  ~TableFill() { TableAllocator<MessageEntry>::fillingTable() = false; }
  TableFill(const TableFill&) = delete;
  TableFill& operator=(const TableFill&) = delete;
};

}  // namespace kvl
