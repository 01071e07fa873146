// The order in which time away eats the site's surface food.

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "stores/food_store.h"

namespace velmora::sim {

// Larvae waiting for a meal need protein, so insects go first and honeydew last; otherwise the
// colony eats its sugars first and keeps the insects.
uint8_t kind_rank(ItemKind kind, bool protein_first) {
  switch (kind) {
    case ItemKind::FoodInsect:
      return protein_first ? 3 : 1;
    case ItemKind::FoodSeed:
      return 2;
    case ItemKind::Honeydew:
      return protein_first ? 1 : 3;
    default:
      return 0;
  }
}

std::vector<ConsumptionRecord> FoodStore::consume(uint32_t demand, bool protein_first) {
  sync_columns();

  struct Candidate {
    uint32_t id;
    int rank;
  };
  std::vector<Candidate> candidates;
  const size_t n = std::min(id.size(), kind.size());
  candidates.reserve(n);
  for (size_t r = 0; r < n; ++r) candidates.push_back({id[r], kind_rank(kind[r], protein_first)});
  // Ids are unique, so rank then id is a total order and any sort gives the same list.
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    return a.rank != b.rank ? a.rank > b.rank : a.id < b.id;
  });

  // Each id's row, kept as items are eaten: an item eaten up leaves its row to the store's last
  // item. Found by a look-up rather than a walk of the ids, time away eats a large store's food in
  // time that grows with the store, not with the store times what is eaten.
  std::unordered_map<uint32_t, size_t> row_of;
  row_of.reserve(n);
  for (size_t r = 0; r < n; ++r) row_of.emplace(id[r], r);

  std::vector<ConsumptionRecord> records;
  for (const Candidate& c : candidates) {
    if (demand == 0 || empty()) break;
    const auto found = row_of.find(c.id);
    if (found == row_of.end()) continue;  // removed earlier in this walk
    const size_t row = found->second;
    const TilePos where = tile[row];
    const uint16_t want = static_cast<uint16_t>(std::min<uint32_t>(demand, UINT16_MAX));
    const size_t rows_before = size();
    const uint16_t taken = take_units(row, want);
    demand -= taken;
    if (taken == 0) continue;
    uint16_t remaining = 0;
    if (size() < rows_before) {
      row_of.erase(found);
      if (row < id.size()) row_of[id[row]] = row;
    } else if (row < units.size()) {
      remaining = units[row];
    }
    records.push_back({c.id, where, taken, remaining});
  }
  return records;
}

}  // namespace velmora::sim
