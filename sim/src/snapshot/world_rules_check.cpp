#include "snapshot/world_rules_check.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "tick/laying.h"

namespace velmora::sim {

namespace {

// Every id is handed out once by its store's counter and kept by its row for life, so no two rows
// of a store share one.
bool all_distinct(std::span<const uint32_t> ids) {
  if (ids.size() < 2) return true;
  std::vector<uint32_t> sorted(ids.begin(), ids.end());
  std::sort(sorted.begin(), sorted.end());
  return std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
}

// The capacity of a colony whose queen is as old as a queen can be.
size_t top_capacity() { return colony_capacity_for(std::numeric_limits<uint32_t>::max()); }

}  // namespace

size_t max_colony_ants() { return 4 * top_capacity(); }
size_t max_colony_brood() { return 2 * top_capacity(); }

std::string_view colony_rules_error(const Colony& c) {
  const AntStore& a = c.ants;
  if (!all_distinct(a.id)) return "ant id repeated";
  // A spawn hands the ant (row, id) and a removal hands the ant moved into the hole its new row,
  // so each handle names its own row; the tick looks ants up by handle.
  for (size_t r = 0; r < a.size(); ++r) {
    if (a.handle[r] != AntHandle{static_cast<uint32_t>(r), a.id[r]}) return "ant handle";
  }
  if (!all_distinct(c.brood.id)) return "brood id repeated";
  // Eggs are laid only while ants and brood together are far below the ant bound, and a brood
  // item becomes at most one ant, so no tick takes the two together past it: a colony that starts
  // within it is saved within the bounds its next load reads.
  if (a.size() + c.brood.size() > max_colony_ants()) return "colony population";
  if (!all_distinct(c.alates.id)) return "alate id repeated";
  return {};
}

std::string_view site_rules_error(const SharedSite& site) {
  if (site.predators.size() > MAX_SITE_PREDATORS) return "predator count";
  if (!all_distinct(site.food.id)) return "food id repeated";
  if (!all_distinct(site.corpses.id)) return "corpse id repeated";
  return {};
}

}  // namespace velmora::sim
