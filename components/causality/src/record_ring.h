#pragma once
// The records of one tier of a causal store, oldest first, in a circle of slots. A record that
// leaves the front stays constructed in its slot, so the record written there next reuses its
// texts' and lists' buffers: a store that appends and archives at a steady pace allocates for
// its records only while its slots still grow. The slots grow to the most records ever held at
// once and never shrink while the ring lives.

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <vector>

#include "causal_record.h"
#include "fatal.h"

namespace velmora::causality {

class RecordRing {
 public:
  class const_iterator {
   public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = CausalRecord;
    using difference_type = std::ptrdiff_t;
    using pointer = const CausalRecord*;
    using reference = const CausalRecord&;

    const_iterator() = default;
    reference operator*() const { return (*ring_)[index_]; }
    pointer operator->() const { return &(*ring_)[index_]; }
    const_iterator& operator++() {
      ++index_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator was = *this;
      ++index_;
      return was;
    }
    const_iterator& operator--() {
      --index_;
      return *this;
    }
    const_iterator operator--(int) {
      const_iterator was = *this;
      --index_;
      return was;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) {
      return a.index_ == b.index_;
    }

   private:
    friend class RecordRing;
    const_iterator(const RecordRing* ring, size_t index) : ring_(ring), index_(index) {}
    const RecordRing* ring_ = nullptr;
    size_t index_ = 0;
  };

  RecordRing() = default;
  // A copy holds the live records only, oldest in the first slot: none of the slots the source
  // keeps for reuse.
  RecordRing(const RecordRing& other) : count_(other.count_) {
    slots_.reserve(other.count_);
    for (const CausalRecord& r : other) slots_.push_back(r);
  }
  RecordRing& operator=(const RecordRing& other) {
    if (this != &other) *this = RecordRing(other);
    return *this;
  }
  // A moved-from ring is empty.
  RecordRing(RecordRing&& other) noexcept
      : slots_(std::move(other.slots_)), head_(other.head_), count_(other.count_) {
    other.clear();
  }
  RecordRing& operator=(RecordRing&& other) noexcept {
    if (this != &other) {
      slots_ = std::move(other.slots_);
      head_ = other.head_;
      count_ = other.count_;
      other.clear();
    }
    return *this;
  }

  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }

  // The record `i` places behind the oldest.
  const CausalRecord& operator[](size_t i) const { return slots_[slot_of(i)]; }
  const CausalRecord& front() const { return (*this)[0]; }
  const CausalRecord& back() const { return (*this)[count_ - 1]; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, count_}; }
  std::reverse_iterator<const_iterator> rbegin() const { return std::reverse_iterator(end()); }
  std::reverse_iterator<const_iterator> rend() const { return std::reverse_iterator(begin()); }

  // The slot behind the newest record, now counted as the newest. It still holds whatever was
  // last written there (or nothing): the caller overwrites every field.
  CausalRecord& push_slot() {
    CausalRecord& slot = next_slot();
    count_next_slot();
    return slot;
  }
  // The same in two steps, for a writer that may run out of memory: the slot behind the newest
  // record, which stays out of the count until count_next_slot(), so that a record left half
  // written is never held.
  CausalRecord& next_slot() {
    if (count_ == slots_.size()) grow();
    return slots_[slot_of(count_)];
  }
  void count_next_slot() {
    if (count_ == slots_.size()) fatal("a record ring counts only a slot it has");
    ++count_;
  }
  void push_back(CausalRecord&& record) { push_slot() = std::move(record); }

  // Drops the oldest record from the count and gives back its slot, which keeps the record
  // unchanged until the next push_slot.
  const CausalRecord& pop_front() {
    if (count_ == 0) fatal("a record ring must hold a record to drop one");
    const CausalRecord& oldest = slots_[head_];
    head_ = head_ + 1 == slots_.size() ? 0 : head_ + 1;
    --count_;
    return oldest;
  }
  // Moves the oldest record out and drops it, for a reader that keeps it.
  CausalRecord take_front() {
    if (count_ == 0) fatal("a record ring must hold a record to take one");
    CausalRecord taken = std::move(slots_[head_]);
    pop_front();
    return taken;
  }

  // Makes room for `slots` slots without moving the records again until the ring holds more.
  void reserve(size_t slots) { slots_.reserve(slots); }
  size_t capacity() const { return slots_.capacity(); }

  // Empties the ring and lets go of every slot.
  void clear() noexcept {
    slots_.clear();
    head_ = 0;
    count_ = 0;
  }

 private:
  size_t slot_of(size_t i) const {
    const size_t at = head_ + i;
    return at >= slots_.size() ? at - slots_.size() : at;
  }

  // Adds a slot behind the newest record. A full ring that has wrapped first turns its oldest
  // record into the first slot, and then adds half as many slots again, so that turning stays
  // rare. Memory running out leaves the same records in the same order.
  void grow() {
    if (head_ == 0) {
      slots_.emplace_back();
      return;
    }
    std::rotate(slots_.begin(), slots_.begin() + static_cast<std::ptrdiff_t>(head_), slots_.end());
    head_ = 0;
    slots_.resize(slots_.size() + std::max<size_t>(1, slots_.size() / 2));
  }

  std::vector<CausalRecord> slots_;
  size_t head_ = 0;   // the slot of the oldest record
  size_t count_ = 0;  // records held, from head_ on and round the end
};

}  // namespace velmora::causality
