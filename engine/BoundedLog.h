#pragma once
// A log that keeps its newest entries up to a bound and counts the older ones it let go. Its
// storage is taken whole when it is made, so adding an entry never allocates: a log written all
// through a long session (ten hours of play) stays the size it started at.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ovl {

template <class T>
class BoundedLog {
 public:
  explicit BoundedLog(std::size_t bound) : bound(bound == 0 ? 1 : bound) { entries.reserve(this->bound); }

  void Add(const T& entry) {
    ++added;
    if (entries.size() < bound) {
      entries.push_back(entry);
      return;
    }
    entries[oldest] = entry;  // the oldest entry gives way
    oldest = (oldest + 1) % bound;
  }
  void Clear() {
    entries.clear();
    oldest = 0;
    added = 0;
  }

  // Oldest first.
  template <class F>
  void ForEach(F f) const {
    for (std::size_t i = 0; i < entries.size(); ++i) f(entries[(oldest + i) % entries.size()]);
  }
  std::size_t Size() const { return entries.size(); }
  std::size_t Bound() const { return bound; }
  // Entries added in all, kept or not; changes with every entry.
  std::uint64_t Added() const { return added; }
  // Entries let go to keep the bound.
  std::uint64_t Dropped() const { return added - entries.size(); }

 private:
  std::size_t bound;
  std::vector<T> entries;
  std::size_t oldest = 0;  // where the oldest kept entry is, once the log is full
  std::uint64_t added = 0;
};

}  // namespace ovl
