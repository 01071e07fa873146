#pragma once
// What the change observers saw of each ant, brood item and item in the last frame they were
// shown. They are working state: never saved, rebuilt from a frame after a load or a colony
// switch, so that a colony seen again produces no records for what it already holds.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "baseline_table.h"
#include "causal_record.h"
#include "core/enums.h"
#include "core/tiles.h"

namespace velmora::causality {

// Frames list the ants of every colony sharing the site, and every colony's first ants have the
// same rows and ids (its queen is row 0, id 1), so an ant is known by its colony as well.
struct AntKey {
  uint32_t colony_id = 0;
  uint32_t index = 0;
  uint32_t generation = 0;
  friend auto operator<=>(const AntKey&, const AntKey&) = default;
};

struct BroodKey {
  uint32_t colony_id = 0;
  uint32_t id = 0;
  friend auto operator<=>(const BroodKey&, const BroodKey&) = default;
};

struct ItemBaseline {
  std::optional<uint32_t> claimant;
  std::optional<uint16_t> quantity;
  uint16_t x = 0;
  uint16_t y = 0;
  sim::ItemKind kind = sim::ItemKind::FoodSeed;
};

// A 64-bit mix of the key's words: keys of one colony differ in their low bits only.
struct BaselineKeyHash {
  static constexpr size_t mix(uint64_t x) {
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return static_cast<size_t>(x ^ (x >> 31));
  }
  size_t operator()(const AntKey& k) const noexcept {
    return mix((uint64_t{k.index} | uint64_t{k.generation} << 32) ^
               mix(k.colony_id + 0x9E3779B97F4A7C15ull));
  }
  size_t operator()(const BroodKey& k) const noexcept {
    return mix(uint64_t{k.id} | uint64_t{k.colony_id} << 32);
  }
  size_t operator()(uint32_t id) const noexcept { return mix(id); }
};

// One baseline value and the observer pass that last saw its entity. Stamping entries instead
// of collecting the keys present in a frame keeps a frame with nothing new free of allocation.
template <typename V>
struct Seen {
  V value{};
  // Where the entity stood in the list of the last frame observed; beside the value, so that an
  // item's entry fills no padding.
  uint32_t frame_slot = 0;
  uint64_t pass = 0;
};

template <typename K, typename V>
using BaselineMap = BaselineTable<K, Seen<V>, BaselineKeyHash>;

// What the three observers know of one ant. Each observer stamps the ant with its own pass; a
// stamp of 0 means that observer does not know the ant (never saw it, or saw it leave), and its
// values are then not read. The state stamp covers the role, the three conditions and the two
// remembered tiles, which are always taken in and let go together. One entry per ant keeps a
// tick to one hash lookup per ant and observer, however many values are compared.
struct AntBaseline {
  uint64_t activity_pass = 0;
  uint64_t condition_pass = 0;
  uint64_t state_pass = 0;
  std::optional<sim::TilePos> food_hint;
  std::optional<sim::TilePos> water_hint;
  sim::Activity activity{};
  sim::Condition condition{};
  sim::AntRole role{};
  bool infected = false;
  bool starving = false;
  bool dehydrated = false;
  // Where the ant stood in the list of the last frame observed by all three observers at once.
  uint32_t frame_slot = 0;
};

// The entries of the entities of the last frame observed, in frame order, with their keys. A
// frame lists mostly the entities of the one before in the same order, so an entity found at its
// expected place takes its entry from here without a hash lookup: its row then, moved by as many
// places as the last entity found elsewhere had moved. Entries of a map stay where they are while
// others come and go, and a moved map keeps them; a copy of the baselines holds entries of its
// own, so a copy starts with this list empty. Every other change to the map empties it first.
template <typename K, typename E>
struct EntryCache {
  std::vector<K> keys;
  std::vector<E*> entries;
  // The lists of the frame being observed, swapped in at the end of the pass.
  std::vector<K> next_keys;
  std::vector<E*> next_entries;
  // The last frame's place of the row being observed, less the row's own place.
  ptrdiff_t shift = 0;

  EntryCache() = default;
  EntryCache(const EntryCache&) {}
  EntryCache& operator=(const EntryCache&) {
    clear();
    return *this;
  }
  EntryCache(EntryCache&&) noexcept = default;
  EntryCache& operator=(EntryCache&&) noexcept = default;
  ~EntryCache() = default;

  void clear() {
    keys.clear();
    entries.clear();
  }
  void begin_frame() {
    next_keys.clear();
    next_entries.clear();
    shift = 0;
  }
  // The entry at the place where the row `row` of the frame is expected in the last frame's list,
  // when the key there is `key`, or null.
  E* expected(size_t row, const K& key) const {
    const size_t at = static_cast<size_t>(static_cast<ptrdiff_t>(row) + shift);
    return at < keys.size() && keys[at] == key ? entries[at] : nullptr;
  }
  // The entry a frame's row took at the place it would be expected `ahead` rows later, for a
  // prefetch, or null.
  E* ahead(size_t row, size_t rows_ahead) const {
    const size_t at = static_cast<size_t>(static_cast<ptrdiff_t>(row) + shift) + rows_ahead;
    return at < entries.size() ? entries[at] : nullptr;
  }
  // Notes a row whose entry was found in the map: when the entry stood in the last frame's list
  // at `was`, the rows after it are expected as far moved.
  void found_elsewhere(size_t row, const K& key, uint32_t was) {
    if (was < keys.size() && keys[was] == key) {
      shift = static_cast<ptrdiff_t>(was) - static_cast<ptrdiff_t>(row);
    }
  }
  // Puts the entry of the frame's next row on the frame's list.
  void add(const K& key, E* entry) {
    next_keys.push_back(key);
    next_entries.push_back(entry);
  }
  // The frame's list becomes the one the next frame is looked up in.
  void end_frame() {
    std::swap(keys, next_keys);
    std::swap(entries, next_entries);
  }
};

// The ants' list is filled only by the three-observer pass, which stamps every listed entry with
// all three passes, so no entry on it is let go before the next pass.
using AntEntryCache = EntryCache<AntKey, AntBaseline>;

// The condition and state changes of a frame's ants found while all three observers pass over
// the ants at once, held back until the activity records of every ant are made, so that the
// records come in the order of three passes one after another. `row` is the ant's place in the
// frame; `due` holds one bit per state record to make, in the order they are made.
struct PendingConditionChange {
  uint32_t row = 0;
  sim::Condition from{};
  sim::Condition to{};
};
struct PendingStateChange {
  uint32_t row = 0;
  uint8_t due = 0;
  sim::AntRole role_from{};
};

struct ChangeBaselines {
  std::unordered_map<AntKey, AntBaseline, BaselineKeyHash> ants;
  BaselineMap<BroodKey, sim::BroodStage> brood;
  BaselineMap<uint32_t, ItemBaseline> item;

  // The number of the latest observer pass; every pass stamps what it sees with a new one.
  uint64_t pass = 0;
  // Keys of brood items and items gone from a frame, kept between passes for their capacity.
  std::vector<BroodKey> vanished_brood;
  std::vector<uint32_t> vanished_items;
  AntEntryCache ant_entries;
  EntryCache<BroodKey, Seen<sim::BroodStage>> brood_entries;
  EntryCache<uint32_t, Seen<ItemBaseline>> item_entries;
  std::vector<PendingConditionChange> pending_conditions;
  std::vector<PendingStateChange> pending_states;
  // The draft each observed change is written into, and factors set aside between records: kept
  // so that their texts' and lists' buffers serve the next record.
  CausalRecordDraft draft;
  std::vector<CausalFactor> spare_factors;
};

// The ants one observer knows.
enum class AntFacet : uint8_t { Activity, Condition, State };
inline size_t known_ants(const ChangeBaselines& baselines, AntFacet facet) {
  size_t n = 0;
  for (const auto& [key, ant] : baselines.ants) {
    const uint64_t stamp = facet == AntFacet::Activity    ? ant.activity_pass
                           : facet == AntFacet::Condition ? ant.condition_pass
                                                          : ant.state_pass;
    n += stamp != 0;
  }
  return n;
}

}  // namespace velmora::causality
