#include "world/heater_warmth.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace velmora::sim {

namespace {

constexpr float HEATER_SHARE = 3.0f;
constexpr size_t HEATER_REACH = 5;
// Below this many heaters the float sum of their shares is exactly HEATER_SHARE times the count:
// every partial sum is an integer below 2^24.
constexpr uint64_t EXACT_COUNTS = (uint64_t{1} << 24) / 3;

// The heaters that can reach a tile of the grid stand at most HEATER_REACH past its last column
// and row; any others are counted by no tile.
constexpr size_t REACH_WIDTH = MAP_WIDTH + HEATER_REACH;
constexpr size_t REACH_HEIGHT = MAP_HEIGHT + HEATER_REACH;

}  // namespace

float heaters_warmth(std::span<const TilePos> heaters, uint16_t x, uint16_t row) {
  float warmth = 0.0f;
  for (const TilePos& h : heaters) {
    if (heater_reaches(h.x, h.y, x, row)) warmth += HEATER_SHARE;
  }
  return warmth;
}

HeaterWarmth::HeaterWarmth(const HeaterWarmth& other) : syncs_(other.syncs_) {
  for (const auto& table : other.tables_) {
    tables_.push_back(std::make_unique<Table>(*table));
    if (table.get() == other.current_) current_ = tables_.back().get();
  }
}

HeaterWarmth& HeaterWarmth::operator=(const HeaterWarmth& other) {
  if (this != &other) *this = HeaterWarmth(other);
  return *this;
}

HeaterWarmth::HeaterWarmth(HeaterWarmth&& other) noexcept
    : tables_(std::move(other.tables_)),
      current_(std::exchange(other.current_, nullptr)),
      syncs_(other.syncs_),
      gathered_(std::move(other.gathered_)) {
  other.tables_.clear();
}

HeaterWarmth& HeaterWarmth::operator=(HeaterWarmth&& other) noexcept {
  if (this != &other) {
    tables_ = std::move(other.tables_);
    other.tables_.clear();
    current_ = std::exchange(other.current_, nullptr);
    syncs_ = other.syncs_;
    gathered_ = std::move(other.gathered_);
  }
  return *this;
}

void HeaterWarmth::sync(uint32_t colony_id, std::span<const PlacedUpgrade> upgrades) {
  ++syncs_;
  const auto held = table_of(colony_id);
  if (held != tables_.end() && std::ranges::equal(upgrades, (*held)->upgrades)) {
    read_table(**held);
    return;
  }
  if (upgrades.empty()) {
    if (held != tables_.end()) tables_.erase(held);
    current_ = nullptr;
    return;
  }
  gathered_.clear();
  // Room for every upgrade at once: a load may bring millions of heaters.
  gathered_.reserve(upgrades.size());
  for (const PlacedUpgrade& u : upgrades) {
    if (u.kind == PlacedUpgradeKind::Heater) gathered_.push_back(TilePos{u.x, u.y});
  }
  Table* table = nullptr;
  if (held != tables_.end()) {
    table = held->get();
  } else {
    if (tables_.size() == TABLES_KEPT) {
      tables_.erase(std::min_element(
          tables_.begin(), tables_.end(),
          [](const auto& a, const auto& b) { return a->last_used < b->last_used; }));
    }
    tables_.push_back(std::make_unique<Table>());
    table = tables_.back().get();
    table->colony_id = colony_id;
  }
  table->upgrades.assign(upgrades.begin(), upgrades.end());
  if (gathered_ != table->tiles) {
    table->tiles.swap(gathered_);
    rebuild(*table);
  }
  read_table(*table);
}

void HeaterWarmth::sync_unchanged(uint32_t colony_id, std::span<const PlacedUpgrade> upgrades) {
  const auto held = table_of(colony_id);
  if (held == tables_.end()) return sync(colony_id, upgrades);
  ++syncs_;
  read_table(**held);
}

std::vector<std::unique_ptr<HeaterWarmth::Table>>::iterator HeaterWarmth::table_of(
    uint32_t colony_id) {
  return std::find_if(tables_.begin(), tables_.end(),
                      [&](const auto& t) { return t->colony_id == colony_id; });
}

void HeaterWarmth::rebuild(Table& table) {
  const std::vector<TilePos>& tiles = table.tiles;
  if (tiles.empty()) {
    // Never read: the table only remembers the list.
    table.warmth = {};
    return;
  }
  // Heaters per tile, then their running sums over both axes, so that each grid tile's count is
  // one box of the sums.
  const size_t stride = REACH_WIDTH + 1;
  std::vector<uint64_t> sums(stride * (REACH_HEIGHT + 1), 0);
  for (const TilePos& h : tiles) {
    if (h.x < REACH_WIDTH && h.y < REACH_HEIGHT)
      ++sums[(size_t{h.y} + 1) * stride + size_t{h.x} + 1];
  }
  for (size_t y = 1; y <= REACH_HEIGHT; ++y) {
    for (size_t x = 1; x <= REACH_WIDTH; ++x) {
      sums[y * stride + x] +=
          sums[(y - 1) * stride + x] + sums[y * stride + x - 1] - sums[(y - 1) * stride + x - 1];
    }
  }
  std::vector<uint64_t> counts(GRID_CELLS);
  uint64_t most = 0;
  for (size_t y = 0; y < MAP_HEIGHT; ++y) {
    // Heaters on rows y - 5 to y + 5 and columns x - 5 to x + 5, as sums bounds [y0, y1).
    const size_t y0 = y > HEATER_REACH ? y - HEATER_REACH : 0;
    const size_t y1 = y + HEATER_REACH + 1;
    for (size_t x = 0; x < MAP_WIDTH; ++x) {
      const size_t x0 = x > HEATER_REACH ? x - HEATER_REACH : 0;
      const size_t x1 = x + HEATER_REACH + 1;
      const uint64_t n = sums[y1 * stride + x1] - sums[y0 * stride + x1] - sums[y1 * stride + x0] +
                         sums[y0 * stride + x0];
      counts[tile_index(static_cast<uint32_t>(x), static_cast<uint32_t>(y))] = n;
      most = std::max(most, n);
    }
  }
  // The repeated sum for every count past the exact ones, in one run up to the largest.
  std::vector<float> past_exact;
  if (most >= EXACT_COUNTS) {
    past_exact.resize(most - EXACT_COUNTS + 1);
    float sum = static_cast<float>(EXACT_COUNTS) * HEATER_SHARE;
    for (uint64_t n = EXACT_COUNTS; n <= most; ++n) {
      past_exact[n - EXACT_COUNTS] = sum;
      sum += HEATER_SHARE;
    }
  }
  table.warmth.resize(GRID_CELLS);
  for (size_t i = 0; i < GRID_CELLS; ++i) {
    const uint64_t n = counts[i];
    table.warmth[i] =
        n < EXACT_COUNTS ? static_cast<float>(n) * HEATER_SHARE : past_exact[n - EXACT_COUNTS];
  }
}

}  // namespace velmora::sim
