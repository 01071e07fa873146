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

// A store hands each new row the id its counter holds and moves the counter on, so every id in
// the store lies below the counter; a counter at or below one of them would hand that id out
// again, and the next save would repeat it. Counters that stop at the top hand the top out again
// once there, so a stopped counter lies past every id. The ant counter wraps to 1 instead, but
// only after 2^32 - 1 ants, which no colony raises: an hour lays at most 10 eggs.
bool counter_past(std::span<const uint32_t> ids, uint32_t next_id) {
  if (next_id == std::numeric_limits<uint32_t>::max()) return true;
  return std::all_of(ids.begin(), ids.end(), [next_id](uint32_t id) { return id < next_id; });
}

// The capacity of a colony whose queen is as old as a queen can be.
size_t top_capacity() { return colony_capacity_for(std::numeric_limits<uint32_t>::max()); }

}  // namespace

size_t max_colony_ants() { return 4 * top_capacity(); }
size_t max_colony_brood() { return 2 * top_capacity(); }

std::string_view colony_rules_error(const Colony& c) {
  const AntStore& a = c.ants;
  if (!all_distinct(a.id)) return "ant id repeated";
  if (!counter_past(a.id, a.next_id)) return "ant id counter";
  // A spawn hands the ant (row, id) and a removal hands the ant moved into the hole its new row,
  // so each handle names its own row; the tick looks ants up by handle.
  for (size_t r = 0; r < a.size(); ++r) {
    if (a.handle[r] != AntHandle{static_cast<uint32_t>(r), a.id[r]}) return "ant handle";
  }
  if (!all_distinct(c.brood.id)) return "brood id repeated";
  if (!counter_past(c.brood.id, c.brood.next_id)) return "brood id counter";
  // Eggs are laid only while ants and brood together are far below the ant bound, and a brood
  // item becomes at most one ant, so no tick takes the two together past it: a colony that starts
  // within it is saved within the bounds its next load reads.
  if (a.size() + c.brood.size() > max_colony_ants()) return "colony population";
  if (!all_distinct(c.alates.id)) return "alate id repeated";
  if (!counter_past(c.alates.id, c.alates.next_id)) return "alate id counter";
  return {};
}

std::string_view site_rules_error(const SharedSite& site) {
  if (site.predators.size() > MAX_SITE_PREDATORS) return "predator count";
  if (!all_distinct(site.food.id)) return "food id repeated";
  if (!counter_past(site.food.id, site.food.next_id)) return "food id counter";
  if (!all_distinct(site.corpses.id)) return "corpse id repeated";
  if (!counter_past(site.corpses.id, site.corpses.next_id)) return "corpse id counter";
  if (!counter_past(site.predators.id, site.predators.next_id)) return "predator id counter";
  return {};
}

}  // namespace velmora::sim
