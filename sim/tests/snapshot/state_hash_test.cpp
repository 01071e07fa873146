/*
 * Pins down which parts of a World its state_hash digest reads. One test compares an empty world
 * with a fixed value; the others compare digests with each other and store no numbers.
 * busy_small_world builds the same populated world on each call, so a table can change one field
 * of a fresh copy and ask whether the digest moved. The later tests cover flag bytes, generated
 * terrain, hashing that leaves the generator as it was, and columns shorter than their store.
 */
#include <gtest/gtest.h>

#include <functional>

#include "setup/terrain.h"
#include "support/test_world.h"
#include "world/world.h"

namespace velmora::sim {
namespace {

// The literal moves as soon as the hash reads something else from an empty world or mixes it in
// another way, even where the tests that compare two digests would still agree.
TEST(StateHash, EmptyWorld) {
  World w;
  // The generator state counts towards the digest, so the seed is set here and the expected value
  // does not rest on a default.
  w.rng = ColonyRng::from_seed(0);
  w.site.rain_outlook = 0.0f;
  // The digest counts these three values. Were a default to change, the test would stop here at
  // the value concerned and not at an unexplained digest mismatch.
  ASSERT_EQ(w.site.weather_override, std::nullopt);
  ASSERT_EQ(w.site.event_kind, ExtremeEvent::None);
  ASSERT_EQ(w.extreme_event_seen, ExtremeEvent::None);
  EXPECT_EQ(w.state_hash(), 0x2552C049437CD3C0ull);
}

// A world with one of everything the digest walks over.
World busy_small_world() {
  // The table of changes writes to ant row 1, so this world must hold at least two ants; for
  // brood, food, corpses, predators, alates, upgrades and collapses it needs a row 0.
  World w = TestWorld::chamber_and_shaft()
                .ant_at(100, 41)
                .brood_at(101, 41)
                .food_at(50, 7)
                .food_at(51, 7, ItemKind::Honeydew)
                .clock_at(1'234)
                .build();
  w.site.corpses.add(60, 7, 1);
  w.site.predators.add(70, 7, PredatorKind::WolfSpider);
  w.alates.add(800.0f, 328.0f, AlateCaste::Male, 0.4f, 1);
  w.sand_collapse_queue.push_back({5, 30, 2'000});
  w.placed_upgrades.push_back({99, 41, PlacedUpgradeKind::Heater});
  // Drops what building the world may have logged. The base digest does not depend on this, since
  // the event log is one of the parts that do not count.
  w.events.clear();
  return w;
}

// Each row makes one change and says whether the digest must move. Some neighbours differ:
// site.tick counts but site.clock.tick does not, a corpse's deposited byte counts but its carried
// byte does not, and last_flight_year is ignored while flown_this_year is not set.
TEST(StateHash, WhatCountsAndWhatDoesNot) {
  using Change = std::function<void(World&)>;
  // A change has to give the field a value that busy_small_world did not already give it.
  // Otherwise a row with counts true fails, and a row with counts false passes without testing
  // anything.
  const struct {
    const char* field;
    Change change;
    bool counts;
  } cases[] = {
      // Derived, frame-only and unsaved data.
      {"moisture", [](World& w) { w.site.moisture[5] = 0.9f; }, false},
      {"spare field grid", [](World& w) { w.site.fields.spare[5] = 1.0f; }, false},
      {"home grid", [](World& w) { w.home_grid.values[5] = 3; }, false},
      {"surface grid", [](World& w) { w.surface_grid.values[5] = 3; }, false},
      {"event log", [](World& w) { push_event(w.events, 1, WorldEventKind::FoodPlaced, 1, 1); },
       false},
      {"ant crop", [](World& w) { w.ants.crop[1] = 7; }, false},
      {"ant previous position", [](World& w) { w.ants.previous_position[1].x += 1.0f; }, false},
      {"ant infection ticks", [](World& w) { w.ants.infection_ticks[1] = 9; }, false},
      {"ant infected", [](World& w) { w.ants.infected[1] = 1; }, false},
      {"corpse carried", [](World& w) { w.site.corpses.carried[0] = 1; }, false},
      {"pending tile commands",
       [](World& w) {
         // Only queues the command. The tiles stay as they were, so the digest must too.
         w.pending_tile_commands.push_back({1, 2, 3, TileCommandKind::PlaceFood});
       },
       false},
      {"changed tiles",
       [](World& w) {
         // Lists the tile as changed without altering its material, which the "tile" row below
         // covers.
         w.changed_tiles.push_back({1, 2});
       },
       false},
      {"eclosion sites",
       [](World& w) {
         w.eclosion_sites.push_back({1, 2});
       },
       false},
      {"position buffers", [](World& w) { w.current_positions[0] = 3.0f; }, false},
      {"foreign trail",
       [](World& w) { w.foreign_trail.emplace(std::vector<float>(GRID_CELLS, 1.0f)); }, false},
      {"dig demand", [](World& w) { w.dig_demand = 0.5f; }, false},
      {"dig mark count", [](World& w) { w.dig_mark_count = 4; }, false},
      {"clock", [](World& w) { w.site.clock.tick += 1; }, false},
      {"pace divisor", [](World& w) { w.site.pace_divisor = 60; }, false},
      {"landscape", [](World& w) { w.site.landscape = Landscape::Wetland; }, false},
      {"real air temperature", [](World& w) { w.site.real_air_temp = 3.0f; }, false},
      // Saved state.
      {"site seed", [](World& w) { w.site.seed ^= 1; }, true},
      {"site tick", [](World& w) { w.site.tick += 1; }, true},
      {"map height", [](World& w) { w.map_height -= 1; }, true},
      {"ant position", [](World& w) { w.ants.position[1].y += 1.0f; }, true},
      {"ant heading",
       [](World& w) {
         w.ants.heading[1] = {-1, 1};
       },
       true},
      {"ant lineage", [](World& w) { w.ants.lineage[1] = -1; }, true},
      {"ant recent event", [](World& w) { w.ants.recent_events[1][3].tick = 5; }, true},
      {"ant groom target",
       [](World& w) {
         // A spawned ant has no groom target, so this goes from none to a handle.
         w.ants.groom_target[1] = AntHandle{0, 1};
       },
       true},
      {"ant predator assists", [](World& w) { w.ants.predator_assists[1] = 1; }, true},
      {"tile", [](World& w) { w.site.tiles[tile_index(3, 3)] = TileMaterial::Water; }, true},
      {"nest pheromone", [](World& w) { w.nest.values.set(9, 0.5f); }, true},
      {"microbial pressure", [](World& w) { w.site.fields.microbial_pressure[9] = 0.5f; }, true},
      {"food claimant", [](World& w) { w.site.food.claimant[0] = 1; }, true},
      {"food next id", [](World& w) { w.site.food.next_id += 1; }, true},
      {"brood fed", [](World& w) { w.brood.fed[0] = 1; }, true},
      {"laying drive", [](World& w) { w.queen_laying.laying_drive = 0.5f; }, true},
      {"egg counter", [](World& w) { w.queen_laying.egg_counter = 1; }, true},
      {"dig mark", [](World& w) { w.dig_marks[77] = 1; }, true},
      {"sand collapse deadline", [](World& w) { w.sand_collapse_queue[0].deadline += 1; }, true},
      {"corpse deposited", [](World& w) { w.site.corpses.deposited[0] = 1; }, true},
      {"midden anchor",
       [](World& w) {
         // Tile (0, 0) is a real anchor. A digest that wrote an unset anchor as two zeros could
         // not tell the two apart.
         w.midden_anchor = TilePos{0, 0};
       },
       true},
      {"FirstEgg flag", [](World& w) { w.first_egg_reached = 1; }, true},
      {"WinterSurvived flag", [](World& w) { w.winter_survived_reached = 1; }, true},
      {"first midden tile", [](World& w) { w.first_midden_tile.y = 2; }, true},
      {"placed upgrade kind",
       [](World& w) { w.placed_upgrades[0].kind = PlacedUpgradeKind::Feeder; }, true},
      {"alate boldness", [](World& w) { w.alates.boldness[0] = 0.9f; }, true},
      {"reproductive accumulator", [](World& w) { w.reproductive_accumulator = -3; }, true},
      {"flight year without a flight", [](World& w) { w.last_flight_year = 4; }, false},
      {"a flight", [](World& w) { w.flown_this_year = 1; }, true},
      {"predator hit points", [](World& w) { w.site.predators.hp[0] = 1; }, true},
      {"first lifetime total", [](World& w) { w.eggs_laid_total = 1; }, true},
      {"twentieth lifetime total", [](World& w) { w.food_spoiled_total = 1; }, true},
      {"last predator count", [](World& w) { w.last_predator_count = 1; }, true},
      {"food delivered total", [](World& w) { w.food_delivered_total = 1; }, true},
      {"flood counter", [](World& w) { w.site.flood_counters[8] = 1; }, true},
      {"weather override to natural", [](World& w) { w.site.weather_override.reset(); }, true},
      {"brood pacing", [](World& w) { w.brood_pacing = 1; }, true},
      {"event kind", [](World& w) { w.site.event_kind = ExtremeEvent::Cold; }, true},
      {"queen distance remainder", [](World& w) { w.queen_distance_remainder = 0.5f; }, true},
      {"extreme event seen", [](World& w) { w.extreme_event_seen = ExtremeEvent::Heat; }, true},
      {"flood risk reported", [](World& w) { w.flood_risk_reported = 1; }, true},
      {"colony generator", [](World& w) { w.rng.next_u64(); }, true},
  };
  // Worked out once, from a separate build of the world. If two builds could differ, the rows with
  // counts false would fail.
  const uint64_t base = busy_small_world().state_hash();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    // Built anew for each row, so that no change carries over into the next.
    World w = busy_small_world();
    c.change(w);
    // Compares two bools, so one check catches both a saved field that the hash skips and a
    // derived one that it reads.
    EXPECT_EQ(w.state_hash() != base, c.counts);
  }
}

// Some bytes enter the digest only as zero or nonzero, others with their full value. Where as_flag
// is true, 1 and 2 must hash alike; for first_trail_reached and laying_paused they must not.
TEST(StateHash, FlagsCountAsZeroOrOne) {
  const struct {
    const char* field;
    // Returns a reference so that one row can write to both worlds. The lambdas spell out uint8_t&
    // because a deduced return type would yield a copy.
    std::function<uint8_t&(World&)> byte;
    bool as_flag;
  } cases[] = {
      {"earns points", [](World& w) -> uint8_t& { return w.earns_points; }, true},
      {"FirstWorker", [](World& w) -> uint8_t& { return w.first_worker_reached; }, true},
      {"FirstTrail", [](World& w) -> uint8_t& { return w.first_trail_reached; }, false},
      {"was winter", [](World& w) -> uint8_t& { return w.was_winter; }, true},
      {"laying paused", [](World& w) -> uint8_t& { return w.laying_paused; }, false},
      {"event active", [](World& w) -> uint8_t& { return w.site.event_active; }, true},
      {"brood fed", [](World& w) -> uint8_t& { return w.brood.fed[0]; }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    World one = busy_small_world();
    World two = busy_small_world();
    c.byte(one) = 1;
    c.byte(two) = 2;
    EXPECT_EQ(one.state_hash() == two.state_hash(), c.as_flag);
  }
}

// Builds the whole world twice from one seed, so terrain generation, site creation and hashing
// must all be repeatable within a run.
TEST(StateHash, SameSeedSameDigestOnGeneratedGround) {
  const auto digest = [](uint64_t seed) {
    // The same for each call, which leaves the seed as the only input that varies.
    const TilePos sites[] = {{100, 40}};
    World w;
    w.site = SharedSite::create(seed, generate_terrain(seed, sites, std::nullopt));
    w.rng = ColonyRng::from_seed(seed);
    return w.state_hash();
  };
  EXPECT_EQ(digest(12'345), digest(12'345));
  // The seed reaches the digest by two routes, the site and the colony generator.
  EXPECT_NE(digest(12'345), digest(12'346));
}

// The generator's state is part of the digest. A hash that drew from it in place would advance it,
// so merely taking a digest would alter the later course of the simulation.
TEST(StateHash, ReadsACopyOfTheGenerator) {
  const World w = busy_small_world();
  const ColonyRng before = w.rng;
  const uint64_t first = w.state_hash();
  EXPECT_EQ(w.rng, before);
  // A second digest would also differ if the first had changed anything else that counts.
  EXPECT_EQ(w.state_hash(), first);
}

TEST(StateHash, ShortColumnsFallBack) {
  {
    SCOPED_TRACE("a claimant column shorter than the food counts as unclaimed");
    World w = busy_small_world();
    const uint64_t unclaimed = w.state_hash();
    // Leaves two food items with one claimant, so the hash must supply "none" for row 1. The
    // digests match because the food in this world starts unclaimed.
    w.site.food.claimant.pop_back();
    EXPECT_EQ(w.state_hash(), unclaimed);
  }
  {
    SCOPED_TRACE("a short id column gives the row as the id");
    World w = busy_small_world();
    // Ids written out as row numbers, food 0 and 1 and brood 0, give the digest that the emptied
    // id columns must reproduce below.
    w.site.food.id = {0, 1};
    w.brood.id = {0};
    const uint64_t by_row = w.state_hash();
    w.site.food.id.clear();
    w.brood.id.clear();
    EXPECT_EQ(w.state_hash(), by_row);
  }
}

}  // namespace
}  // namespace velmora::sim
