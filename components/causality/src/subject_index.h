#pragma once
// A causal store's index from a subject to the seq of the newest record naming it. Every record
// the store takes sets a few entries, so the table is flat: open addressing with linear probing
// over a power-of-two array of slots kept at most half full, where a lookup or an update usually
// reads one slot and a node-based map would read a bucket and then a node elsewhere in memory.
// Removal moves the entries that probed past the hole back into it, so no tombstones build up
// and a lookup never scans further than the entries that share its run.
//
// The order of the slots means nothing: nothing reads the table in its own order. entries()
// lists them by subject.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "linear_probing.h"
#include "subject_ref.h"

namespace velmora::causality {

class SubjectIndex {
 public:
  SubjectIndex() = default;
  SubjectIndex(const SubjectIndex&) = default;
  SubjectIndex& operator=(const SubjectIndex&) = default;
  // A moved-from index is empty and ready for use, as a moved-from store's is.
  SubjectIndex(SubjectIndex&& other) noexcept
      : slots_(std::move(other.slots_)), mask_(other.mask_), size_(other.size_) {
    other.clear();
  }
  SubjectIndex& operator=(SubjectIndex&& other) noexcept {
    if (this != &other) {
      slots_ = std::move(other.slots_);
      mask_ = other.mask_;
      size_ = other.size_;
      other.clear();
    }
    return *this;
  }
  ~SubjectIndex() = default;

  // Removes every entry and lets go of the slots.
  void clear() noexcept {
    slots_ = {};
    mask_ = 0;
    size_ = 0;
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  std::optional<uint64_t> find(const records::SubjectRef& subject) const {
    if (size_ == 0) return std::nullopt;
    for (size_t i = home_of(subject);; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (!slot.used) return std::nullopt;
      if (slot.id == subject.id && slot.kind == subject.kind) return slot.seq;
    }
  }

  // Fetches the slot a look-up of `subject` starts at, ahead of a set or find of it.
  [[gnu::always_inline]] void prefetch(const records::SubjectRef& subject) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[home_of(subject)]);
  }

  // Points `subject` at `seq`, adding the entry when it is missing.
  void set(const records::SubjectRef& subject, uint64_t seq) {
    if (2 * (size_ + 1) > slots_.size()) grow();
    for (size_t i = home_of(subject);; i = (i + 1) & mask_) {
      Slot& slot = slots_[i];
      if (!slot.used) {
        slot = Slot{subject.id, seq, subject.kind, true};
        ++size_;
        return;
      }
      if (slot.id == subject.id && slot.kind == subject.kind) {
        slot.seq = seq;
        return;
      }
    }
  }

  // Takes room for `count` more entries, so that the next `count` sets allocate nothing.
  void reserve_more(size_t count) {
    while (2 * (size_ + count) > slots_.size()) grow();
  }

  // Removes the entry of `subject`, if it has one.
  void erase(const records::SubjectRef& subject) {
    if (size_ == 0) return;
    size_t hole = home_of(subject);
    for (;; hole = (hole + 1) & mask_) {
      const Slot& slot = slots_[hole];
      if (!slot.used) return;
      if (slot.id == subject.id && slot.kind == subject.kind) break;
    }
    hole = close_probe_hole(
        slots_, mask_, hole, [](const Slot& slot) { return slot.used; },
        [this](const Slot& slot) { return home_of(slot.subject()); });
    slots_[hole].used = false;
    --size_;
  }

  // Every entry, ordered by subject.
  std::vector<std::pair<records::SubjectRef, uint64_t>> entries() const {
    std::vector<std::pair<records::SubjectRef, uint64_t>> out;
    out.reserve(size_);
    for (const Slot& slot : slots_) {
      if (slot.used) out.emplace_back(slot.subject(), slot.seq);
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  // The same entries, however each table came to hold them.
  friend bool operator==(const SubjectIndex& a, const SubjectIndex& b) {
    if (a.size_ != b.size_) return false;
    for (const Slot& slot : a.slots_) {
      if (slot.used && b.find(slot.subject()) != slot.seq) return false;
    }
    return true;
  }

 private:
  // The subject's fields apart, so that a slot takes 24 bytes rather than 32.
  struct Slot {
    uint64_t id = 0;
    uint64_t seq = 0;
    records::SubjectKind kind = records::SubjectKind::Ant;
    bool used = false;

    records::SubjectRef subject() const { return {kind, id}; }
  };

  static constexpr size_t FIRST_SLOTS = 8;

  size_t home_of(const records::SubjectRef& subject) const {
    return std::hash<records::SubjectRef>{}(subject)&mask_;
  }

  // Doubles the slots and places every entry again, in new slots that replace the old ones once
  // whole: memory running out leaves the index as it was.
  void grow() {
    std::vector<Slot> bigger(slots_.empty() ? FIRST_SLOTS : 2 * slots_.size());
    const size_t mask = bigger.size() - 1;
    for (const Slot& slot : slots_) {
      if (!slot.used) continue;
      size_t i = std::hash<records::SubjectRef>{}(slot.subject()) & mask;
      while (bigger[i].used) i = (i + 1) & mask;
      bigger[i] = slot;
    }
    slots_.swap(bigger);
    mask_ = mask;
  }

  std::vector<Slot> slots_;
  size_t mask_ = 0;
  size_t size_ = 0;
};

}  // namespace velmora::causality
