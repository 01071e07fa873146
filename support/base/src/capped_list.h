#pragma once
// A list that keeps its newest KEPT entries: a capped append past KEPT drops the oldest. Readers
// see the kept entries as one contiguous span, oldest first, the same as a vector holding only
// them.
//
// Invariants:
// - The list is buffer_[first_, buffer_.size()); the entries before first_ are dropped ones that
//   the buffer still holds.
// - first_ < KEPT after every append. A drop only moves first_; once KEPT entries have been
//   dropped they are erased together, moving the fewer than KEPT entries kept. So an append moves
//   at most one entry on average, and a list filled only by capped appends holds at most
//   2 * KEPT - 1 entries in its buffer, which therefore stops growing.

#include <algorithm>
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

namespace velmora {

template <class T, size_t KEPT>
class CappedList {
  static_assert(KEPT > 0, "a capped list keeps at least one entry");

 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  CappedList() = default;
  CappedList(const CappedList&) = default;
  CappedList& operator=(const CappedList&) = default;
  // A moved-from list is empty, as a moved-from vector is.
  CappedList(CappedList&& other) noexcept
      : buffer_(std::move(other.buffer_)), first_(std::exchange(other.first_, 0)) {
    other.buffer_.clear();
  }
  CappedList& operator=(CappedList&& other) noexcept {
    buffer_ = std::move(other.buffer_);
    first_ = std::exchange(other.first_, 0);
    other.buffer_.clear();
    return *this;
  }

  size_t size() const { return buffer_.size() - first_; }
  bool empty() const { return buffer_.size() == first_; }

  T* data() { return buffer_.data() + first_; }
  const T* data() const { return buffer_.data() + first_; }
  T* begin() { return data(); }
  T* end() { return buffer_.data() + buffer_.size(); }
  const T* begin() const { return data(); }
  const T* end() const { return buffer_.data() + buffer_.size(); }
  T& operator[](size_t i) { return buffer_[first_ + i]; }
  const T& operator[](size_t i) const { return buffer_[first_ + i]; }
  T& front() { return buffer_[first_]; }
  const T& front() const { return buffer_[first_]; }
  T& back() { return buffer_.back(); }
  const T& back() const { return buffer_.back(); }
  std::span<const T> entries() const { return {data(), size()}; }

  // Appends `entry` and drops the oldest entries beyond the newest KEPT.
  void push_capped(const T& entry) {
    if (size() >= KEPT) first_ += size() - (KEPT - 1);
    if (first_ >= KEPT) {
      buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(first_));
      first_ = 0;
    }
    buffer_.push_back(entry);
  }

  // Appends `entry` and drops nothing: the list may hold more than KEPT until the next capped
  // append.
  void push_back(const T& entry) { buffer_.push_back(entry); }

  // The list becomes `entries`, kept whole however many there are.
  void assign(std::vector<T> entries) {
    buffer_ = std::move(entries);
    first_ = 0;
  }

  void clear() {
    buffer_.clear();
    first_ = 0;
  }

  // Room for `n` entries together with the dropped ones the buffer holds until they are erased,
  // so a list that never holds more than `n` never grows its buffer.
  void reserve(size_t n) { buffer_.reserve(n + KEPT - 1); }

  friend bool operator==(const CappedList& a, const CappedList& b) {
    return std::ranges::equal(a.entries(), b.entries());
  }

 private:
  std::vector<T> buffer_;
  size_t first_ = 0;
};

}  // namespace velmora
