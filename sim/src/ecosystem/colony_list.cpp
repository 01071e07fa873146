// Upkeep of the colony list between and at the end of ticks: taking a colony out, pruning the
// shared corpses, every colony's end-of-tick pass, the id order with the ants spread over the
// site, the id list and switching the active colony.

#include <algorithm>
#include <utility>

#include "ecosystem/ecosystem.h"
#include "ecosystem/lending.h"
#include "ground/open_regions.h"
#include "ground/relief.h"
#include "ground/standable_search.h"
#include "numeric.h"

namespace velmora::sim {
namespace {

// A corpse that has lain this long goes, unless an ant is carrying it.
constexpr uint32_t CORPSE_PRUNE_AGE_TICKS = 28'800;

const ColonyStart* start_of(std::span<const ColonyStart> starts, uint32_t id) {
  const auto it = std::lower_bound(starts.begin(), starts.end(), id,
                                   [](const ColonyStart& s, uint32_t v) { return s.id < v; });
  return it != starts.end() && it->id == id ? &*it : nullptr;
}

}  // namespace

Result<TakenColony, Ecosystem> Ecosystem::take_colony(Ecosystem ecosystem, uint32_t id) {
  const auto has_id = [&](const Colony& c) { return c.colony_id == id; };
  if (std::none_of(ecosystem.colonies.begin(), ecosystem.colonies.end(), has_id)) {
    return Fail{std::move(ecosystem)};
  }
  TakenColony taken;
  taken.world = restore_active(taken.session, std::move(ecosystem), id);
  return taken;
}

void Ecosystem::prune_site_entities(Ecosystem& eco) {
  CorpseStore& corpses = eco.site.corpses;
  const size_t n = corpses.tile.size();
  if (n == 0) return;

  std::vector<uint8_t>& referenced = eco.scratch.referenced;
  referenced.assign(n, 0);
  for (const Colony& c : eco.colonies) {
    for (const auto& row : c.ants.carrying_corpse) {
      if (row && *row < n) referenced[static_cast<size_t>(*row)] = 1;
    }
  }
  const auto dropped = [&](size_t i) {
    return i < corpses.age.size() && corpses.age[i] >= CORPSE_PRUNE_AGE_TICKS && !referenced[i];
  };
  size_t first = 0;
  while (first < n && !dropped(first)) ++first;
  // Nothing to drop: the store stays exactly as it is, short columns and all.
  if (first == n) return;

  // Kept rows move up in place. A short id column gives way to the row numbers; the id counter
  // is left as it is.
  if (corpses.id.size() < n) {
    corpses.id.resize(n);
    for (size_t i = 0; i < n; ++i) corpses.id[i] = static_cast<uint32_t>(i);
  }
  corpses.age.resize(n, 0);
  corpses.deposited.resize(n, 0);
  corpses.carried.resize(n, 0);
  corpses.origin.resize(n, std::nullopt);
  std::vector<uint32_t>& remap = eco.scratch.remap;
  remap.assign(n, ColonyLifeScratch::PRUNED);
  size_t kept = 0;
  for (size_t i = 0; i < n; ++i) {
    if (dropped(i)) continue;
    remap[i] = static_cast<uint32_t>(kept);
    corpses.id[kept] = corpses.id[i];
    corpses.tile[kept] = corpses.tile[i];
    corpses.age[kept] = corpses.age[i];
    corpses.deposited[kept] = corpses.deposited[i];
    corpses.carried[kept] = corpses.carried[i];
    corpses.origin[kept] = corpses.origin[i];
    ++kept;
  }
  corpses.id.resize(kept);
  corpses.tile.resize(kept);
  corpses.age.resize(kept);
  corpses.deposited.resize(kept);
  corpses.carried.resize(kept);
  corpses.origin.resize(kept);

  for (Colony& c : eco.colonies) {
    for (auto& row : c.ants.carrying_corpse) {
      if (!row) continue;
      if (*row < n && remap[static_cast<size_t>(*row)] != ColonyLifeScratch::PRUNED) {
        row = remap[static_cast<size_t>(*row)];
      } else {
        row.reset();
      }
    }
  }
}

Ecosystem Ecosystem::finish_colonies(Ecosystem eco, std::span<const ColonyStart> starts,
                                     bool extinct) {
  if (eco.colonies.empty()) return eco;
  // Nothing here changes a tile, so one count of the site's open regions serves every colony.
  const size_t open_regions = count_open_regions(eco.site.tiles, eco.scratch.tick.regions);
  return finish_colonies(std::move(eco), starts, extinct, open_regions, {});
}

Ecosystem Ecosystem::finish_colonies(Ecosystem eco, std::span<const ColonyStart> starts,
                                     bool extinct, size_t open_regions,
                                     std::span<OfflineAnts> offline_ants) {
  for (size_t k = 0; k < eco.colonies.size(); ++k) {
    Colony& c = eco.colonies[k];
    const ColonyStart* start = start_of(starts, c.colony_id);
    const bool had = start != nullptr && start->had_ants != 0;
    const uint32_t granary = start != nullptr ? start->granary : c.granary;
    with_site_lent(eco, c, [&](World& w) {
      w.check_granary(granary);
      if (k < offline_ants.size()) {
        offline_post_step(w, &offline_ants[k], had, extinct, open_regions);
      } else {
        w.post_step(had, extinct, open_regions);
      }
    });
  }
  return eco;
}

void Ecosystem::sort_colonies(Ecosystem& eco) {
  sort_by_colony_id(eco.colonies);
  const uint16_t w = eco.colonies.empty() ? MAP_WIDTH : eco.colonies.front().map_width;
  const uint16_t h = eco.colonies.empty() ? MAP_HEIGHT : eco.colonies.front().map_height;
  // Ants beyond the fourth on a tile, counted over all colonies in list order, move; water is no
  // bar here.
  const ReliefGround ground{eco.site.tiles, {}, w, h};
  move_surplus(ground, SurplusRule{ANTS_PER_TILE, SurplusKeeps::FirstMet}, eco.scratch.tick.relief,
               [&](auto&& visit) {
                 for (Colony& c : eco.colonies) {
                   visit(PositionCrowd{c.ants.position, c.ants.previous_position});
                 }
               });
}

std::vector<uint32_t> Ecosystem::colony_ids(std::span<const Colony> dormant, uint32_t active_id) {
  std::vector<uint32_t> ids;
  ids.reserve(dormant.size() + 1);
  for (const Colony& c : dormant) ids.push_back(c.colony_id);
  ids.push_back(active_id);
  std::stable_sort(ids.begin(), ids.end());
  return ids;
}

Result<World, World> Ecosystem::switch_active(EcosystemSession& session, World world, uint32_t id) {
  const uint32_t previous = world.colony_id;
  Ecosystem eco = take_session(session, std::move(world));
  const auto has_id = [&](const Colony& c) { return c.colony_id == id; };
  if (std::any_of(eco.colonies.begin(), eco.colonies.end(), has_id)) {
    return restore_active(session, std::move(eco), id);
  }
  return Fail{restore_active(session, std::move(eco), previous)};
}

}  // namespace velmora::sim
