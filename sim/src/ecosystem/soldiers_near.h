#pragma once
// The guards of several colonies near one tile, colony by colony: the shared site's predators meet
// the guards of every colony at once.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "stores/ant_store.h"
#include "tick/predator_rules.h"

namespace velmora::sim {

// One step of soldiers_near: a colony's position in the list and the rows of its qualifying
// soldiers in row order (valid until the next step).
struct SoldierGroup {
  size_t colony_index;
  std::span<const uint32_t> rows;
};

// Walks a list of colonies in order and yields, for each colony with at least one soldier of
// health at least 0.6 within one tile of (x, y) in both directions, its position and those
// soldiers' rows. `ants_of(colony)` gives a colony's AntStore.
template <typename Colony, typename AntsOf>
class SoldiersNear {
 public:
  SoldiersNear(std::span<const Colony> colonies, AntsOf ants_of, uint16_t x, uint16_t y)
      : colonies_(colonies), ants_of_(ants_of), x_(x), y_(y) {}

  std::optional<SoldierGroup> next() {
    while (index_ < colonies_.size()) {
      const size_t c = index_++;
      const AntStore& ants = ants_of_(colonies_[c]);
      rows_.clear();
      for (size_t r = 0; r < ants.size(); ++r) {
        if (is_guarding_soldier(ants, r, x_, y_)) rows_.push_back(static_cast<uint32_t>(r));
      }
      if (!rows_.empty()) return SoldierGroup{c, rows_};
    }
    return std::nullopt;
  }

 private:
  std::span<const Colony> colonies_;
  AntsOf ants_of_;
  uint16_t x_, y_;
  size_t index_ = 0;
  std::vector<uint32_t> rows_;
};

template <typename Colony, typename AntsOf>
SoldiersNear<Colony, AntsOf> soldiers_near(std::span<const Colony> colonies, AntsOf ants_of,
                                           uint16_t x, uint16_t y) {
  return SoldiersNear<Colony, AntsOf>(colonies, ants_of, x, y);
}

}  // namespace velmora::sim
