/*
 * Builds new sites with their colonies, either from a validated setup or as the fixed
 * single-colony default. build_ecosystem_from_setup settles and sorts the nest sites, rechecks
 * them, generates one terrain for them all, then founds the colonies one after another on that
 * shared site. The site is moved into each colony's world and split out again before the next
 * founding. Failures come back as a BuildError before any terrain is made.
 */
#include "ecosystem/construction.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "ecosystem/founding.h"
#include "numeric.h"
#include "setup/terrain.h"

namespace velmora::sim {
namespace {

// The live map a setup builds: a byte that names neither larger size builds the small map.
MapDims built_dims(MapSize size) {
  // An unknown byte such as 7 becomes Small here, whereas map_dims alone would give it the full
  // 554 x 312.
  return map_dims(size == MapSize::Standard || size == MapSize::Medium ? size : MapSize::Small);
}

// Keeps a site with its setup entry through the sort. The pointer refers into the caller's setup,
// which must outlive it.
struct SitedEntry {
  TilePos site;
  const ColonySetup* entry;
};

bool fits_alone(TilePos s, uint16_t width) {
  return s.y != 0 && is_supported_nest_site(s.x, s.y, width);
}

// Sites on different rows count as too close however far apart they are; on one row the gap must
// be at least MIN_NEST_SPACING.
bool too_close(TilePos a, TilePos b) {
  const int dx = int{a.x} - int{b.x};
  return a.y != b.y || (dx < MIN_NEST_SPACING && -dx < MIN_NEST_SPACING);
}

}  // namespace

uint8_t BuildError::code() const {
  if (const auto* e = std::get_if<SetupError>(&detail)) return e->code();
  return NEST_SITE_RECHECK_CODE;
}

// Every site is tested alone before any pair, so an unsupported site is reported ahead of a
// spacing clash. Of a clashing pair, the one earlier in the list is returned.
std::optional<TilePos> recheck_nest_sites(std::span<const TilePos> sorted_sites, uint16_t width) {
  for (const TilePos& s : sorted_sites) {
    if (!fits_alone(s, width)) return s;
  }
  for (size_t i = 0; i < sorted_sites.size(); ++i) {
    for (size_t j = i + 1; j < sorted_sites.size(); ++j) {
      if (too_close(sorted_sites[i], sorted_sites[j])) return sorted_sites[i];
    }
  }
  return std::nullopt;
}

Result<Ecosystem, BuildError> build_ecosystem_from_setup(const WorldSetup& setup) {
  if (auto valid = setup.validate(); !valid) return Fail{BuildError{valid.error()}};

  std::vector<SitedEntry> sited;
  sited.reserve(1 + setup.rivals.size());
  TilePos primary{setup.primary.nest_x, setup.primary.nest_y};
  // A primary site of (0,0) means none was chosen. The default is filled in before the sort and
  // the recheck, so it passes through both like a given site.
  if (primary.x == 0 && primary.y == 0)
    primary = default_primary_site(setup.world_seed, setup.map_size);
  sited.push_back({primary, &setup.primary});
  for (const ColonySetup& r : setup.rivals) sited.push_back({{r.nest_x, r.nest_y}, &r});
  // The terrain's nests and the colony list follow the sites from left to right; equal sites
  // keep the setup's order.
  std::stable_sort(sited.begin(), sited.end(), [](const SitedEntry& a, const SitedEntry& b) {
    return a.site.y != b.site.y ? a.site.y < b.site.y : a.site.x < b.site.x;
  });
  std::vector<TilePos> sites;
  sites.reserve(sited.size());
  for (const SitedEntry& s : sited) sites.push_back(s.site);

  const MapDims dims = built_dims(setup.map_size);
  if (std::optional<TilePos> bad = recheck_nest_sites(sites, dims.width)) {
    return Fail{BuildError{BuildError::NestSiteRefused{*bad}}};
  }

  SharedSite site = SharedSite::create(setup.world_seed,
                                       generate_terrain(setup.world_seed, sites, setup.landscape));
  if (setup.landscape) {
    site.landscape = *setup.landscape;
    site.reset_fields();
  }
  // The arrays keep the full grid shape, and only the part beyond the live map is overwritten. On
  // a Medium map that is columns from 400 and rows from 225, which become dry stone.
  if (setup.map_size != MapSize::Standard) {
    for (uint32_t y = 0; y < MAP_HEIGHT; ++y) {
      for (uint32_t x = 0; x < MAP_WIDTH; ++x) {
        if (x < dims.width && y < dims.height) continue;
        site.tiles[tile_index(x, y)] = TileMaterial::Stone;
        site.moisture[tile_index(x, y)] = 0.0f;
      }
    }
    site.reset_fields();
  }

  Ecosystem eco;
  eco.colonies.reserve(sited.size());
  for (const SitedEntry& s : sited) {
    const ColonySetup& entry = *s.entry;
    // The site is moved from here and is refilled from the split at the end of the loop body, so
    // each founding starts from the site the previous one left.
    World w = found_colony_world(std::move(site), s.site.x, s.site.y, entry.colony_seed, 0,
                                 entry.colony_id, dims.width, dims.height);
    w.brood_pacing = setup.brood_pacing == BroodPacing::Quickened ? 1 : 0;
    if (entry.founding == FoundingMode::Established) {
      add_starter_brood(w);
      add_starter_workers(w);
      w.grow_scratch();
    }
    // The tick is kept both in the clock and on the site, and both are set before the season is
    // read below.
    w.site.clock.tick = setup.start_tick;
    w.site.tick = setup.start_tick;
    w.site.reset_fields();
    // An override of No or Yes decides was_winter outright; otherwise the clock's season at the
    // start tick does.
    switch (w.site.clock.winter_override) {
      case WinterOverride::No:
        w.was_winter = 0;
        break;
      case WinterOverride::Yes:
        w.was_winter = 1;
        break;
      default:
        w.was_winter = w.site.clock.season() == Season::Winter ? 1 : 0;
        break;
    }
    w.site.pace_divisor = pace_of(setup.mode);
    auto [next_site, colony] = World::split(std::move(w));
    site = std::move(next_site);
    Ecosystem::push_colony(eco.colonies, std::move(colony));
  }
  eco.site = std::move(site);
  eco.rival_contacts = 0;
  return eco;
}

// One seed serves the site, the terrain and the colony. The map is full size, no setup is
// validated, and the result is a joined World, not an Ecosystem.
World default_world(uint64_t seed, uint32_t colony_id) {
  const TilePos sites[] = {DEFAULT_NEST_SITE};
  SharedSite site = SharedSite::create(seed, generate_terrain(seed, sites, std::nullopt));
  World w = found_colony_world(std::move(site), DEFAULT_NEST_SITE.x, DEFAULT_NEST_SITE.y, seed, 0,
                               colony_id, MAP_WIDTH, MAP_HEIGHT);
  add_starter_brood(w);
  // Twelve eggs on one tile are more than a tile keeps: the first ones move to nearby tiles.
  w.spread_crowded_brood();
  add_starter_workers(w);
  // The default colony starts with this dig demand, whatever the navigation rebuild counted.
  w.dig_demand = 0.75f;
  // Comes after both the brood and the workers are in, as in the established foundings above.
  w.grow_scratch();
  return w;
}

}  // namespace velmora::sim
