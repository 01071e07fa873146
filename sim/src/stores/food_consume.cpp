// The order in which time away eats the site's surface food.

#include <algorithm>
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

namespace {

std::optional<size_t> row_of(const std::vector<uint32_t>& ids, uint32_t item_id) {
  const auto it = std::find(ids.begin(), ids.end(), item_id);
  if (it == ids.end()) return std::nullopt;
  return static_cast<size_t>(it - ids.begin());
}

}  // namespace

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

  std::vector<ConsumptionRecord> records;
  for (const Candidate& c : candidates) {
    if (demand == 0 || empty()) break;
    const auto row = row_of(id, c.id);
    if (!row) continue;  // removed earlier in this walk
    const TilePos where = tile[*row];
    const uint16_t want = static_cast<uint16_t>(std::min<uint32_t>(demand, UINT16_MAX));
    const uint16_t taken = take_units(*row, want);
    demand -= taken;
    if (taken == 0) continue;
    const auto after = row_of(id, c.id);
    const uint16_t remaining = after && *after < units.size() ? units[*after] : 0;
    records.push_back({c.id, where, taken, remaining});
  }
  return records;
}

}  // namespace velmora::sim
