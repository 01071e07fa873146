#pragma once
// The change observers' baselines of brood items and items, by key. A frame may list millions of
// items (every placed upgrade has a row), and a load or a colony switch takes the baselines of
// all of them at once, so the table is flat. The entries lie in a few blocks, each twice as long
// as the one before and never moved, so an entry keeps its address while others come and go (the
// observers' entry caches hold addresses); an entry let go leaves its place to the next one
// added. An index of open addressing with linear probing, kept at most three quarters full, finds
// an entry's place by its key; removal moves the keys that probed past the hole back into it, so no
// tombstones build up.
//
// The order of the entries means nothing: whatever reads them all sorts what it takes.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "linear_probing.h"

namespace velmora::causality {

template <typename K, typename V, typename Hash>
class BaselineTable {
 public:
  BaselineTable() = default;
  BaselineTable(const BaselineTable& other) { copy_from(other); }
  BaselineTable& operator=(const BaselineTable& other) {
    if (this != &other) copy_from(other);
    return *this;
  }
  // A moved-from table is empty and ready for use. The blocks move whole, so the entries keep
  // their addresses.
  BaselineTable(BaselineTable&& other) noexcept { take_from(other); }
  BaselineTable& operator=(BaselineTable&& other) noexcept {
    if (this != &other) take_from(other);
    return *this;
  }
  ~BaselineTable() = default;

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // The value of `key`, or null.
  const V* find(const K& key) const {
    if (size_ == 0) return nullptr;
    for (size_t i = home_of(key);; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (slot.place == NO_PLACE) return nullptr;
      if (slot.key == key) return &entry_at(slot.place).value;
    }
  }
  V* find(const K& key) { return const_cast<V*>(std::as_const(*this).find(key)); }

  // Fetches the slot a look-up of `key` starts at, ahead of placing or finding it.
  void prefetch(const K& key) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[home_of(key)]);
  }

  // Adds `key`, which the table does not hold, with `value`.
  V& add(const K& key, V value) {
    if (full_at(size_ + 1)) grow();
    size_t i = home_of(key);
    while (slots_[i].place != NO_PLACE) i = (i + 1) & mask_;
    return place_at(i, key, std::move(value));
  }

  // Sets the value of `key`, adding it when it is missing.
  V& assign(const K& key, V value) {
    if (full_at(size_ + 1)) grow();
    size_t i = home_of(key);
    for (; slots_[i].place != NO_PLACE; i = (i + 1) & mask_) {
      if (slots_[i].key == key) return entry_at(slots_[i].place).value = std::move(value);
    }
    return place_at(i, key, std::move(value));
  }

  // Removes `key`, if the table holds it.
  void erase(const K& key) {
    if (size_ == 0) return;
    size_t hole = home_of(key);
    for (;; hole = (hole + 1) & mask_) {
      const Slot& slot = slots_[hole];
      if (slot.place == NO_PLACE) return;
      if (slot.key == key) break;
    }
    entry_at(slots_[hole].place).live = false;
    free_places_.push_back(slots_[hole].place);
    hole = close_probe_hole(
        slots_, mask_, hole, [](const Slot& slot) { return slot.place != NO_PLACE; },
        [this](const Slot& slot) { return home_of(slot.key); });
    slots_[hole].place = NO_PLACE;
    --size_;
  }

  // Empties the table and gives it room for `expected` entries, letting go of any beyond them.
  // Memory running out leaves it empty, or as it was when the index could not be had.
  void reset(size_t expected) {
    const size_t slots =
        expected == 0 ? 0 : std::max(FIRST_SLOTS, std::bit_ceil(expected + expected / 3 + 1));
    if (slots == slots_.size()) {
      std::fill(slots_.begin(), slots_.end(), Slot{});
    } else {
      slots_ = std::vector<Slot>(slots);
    }
    mask_ = slots == 0 ? 0 : slots - 1;
    size_ = 0;
    placed_ = 0;
    free_places_.clear();
    const size_t blocks = expected == 0 ? 0 : block_of(expected - 1) + 1;
    if (blocks_.size() > blocks) blocks_.resize(blocks);
    for (std::vector<Entry>& block : blocks_) block.clear();
    while (blocks_.size() < blocks) add_block();
  }

  // Calls `f(key, value)` for every entry.
  template <typename F>
  void for_each(F&& f) const {
    for (const std::vector<Entry>& block : blocks_) {
      for (const Entry& e : block) {
        if (e.live) f(e.key, e.value);
      }
    }
  }

 private:
  // The key after the value, so that it takes the value's padding when there is any.
  struct Entry {
    V value{};
    K key{};
    bool live = false;
  };
  static constexpr uint32_t NO_PLACE = UINT32_MAX;
  struct Slot {
    K key{};
    uint32_t place = NO_PLACE;
  };

  static constexpr size_t FIRST_BLOCK = 64;
  static constexpr size_t FIRST_SLOTS = 16;

  // The block holding place `place`: block k holds FIRST_BLOCK << k places.
  static size_t block_of(size_t place) {
    return static_cast<size_t>(std::bit_width(place / FIRST_BLOCK + 1)) - 1;
  }
  const Entry& entry_at(uint32_t place) const {
    const size_t k = block_of(place);
    return blocks_[k][place - FIRST_BLOCK * ((size_t{1} << k) - 1)];
  }
  Entry& entry_at(uint32_t place) {
    return const_cast<Entry&>(std::as_const(*this).entry_at(place));
  }

  // Whether `entries` would fill the index past three quarters: with 8-byte slots, a probe at
  // that load still mostly reads the one cache line, and a frame's millions of items take half
  // the index a half-full one would.
  bool full_at(size_t entries) const { return 4 * entries > 3 * slots_.size(); }

  size_t home_of(const K& key) const { return Hash{}(key)&mask_; }

  V& place_at(size_t slot, const K& key, V value) {
    uint32_t place = 0;
    Entry* entry = nullptr;
    if (!free_places_.empty()) {
      place = free_places_.back();
      free_places_.pop_back();
      entry = &entry_at(place);
      *entry = Entry{std::move(value), key, true};
    } else {
      place = static_cast<uint32_t>(placed_);
      const size_t k = block_of(place);
      if (k == blocks_.size()) add_block();
      entry = &blocks_[k].emplace_back(Entry{std::move(value), key, true});
      ++placed_;
    }
    slots_[slot] = Slot{key, place};
    ++size_;
    return entry->value;
  }

  // A block takes all its room at once, so that it never moves what it holds; it joins the
  // others only then, so that memory running out adds no block.
  void add_block() {
    std::vector<Entry> block;
    block.reserve(FIRST_BLOCK << blocks_.size());
    blocks_.push_back(std::move(block));
  }

  // Doubles the index and places every key again, in a new index that replaces the old one
  // once whole.
  void grow() {
    std::vector<Slot> bigger(slots_.empty() ? FIRST_SLOTS : 2 * slots_.size());
    const size_t mask = bigger.size() - 1;
    for (const Slot& slot : slots_) {
      if (slot.place == NO_PLACE) continue;
      size_t i = Hash{}(slot.key) & mask;
      while (bigger[i].place != NO_PLACE) i = (i + 1) & mask;
      bigger[i] = slot;
    }
    slots_.swap(bigger);
    mask_ = mask;
  }

  void copy_from(const BaselineTable& other) {
    blocks_.clear();
    for (const std::vector<Entry>& block : other.blocks_) {
      add_block();
      blocks_.back().insert(blocks_.back().end(), block.begin(), block.end());
    }
    slots_ = other.slots_;
    free_places_ = other.free_places_;
    mask_ = other.mask_;
    size_ = other.size_;
    placed_ = other.placed_;
  }

  void take_from(BaselineTable& other) {
    blocks_ = std::move(other.blocks_);
    slots_ = std::move(other.slots_);
    free_places_ = std::move(other.free_places_);
    mask_ = std::exchange(other.mask_, 0);
    size_ = std::exchange(other.size_, 0);
    placed_ = std::exchange(other.placed_, 0);
    other.blocks_.clear();
    other.slots_.clear();
    other.free_places_.clear();
  }

  std::vector<std::vector<Entry>> blocks_;
  std::vector<Slot> slots_;
  std::vector<uint32_t> free_places_;
  size_t mask_ = 0;
  size_t size_ = 0;
  // Places handed out so far, let go or not: the next new entry takes the place after them.
  size_t placed_ = 0;
};

}  // namespace velmora::causality
