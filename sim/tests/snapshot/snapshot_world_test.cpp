/*
 * Checks the trip from a World to snapshot bytes and back. encode_save_snapshot and
 * decode_save_snapshot cover the whole path, while SaveSnapshot::from_world and into_world are
 * also tested alone, where a record can be edited between the two. A lazily built busy world and
 * its bytes are shared by several tests and must stay unchanged; tests that tick or edit work on a
 * world or record of their own. Beyond exact round trips, the tests fix what a load derives, pads
 * or repairs and which damaged records it refuses, with a text that names the part.
 */
#include "snapshot/snapshot_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "ecosystem/construction.h"
#include "long_tests.h"
#include "snapshot/snapshot.h"
#include "support/snapshot_fields.h"
#include "support/test_world.h"

namespace velmora::sim {
namespace {

using velmora::test::Bytes;

// How far the ticked fixtures run and how many mutated loads the fuzz loop tries, in one place;
// the sanitizer build, many times slower per tick and per load, runs a short way.
constexpr int FIXTURE_TICKS = velmora::test::long_test_size(600, 40);
constexpr int MUTATED_LOADS = velmora::test::long_test_size(80, 12);

constexpr uint64_t FIXTURE_SEED = 5;

// The default world ticked a while, then given something in every store and list the snapshot
// carries and values that take the converted forms: a sandbox world as a player leaves it.
World busy_snapshot_world() {
  World w = default_world(FIXTURE_SEED, 1);
  for (int i = 0; i < FIXTURE_TICKS; ++i) w.tick(true, true);
  SharedSite& site = w.site;
  // One corpse with an origin and one without, so both forms of the optional column are written.
  site.corpses.add(270, 7, 1);
  site.corpses.add(271, 7, std::nullopt);
  site.predators.add(300, 7, PredatorKind::WolfSpider);
  w.alates.add(2200.0f, 330.0f, AlateCaste::Male, 0.25f, -7);
  w.placed_upgrades.push_back({260, 6, PlacedUpgradeKind::Heater});
  w.pending_tile_commands.push_back({1, 250, 6, TileCommandKind::PlaceFood});
  w.sand_collapse_queue.push_back({280, 44, 1'000'000});
  // The mark and its count are set together because the count is not saved: a load counts the
  // marks again.
  w.dig_marks[tile_index(278, 41)] = 1;
  w.dig_mark_count = 1;
  w.flown_this_year = 1;
  w.last_flight_year = 3;
  w.extreme_event_seen = ExtremeEvent::Cold;
  w.midden_anchor = TilePos{290, 42};
  w.ants.heading[0] = Heading{-1, 1};
  // A handle pairs a slot with the id of the ant in it, so the id is read from slot 0 and not made
  // up. The fixture needs at least two ants for this line.
  w.ants.groom_target[1] = AntHandle{0, w.ants.id[0]};
  // Whole tenths, which come back exact; others come back rounded to a tenth.
  site.real_air_temp = 21.5f;
  site.real_air_mean = -2.5f;
  site.real_sample_count = 12;
  site.weather_override = Weather::Rain;
  site.clock.winter_override = WinterOverride::Yes;
  return w;
}

// Built on first use and kept for the whole run, since the ticks are costly. It is const so that
// no test changes what another sees.
const World& busy() {
  static const World w = busy_snapshot_world();
  return w;
}

const Bytes& busy_bytes() {
  static const Bytes b = *encode_save_snapshot(busy());
  return b;
}

// ASSERT macros cannot be used in a function that returns a value, so a failed load is recorded as
// a failure and a default world stands in to let the caller finish. The error is read only on
// failure, as gtest evaluates the streamed message only then.
World load(const Bytes& bytes) {
  auto got = decode_save_snapshot(bytes);
  EXPECT_TRUE(got.has_value()) << got.error();
  return got ? std::move(*got) : default_world(FIXTURE_SEED, 1);
}

TEST(WorldSnapshot, SaveAndLoadKeepTheDigestAndTheBytes) {
  const World& w = busy();
  const uint64_t digest = w.state_hash();
  const Bytes& bytes = busy_bytes();
  EXPECT_EQ(w.state_hash(), digest) << "encoding changed the world";
  EXPECT_EQ(*encode_save_snapshot(w), bytes);

  World loaded = load(bytes);
  EXPECT_EQ(loaded.check_shape(), "");
  EXPECT_EQ(loaded.state_hash(), digest);
  EXPECT_EQ(*encode_save_snapshot(loaded), bytes);
  EXPECT_TRUE(loaded.events.empty());
}

// Everything that steers the next tick is saved: a loaded world goes on as the original does.
TEST(WorldSnapshot, ALoadedWorldTicksOnLikeTheOriginal) {
  // A world of its own, because ticking changes it and busy() is shared.
  World original = busy_snapshot_world();
  World loaded = load(*encode_save_snapshot(original));
  for (int i = 0; i < 50; ++i) {
    original.tick(true, true);
    loaded.tick(true, true);
  }
  EXPECT_EQ(loaded.check_shape(), "");
  EXPECT_EQ(loaded.state_hash(), original.state_hash());
}

TEST(WorldSnapshot, DefaultWorldBytesBegin) {
  const Bytes bytes = *encode_save_snapshot(default_world(5, 1));
  // The 8 header bytes, seed 5, species 0, colony 1, two values of one zero byte each, then the
  // count of the tile column: 0xB0 0xC6 0x0A is 48 + 70 * 128 + 10 * 16384 = 172848, which is 554
  // * 312 tiles.
  const Bytes prefix = {0x41, 0x46, 0x52, 0x4D, 0x2A, 0x00, 0x00, 0x00,
                        0x05, 0x00, 0x01, 0x00, 0x00, 0xB0, 0xC6, 0x0A};
  ASSERT_GE(bytes.size(), prefix.size());
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 16), prefix);
}

TEST(WorldSnapshot, TemperaturesBecomeTenths) {
  // Halves round away from zero: 21.25 is 212.5 tenths and gives 213, -0.25 is -2.5 and gives -3.
  // Results beyond the 16-bit range stop at 32767 or -32768, and not-a-number, which has no
  // integer value, becomes 0.
  const struct {
    float degrees;
    int16_t tenths;
  } cases[] = {{21.25f, 213},      {-0.25f, -3},     {1e9f, 32767}, {-1e9f, -32768},
               {0.45f, 5},         {12.34f, 123},    {-0.05f, -1},  {5000.0f, 32767},
               {std::nanf(""), 0}, {INFINITY, 32767}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "degrees=" << c.degrees);
    EXPECT_EQ(temperature_to_tenths(c.degrees), c.tenths);
  }
}

TEST(WorldSnapshot, FromWorldConvertsTheValuesWhoseFormsDiffer) {
  World w = TestWorld::layered().build();
  // Zero is a real demand and must be written as present; an absent one makes the load rebuild it.
  w.dig_demand = 0.0f;
  const struct {
    ExtremeEvent kind;
    // Heat is written as 0 and Cold as 1; None is an absent value, not a third number.
    std::optional<uint8_t> wire;
  } three_state[] = {{ExtremeEvent::Heat, 0}, {ExtremeEvent::Cold, 1}, {ExtremeEvent::None, {}}};
  for (const auto& c : three_state) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    w.site.event_kind = c.kind;
    w.extreme_event_seen = c.kind;
    const SaveSnapshot s = SaveSnapshot::from_world(w);
    EXPECT_EQ(s.event_kind, c.wire);
    EXPECT_EQ(s.extreme_event_seen, c.wire);
  }
  const struct {
    WinterOverride flag;
    std::optional<bool> wire;
  } cold[] = {
      {WinterOverride::No, false}, {WinterOverride::Yes, true}, {WinterOverride::FromCalendar, {}}};
  for (const auto& c : cold) {
    SCOPED_TRACE(static_cast<int>(c.flag));
    w.site.clock.winter_override = c.flag;
    EXPECT_EQ(SaveSnapshot::from_world(w).winter_override, c.wire);
  }
  const SaveSnapshot s = SaveSnapshot::from_world(w);
  EXPECT_EQ(s.dig_demand, std::optional<float>(0.0f));
  EXPECT_EQ(s.real_air_temp_tenths, std::nullopt);
  EXPECT_EQ(s.last_flight_year, std::nullopt);
  EXPECT_TRUE(SaveSnapshot::from_world(w) == s) << "two records of one world differ";
}

// A record of the small test world, for the conversions back.
SaveSnapshot small_record() {
  return SaveSnapshot::from_world(
      TestWorld::layered().ant_at(100, 41).ant_at(101, 41).ant_at(102, 41).ant_at(103, 41).build());
}

TEST(WorldSnapshot, IntoWorldConvertsTheSavedForms) {
  // Both three-state values read any present byte other than 0 as the second state.
  const struct {
    std::optional<uint8_t> wire;
    ExtremeEvent kind;
  } three_state[] = {{{}, ExtremeEvent::None},
                     {0, ExtremeEvent::Heat},
                     {1, ExtremeEvent::Cold},
                     {7, ExtremeEvent::Cold}};
  for (const auto& c : three_state) {
    SCOPED_TRACE(testing::Message() << "byte " << (c.wire ? int{*c.wire} : -1));
    // Built anew in each case, because into_world consumes the record it is called on.
    SaveSnapshot s = small_record();
    s.event_kind = c.wire;
    s.extreme_event_seen = c.wire;
    const World w = std::move(s).into_world();
    EXPECT_EQ(w.site.event_kind, c.kind);
    EXPECT_EQ(w.extreme_event_seen, c.kind);
  }

  SaveSnapshot s = small_record();
  s.real_air_temp_tenths = -5;
  s.real_air_mean_tenths = std::nullopt;
  s.winter_override = std::nullopt;
  s.dig_demand = std::nullopt;
  World w = std::move(s).into_world();
  EXPECT_EQ(w.site.real_air_temp, std::optional<float>(-0.5f));
  EXPECT_EQ(w.site.real_air_mean, std::nullopt);
  EXPECT_EQ(w.site.clock.winter_override, WinterOverride::FromCalendar);
  // An absent dig demand is the rebuilt one.
  const float rebuilt = w.dig_demand;
  // The demand was read before this rebuild and is compared with the one after it: had the load
  // left some default in place, the two could differ.
  w.rebuild_navigation();
  EXPECT_EQ(w.dig_demand, rebuilt);

  SaveSnapshot zero = small_record();
  zero.dig_demand = 0.0f;
  EXPECT_EQ(std::move(zero).into_world().dig_demand, 0.0f);
}

TEST(WorldSnapshot, IntoWorldPadsTheLateAntColumnsOnly) {
  SaveSnapshot s = small_record();
  ASSERT_EQ(s.ant_position.size(), 5u);
  // An empty column stands for one the save does not have: it is filled with a zero per ant
  // instead of being refused.
  for (auto* column : {&s.ant_distance_walked, &s.ant_food_delivered, &s.ant_soil_moved,
                       &s.ant_brood_moved, &s.ant_corpses_removed, &s.ant_grooming_sessions,
                       &s.ant_infections_caught, &s.ant_infections_survived, &s.ant_drinking_visits,
                       &s.ant_trail_deposits, &s.ant_alarm_deposits, &s.ant_predator_assists}) {
    column->clear();
  }
  s.ant_distance_remainder.clear();
  World w = std::move(s).into_world();
  const std::vector<uint64_t> zeros(5, 0);
  for (const auto* column :
       {&w.ants.distance_walked, &w.ants.food_delivered, &w.ants.soil_moved, &w.ants.brood_moved,
        &w.ants.corpses_removed, &w.ants.grooming_sessions, &w.ants.infections_caught,
        &w.ants.infections_survived, &w.ants.drinking_visits, &w.ants.trail_deposits,
        &w.ants.alarm_deposits, &w.ants.predator_assists}) {
    EXPECT_EQ(*column, zeros);
  }
  EXPECT_EQ(w.ants.distance_remainder, std::vector<float>(5, 0.0f));
  EXPECT_EQ(w.check_shape(), "");

  SaveSnapshot longer = small_record();
  // Padding only lengthens. Seven entries for five ants stay seven, neither cut to the ant count
  // nor cleared.
  longer.ant_soil_moved.assign(7, 3);
  EXPECT_EQ(std::move(longer).into_world().ants.soil_moved, std::vector<uint64_t>(7, 3));
}

TEST(WorldSnapshot, IntoWorldDerivesTheUnsavedState) {
  SaveSnapshot s = SaveSnapshot::from_world(busy());
  std::fill(s.dig_marks.begin(), s.dig_marks.end(), uint8_t{0});
  const uint8_t marks[] = {0, 1, 1, 0, 1};
  std::copy(std::begin(marks), std::end(marks), s.dig_marks.begin());
  s.corpse_id = {10, 11, 12};
  s.corpse_tile = {{270, 7}, {271, 7}, {272, 7}};
  s.corpse_age = {1, 2, 3};
  s.corpse_deposited = {0, 0, 0};
  s.corpse_origin = {1, 1, 1};
  ASSERT_GE(s.ant_carrying_corpse.size(), 4u);
  std::fill(s.ant_carrying_corpse.begin(), s.ant_carrying_corpse.end(), std::nullopt);
  // A carried corpse is named by its row, not its id: two ants on row 0 set one flag, and row 9 of
  // three is passed over, so carried is {1, 0, 0}.
  s.ant_carrying_corpse[0] = 0;
  s.ant_carrying_corpse[1] = 0;
  s.ant_carrying_corpse[3] = 9;
  World w = std::move(s).into_world();
  EXPECT_EQ(w.dig_mark_count, 3u);
  EXPECT_EQ(w.site.corpses.carried, (std::vector<uint8_t>{1, 0, 0}));
  EXPECT_TRUE(w.events.empty());
  EXPECT_FALSE(w.last_dig.has_value());
  EXPECT_TRUE(w.changed_tiles.empty());
  EXPECT_EQ(w.current_positions.size(), 2 * w.ants.size());
  EXPECT_EQ(w.colony_id, busy().colony_id);
  EXPECT_EQ(w.colony_traits, busy().colony_traits);
}

// The landscape is the seed's: a world set up with another comes back with the seed's, on the
// saved ground.
TEST(WorldSnapshot, TheLandscapeComesBackFromTheSeed) {
  // Searches for a seed that gives Meadow, so that the Wetland set by hand is sure to differ from
  // the seed's landscape.
  uint64_t seed = 1;
  while (landscape_from_seed(seed) != Landscape::Meadow) ++seed;
  World w = default_world(seed, 1);
  w.site.landscape = Landscape::Wetland;
  // The ground is edited too, so a load that regenerated the tiles from the seed would lose this
  // water.
  w.site.tiles[tile_index(10, 100)] = TileMaterial::Water;
  w.site.moisture[tile_index(10, 100)] = 1.0f;
  World loaded = load(*encode_save_snapshot(w));
  EXPECT_EQ(loaded.site.landscape, Landscape::Meadow);
  EXPECT_EQ(loaded.site.tiles, w.site.tiles);
  EXPECT_EQ(loaded.site.moisture, w.site.moisture);
  EXPECT_EQ(loaded.site.fields.oxygen, w.site.fields.oxygen);
}

// A snapshot of `record` under a given header version.
Bytes snapshot_bytes(const SaveSnapshot& record, uint32_t version = SNAPSHOT_VERSION) {
  Bytes bytes = encode_snapshot_bytes(record);
  // Byte 4 is the low byte of the version, so this works for versions below 256. The body is left
  // as the current encoder writes it; only the header claims another version.
  bytes[4] = static_cast<uint8_t>(version);
  return bytes;
}

TEST(WorldSnapshot, Version41RepairsTheQueensLifespan) {
  const SaveSnapshot base = small_record();
  const size_t queen = base.queen.first;
  // The figures fit a factor of 48: 2,000,000 gives 96,000,000. For 1,000,000 that makes
  // 48,000,000, below the age of 50,000,000, and the wanted value is the age plus 103,680,000. For
  // 100,000,000 the product passes 32 bits and the lifespan stops at 4,294,967,295. Version 42
  // keeps the saved lifespan.
  const struct {
    uint32_t version;
    uint32_t lifespan;
    uint32_t age;
    bool stale;
    uint32_t want;
  } cases[] = {
      {41, 2'000'000, 50'000'000, false, 96'000'000},
      {41, 1'000'000, 50'000'000, false, 153'680'000},
      {41, 100'000'000, 50'000'000, false, 4'294'967'295u},
      {42, 2'000'000, 50'000'000, false, 2'000'000},
      {41, 2'000'000, 50'000'000, true, 2'000'000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << c.version << " lifespan " << c.lifespan
                                    << (c.stale ? " stale" : ""));
    SaveSnapshot s = base;
    s.ant_lifespan[queen] = c.lifespan;
    s.ant_age[queen] = c.age;
    // A queen handle whose id no longer matches its slot names no ant, so nothing is repaired.
    if (c.stale) s.queen.second += 1;
    const World w = load(snapshot_bytes(s, c.version));
    EXPECT_EQ(w.ants.lifespan[queen], c.want);
    EXPECT_EQ(w.ants.lifespan[queen + 1], base.ant_lifespan[queen + 1]) << "another ant changed";
  }
}

TEST(WorldSnapshot, DamagedShapesAreRefusedWithATextOfTheirOwn) {
  using Edit = std::function<void(SaveSnapshot&)>;
  const TilePos off{MAP_WIDTH, 0};
  const struct {
    // The end of the expected error text, so each case proves which check refused the record and
    // not just that one did.
    const char* part;
    Edit edit;
  } cases[] = {
      {"ant store", [](SaveSnapshot& s) { s.ant_age.resize(3); }},
      {"ant store", [](SaveSnapshot& s) { s.ant_previous_position.resize(4); }},
      {"ant store", [](SaveSnapshot& s) { s.ant_recent_events.pop_back(); }},
      {"brood store", [](SaveSnapshot& s) { s.brood_condition.pop_back(); }},
      {"alate store", [](SaveSnapshot& s) { s.alate_boldness.clear(); }},
      {"food store", [](SaveSnapshot& s) { s.food_units.pop_back(); }},
      {"corpse store", [](SaveSnapshot& s) { s.corpse_age.pop_back(); }},
      {"predator store", [](SaveSnapshot& s) { s.predator_hp.clear(); }},
      {"dig marks", [](SaveSnapshot& s) { s.dig_marks.pop_back(); }},
      {"flood flags", [](SaveSnapshot& s) { s.flood_flags.push_back(0); }},
      {"flood counters", [](SaveSnapshot& s) { s.flood_counters.clear(); }},
      {"ant position", [](SaveSnapshot& s) { s.ant_position[1].x = 554.0f * 8.0f; }},
      {"ant position", [](SaveSnapshot& s) { s.ant_previous_position[2].y = 1e9f; }},
      // Not-a-number and minus infinity read as column 0 through the tile lookup.
      {"ant position", [](SaveSnapshot& s) { s.ant_position[1].x = NAN; }},
      {"ant position", [](SaveSnapshot& s) { s.ant_position[0].y = -INFINITY; }},
      {"ant position", [](SaveSnapshot& s) { s.ant_previous_position[2].x = NAN; }},
      {"ant distance", [](SaveSnapshot& s) { s.ant_distance_remainder[1] = NAN; }},
      {"ant distance", [](SaveSnapshot& s) { s.ant_distance_remainder[0] = INFINITY; }},
      {"colony distance", [](SaveSnapshot& s) { s.worker_distance_remainder = NAN; }},
      {"colony distance", [](SaveSnapshot& s) { s.queen_distance_remainder = -INFINITY; }},
      {"alate position", [](SaveSnapshot& s) { s.alate_position[0].y = NAN; }},
      {"alate position", [](SaveSnapshot& s) { s.alate_position[0].x = INFINITY; }},
      {"ant tile",
       [=](SaveSnapshot& s) {
         s.ant_food_memory[1] = TilePos{0, MAP_HEIGHT};
       }},
      {"ant ring slot", [](SaveSnapshot& s) { s.ant_recent_events_next[0] = 4; }},
      {"brood tile", [=](SaveSnapshot& s) { s.brood_tile[0] = off; }},
      {"food tile", [=](SaveSnapshot& s) { s.food_tile[0] = off; }},
      {"corpse tile", [=](SaveSnapshot& s) { s.corpse_tile[0] = off; }},
      {"predator tile", [=](SaveSnapshot& s) { s.predator_tile[0] = off; }},
      {"sand collapse tile", [](SaveSnapshot& s) { std::get<1>(s.sand_collapse_queue[0]) = 400; }},
      {"colony tile", [=](SaveSnapshot& s) { s.nest_entrance = off; }},
      {"colony tile", [=](SaveSnapshot& s) { s.midden_anchor = off; }},
      {"colony tile", [=](SaveSnapshot& s) { s.milestone_tiles[2] = off; }},
  };
  const SaveSnapshot base = SaveSnapshot::from_world(busy());
  // The edits index row 0 or drop a row, so an empty store would make them reach out of bounds or
  // change nothing.
  ASSERT_FALSE(base.brood_id.empty());
  ASSERT_FALSE(base.food_id.empty());
  ASSERT_FALSE(base.alate_position.empty());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.part);
    SaveSnapshot s = base;
    c.edit(s);
    const auto got = decode_save_snapshot(snapshot_bytes(s));
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error(), std::string("save body shape mismatch: ") + c.part);
  }
}

// Columns that the load repairs load: corpse ids of another count are renumbered, and the late
// ant columns padded.
TEST(WorldSnapshot, RepairableColumnsLoad) {
  SaveSnapshot s = SaveSnapshot::from_world(busy());
  // Three corpse columns lose the same row and the ids keep it, so the store has one id too many.
  // Shortening corpse_age alone is refused in the test above.
  s.corpse_tile.pop_back();
  s.corpse_age.pop_back();
  s.corpse_deposited.pop_back();
  s.corpse_origin.clear();
  s.ant_trail_deposits.clear();
  const auto got = decode_save_snapshot(snapshot_bytes(s));
  ASSERT_TRUE(got.has_value()) << got.error();
  EXPECT_EQ(got->check_shape(), "");
  EXPECT_EQ(got->site.corpses.id.size(), got->site.corpses.size());
}

// Mutated bytes of a real world, outside its grids: every load gives a world or a text, and
// every world it gives has the shape the tick needs and ticks.
TEST(WorldSnapshot, MutatedSnapshotsLoadWhole) {
  const Bytes& clean = busy_bytes();
  // Encoded from the same world as the clean bytes, so the lengths found here give offsets into
  // them.
  const std::vector<Bytes> fields = velmora::test::field_bytes(SaveSnapshot::from_world(busy()));
  // Byte offsets of the values: the ant columns (14-59) and everything after the pheromone grids
  // (63-191) are where a mutation can still load.
  std::vector<size_t> start(fields.size() + 1, SNAPSHOT_HEADER_BYTES);
  // Running sums: value n begins at start[n - 1] and ends before start[n], so start[13] to
  // start[59] spans values 14 to 59.
  for (size_t i = 0; i < fields.size(); ++i) start[i + 1] = start[i] + fields[i].size();
  const std::pair<size_t, size_t> regions[] = {{start[13], start[59]}, {start[62], start[191]}};

  std::mt19937_64 rng(0x5AFE);
  int loaded = 0;
  for (int i = 0; i < MUTATED_LOADS; ++i) {
    Bytes in = clean;
    const auto [from, to] = regions[i % 2];
    const int edits = 1 + static_cast<int>(rng() % 3);
    for (int e = 0; e < edits; ++e) {
      const size_t at = from + rng() % (to - from);
      if (rng() % 2 == 0) {
        in[at] = static_cast<uint8_t>(rng());
      } else {
        in[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
      }
    }
    auto got = decode_save_snapshot(in);
    if (!got) {
      EXPECT_FALSE(got.error().empty());
      continue;
    }
    ++loaded;
    // The shape is checked on both sides of the tick: a load must not hand over a world the tick
    // cannot index, and the tick must keep it whole.
    EXPECT_EQ(got->check_shape(), "");
    got->tick(true, true);
    EXPECT_EQ(got->check_shape(), "");
  }
  // Without this the test would also pass if each mutated snapshot were refused and no world was
  // ever ticked.
  EXPECT_GT(loaded, 0);
}

}  // namespace
}  // namespace velmora::sim
