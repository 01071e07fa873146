/*
 * Checks how a World, an optional session of dormant colonies and a list of command receipts
 * become one snapshot for readers. The snapshot holds its ants, items, events and grids in shared
 * lists, and a FrameScratch carried from build to build lets later builds refill lists that nobody
 * holds any more. After a look at the default world and at this reuse, a table of cases alters a
 * small chamber world and inspects the single frame built from it.
 */
#include "frame_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "ecosystem/construction.h"
#include "support/test_world.h"

namespace velmora::app {
namespace {

using records::AntClass;
using records::AntView;
using records::CommandOutcome;
using records::CommandReceipt;
using records::EventCategory;
using records::FrameSnapshot;
using records::rows;
using records::SkyPhase;
using sim::AntRole;
using sim::BehaviourState;
using sim::TestWorld;
using sim::World;

FrameSnapshot build(const World& w, const sim::EcosystemSession* eco = nullptr,
                    std::span<const CommandReceipt> notices = {},
                    const FrameSnapshot* previous = nullptr) {
  // Being static, the scratch outlives the call and is shared by the calls of this helper, so a
  // test that watches buffers needs a scratch of its own.
  static FrameScratch scratch;
  return build_frame_snapshot(w, eco, 1, notices, FrameBasis::whole(previous), scratch);
}

TEST(FrameBuild, DefaultWorldAtTickZero) {
  const World w = sim::default_world(7, 1);
  const FrameSnapshot f = build(w);
  EXPECT_EQ(f.hour_of_day, 0);
  EXPECT_EQ(f.sky_phase, SkyPhase::Night);
  EXPECT_EQ(f.season, sim::Season::Spring);
  EXPECT_EQ(f.moon_phase, 0.0f);
  EXPECT_EQ(f.year, 0);
  EXPECT_EQ(*f.species, "lasius-niger");
  EXPECT_EQ(f.species_profile_version, 5);
  EXPECT_EQ(f.width, 554);
  EXPECT_EQ(f.height, 312);
  EXPECT_EQ(f.population, w.ants.size());
  ASSERT_EQ(rows(f.ants).size(), w.ants.size());
  EXPECT_TRUE(f.queen_alive);
  // Rows of the ant store keep their place in the frame, so the queen's row number finds her in
  // both.
  EXPECT_EQ(rows(f.ants)[w.queen.row].ant_class, AntClass::Queen);
  for (auto member : records::FRAME_FLOAT_LAYERS) EXPECT_EQ((f.*member)->size(), 554u * 312u);
  EXPECT_EQ(f.flooded->size(), 554u * 312u);
  EXPECT_EQ(f.tiles->size(), 554u * 312u);
}

// A build refills the lists of the frame before last only when nothing holds them any more: a
// list a reader still holds keeps what it showed, and the runner's own frames take turns with
// two buffers.
TEST(FrameBuild, ListsAreRefilledOnlyWhenNoFrameOrReaderHoldsThem) {
  World w = sim::default_world(7, 1);
  FrameScratch scratch;
  // The previous frame serves as the basis and stays alive until its successor exists. Two frames
  // therefore overlap during a build, and the older one's buffers come free for the build after.
  const auto publish = [&](const std::shared_ptr<const FrameSnapshot>& previous, uint64_t g) {
    return std::make_shared<const FrameSnapshot>(
        build_frame_snapshot(w, nullptr, g, {}, FrameBasis::whole(previous.get()), scratch));
  };
  std::shared_ptr<const FrameSnapshot> current = publish(nullptr, 0);
  // A second owner of the first frame, which keeps its lists from being refilled for the whole
  // test.
  const std::shared_ptr<const FrameSnapshot> reader = current;
  // Ids and positions are copied out, since comparing the reader's list with itself later would
  // prove nothing.
  std::vector<std::pair<uint32_t, sim::Vec2f>> shown;
  for (const AntView& a : rows(reader->ants)) shown.emplace_back(a.id.index, a.position_px);
  const size_t events_shown = rows(reader->events).size();

  std::vector<const void*> ant_buffers;
  bool moved = false;
  for (uint64_t g = 1; g <= 6; ++g) {
    w.tick(true, true);
    current = publish(current, g);
    // Stores the bare address; an owning pointer would itself keep the buffer from being reused.
    ant_buffers.push_back(current->ants.get());
    EXPECT_NE(current->ants, reader->ants);
    const std::span<const AntView> now = rows(current->ants);
    for (size_t i = 0; i < std::min(now.size(), shown.size()); ++i) {
      moved = moved || !(now[i].position_px == shown[i].second);
    }
  }
  // Had no ant moved, an overwritten reader list could look the same as an untouched one, and the
  // checks below would be empty.
  EXPECT_TRUE(moved);
  ASSERT_EQ(rows(reader->ants).size(), shown.size());
  for (size_t i = 0; i < shown.size(); ++i) {
    EXPECT_EQ(rows(reader->ants)[i].id.index, shown[i].first);
    EXPECT_EQ(rows(reader->ants)[i].position_px, shown[i].second);
  }
  EXPECT_EQ(rows(reader->events).size(), events_shown);
  // Generations 1 and 2 need separate buffers, as the reader still holds that of generation 0.
  // From then on each build returns to the buffer of two builds before: entry 2 equals entry 0,
  // entry 3 equals entry 1.
  EXPECT_NE(ant_buffers[0], ant_buffers[1]);
  for (size_t i = 2; i < ant_buffers.size(); ++i) EXPECT_EQ(ant_buffers[i], ant_buffers[i - 2]);
}

// One case per edge of the build: a setup of the World (and session) and what the frame shows.
struct FrameCase {
  const char* name;
  // Runs before the build and may change the world, add dormant colonies or queue receipts.
  std::function<void(World&, sim::EcosystemSession&, std::vector<CommandReceipt>&)> setup;
  // Receives the finished frame beside the world as the setup left it, for comparing rows, ids and
  // sizes.
  std::function<void(const FrameSnapshot&, const World&)> check;
};

// The events share tick 5, so their ids differ only in the low part, which counts from 1: the
// seventh event is 5 * 65536 + 7.
void push_events(World& w, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    sim::EventPayload p;
    p.value = static_cast<uint32_t>(i);
    sim::push_event(w.events, 5, sim::WorldEventKind::FoodPlaced, 3, 4, p);
  }
}

// Only cell 0 of the trail is set, and its value tells a case whose pheromones it is looking at.
sim::Colony dormant_colony(uint32_t id, float trail) {
  sim::Colony c;
  c.colony_id = id;
  c.trail = sim::PheromoneLayer::create(sim::TRAIL_DECAY, sim::TRAIL_DIFFUSION_RATE);
  c.alarm = sim::PheromoneLayer::create(sim::ALARM_DECAY, sim::ALARM_DIFFUSION_RATE);
  c.trail.values.set(0, trail);
  return c;
}
TEST(FrameBuild, EdgeCases) {
  const FrameCase cases[] = {
      {"no ants",
       [](World& w, auto&, auto&) {
         while (!w.ants.empty()) w.ants.despawn(w.ants.handle.back());
       },
       [](const FrameSnapshot& f, const World&) {
         EXPECT_TRUE(rows(f.ants).empty());
         EXPECT_EQ(f.population, 0u);
         EXPECT_FALSE(f.queen_alive);
         EXPECT_EQ(f.colony_maturity, 200u);
         // ASSERT ends the loop at the first wrong cell instead of reporting each of them.
         for (float v : *f.activity) ASSERT_EQ(v, 0.0f);
       }},
      {"70 events keep the last 64",
       [](World& w, auto&, auto&) {
         w.events.clear();
         push_events(w, 70);
       },
       [](const FrameSnapshot& f, const World&) {
         // 70 - 64 = 6 events fall out at the old end, so the seventh leads.
         ASSERT_EQ(rows(f.events).size(), 64u);
         EXPECT_EQ(rows(f.events).front().id, 5u * 65'536 + 7);
       }},
      {"60 events and 10 notices keep the last 54 events and every notice",
       [](World& w, auto&, std::vector<CommandReceipt>& notices) {
         w.events.clear();
         push_events(w, 60);
         for (uint64_t s = 1; s <= 10; ++s) {
           notices.push_back(CommandReceipt{
               "text", s, s == 1 ? CommandOutcome::Applied : CommandOutcome::RejectedOutOfBounds});
         }
       },
       [](const FrameSnapshot& f, const World& w) {
         const auto ev = rows(f.events);
         ASSERT_EQ(ev.size(), 64u);
         // The 10 notices leave 64 - 10 = 54 places for events, so the first 6 of 60 are dropped.
         // Notices follow the events, from index 54 on.
         EXPECT_EQ(ev[0].id, 5u * 65'536 + 7);  // the 7th of 60
         EXPECT_EQ(ev[53].category, EventCategory::WorldAction);
         EXPECT_EQ(ev[53].subject, std::nullopt);
         EXPECT_EQ(ev[53].colony_id, w.colony_id);
         // A notice's id is its sequence number with the top bit set, which keeps it apart from
         // the event ids above.
         EXPECT_EQ(ev[54].id, (uint64_t{1} << 63) | 1);
         EXPECT_EQ(ev[54].category, EventCategory::CommandApplied);
         EXPECT_EQ(ev[54].tick, w.site.tick);
         EXPECT_EQ(ev[54].tile, std::nullopt);
         EXPECT_EQ(ev[54].predator_kind, 255);
         EXPECT_EQ(ev[55].category, EventCategory::CommandRejected);
         EXPECT_EQ(ev[55].code, 1);
         EXPECT_EQ(ev[63].id, (uint64_t{1} << 63) | 10);
       }},
      {"60 events and 70 notices keep the last 64 notices",
       [](World& w, auto&, std::vector<CommandReceipt>& notices) {
         w.events.clear();
         push_events(w, 60);
         for (uint64_t s = 1; s <= 70; ++s) {
           notices.push_back(CommandReceipt{"text", s, CommandOutcome::Applied});
         }
       },
       [](const FrameSnapshot& f, const World&) {
         // The 70 notices fill the list alone: no world event remains, and notices 1 to 6 are
         // dropped as well.
         const auto ev = rows(f.events);
         ASSERT_EQ(ev.size(), 64u);
         EXPECT_EQ(ev[0].id, (uint64_t{1} << 63) | 7);
         EXPECT_EQ(ev[63].id, (uint64_t{1} << 63) | 70);
         for (const records::EventView& v : ev)
           EXPECT_EQ(v.category, EventCategory::CommandApplied);
       }},
      {"an event naming an ant or food names its subject",
       [](World& w, auto&, auto&) {
         w.events.clear();
         sim::EventPayload ant;
         ant.ant = sim::AntHandle{3, 9};
         ant.ant_colony = 4;
         ant.ant_role = static_cast<uint8_t>(AntRole::Forager);
         ant.cause = sim::DeathCause::PredatorAttack;
         ant.predator_kind = static_cast<uint8_t>(sim::PredatorKind::WolfSpider);
         ant.predator_id = 12;
         sim::push_event(w.events, 1, sim::WorldEventKind::PredatorKilledAnt, 1, 2, ant);
         sim::EventPayload food;
         food.item = 6;
         sim::push_event(w.events, 1, sim::WorldEventKind::FoodPlaced, 1, 2, food);
         sim::push_event(w.events, 1, sim::WorldEventKind::Pop100, 1, 2);
       },
       [](const FrameSnapshot& f, const World&) {
         const auto ev = rows(f.events);
         ASSERT_EQ(ev.size(), 3u);
         // An ant's subject id packs its handle, index 3 in the low 32 bits and 9 in the high
         // ones.
         EXPECT_EQ(ev[0].subject,
                   (records::SubjectRef{records::SubjectKind::Ant, 3 + (uint64_t{9} << 32)}));
         // The colony comes from the ant in the payload. An event that names no ant takes the
         // world's own colony, as in the case with 10 notices.
         EXPECT_EQ(ev[0].colony_id, 4u);
         EXPECT_EQ(ev[0].predator_id, 12u);
         EXPECT_EQ(ev[0].cause, sim::DeathCause::PredatorAttack);
         EXPECT_EQ(ev[0].category, EventCategory::PredatorKilledAnt);
         // Food item 6 is offset by 0x1000'0000, the same offset that the short-columns case finds
         // on its food row.
         EXPECT_EQ(ev[1].subject, (records::SubjectRef{records::SubjectKind::Item, 0x1000'0006}));
         EXPECT_EQ(ev[1].predator_id, std::nullopt);
         EXPECT_EQ(ev[2].category, EventCategory::ColonyMilestone);
       }},
      {"behaviour state before role, the live queen before both",
       [](World& w, auto&, auto&) {
         // The queen gets the same Hygiene state as the soldier below, so her class shows that a
         // live queen outranks the state.
         w.ants.behaviour_state[w.queen.row] = BehaviourState::Hygiene;
         w.ants.spawn(800, 330, AntRole::Soldier, BehaviourState::Hygiene, 0, 1000, {});
         w.ants.spawn(800, 330, AntRole::Builder, BehaviourState::Wander, 0, 1000, {});
         w.ants.spawn(800, 330, AntRole::Forager, BehaviourState::Allogrooming, 0, 1000, {});
       },
       [](const FrameSnapshot& f, const World& w) {
         const auto ants = rows(f.ants);
         ASSERT_EQ(ants.size(), 4u);
         EXPECT_EQ(ants[w.queen.row].ant_class, AntClass::Queen);
         EXPECT_TRUE(ants[w.queen.row].is_queen);
         // Hygiene wins over Soldier, and Allogrooming over Forager. The Builder's role shows
         // through because Wander stands for no class of its own.
         EXPECT_EQ(ants[1].ant_class, AntClass::SanitationWorker);
         EXPECT_EQ(ants[2].ant_class, AntClass::Excavator);
         EXPECT_EQ(ants[3].ant_class, AntClass::CareWorker);
       }},
      {"a stale queen handle names no queen", [](World& w, auto&, auto&) { w.queen.id += 1; },
       [](const FrameSnapshot& f, const World& w) {
         // The changed id no longer matches the ant in that row. The row number alone must not
         // make an ant the queen, though a living ant stands there.
         EXPECT_FALSE(rows(f.ants)[w.queen.row].is_queen);
         EXPECT_NE(rows(f.ants)[w.queen.row].ant_class, AntClass::Queen);
         EXPECT_FALSE(f.queen_alive);
       }},
      {"recent events newest first",
       [](World& w, auto&, auto&) {
         for (uint64_t t = 1; t <= 5; ++t) {
           sim::record_recent_event(w.ants, 0, sim::RecentEventKind::Exposure, t);
         }
       },
       [](const FrameSnapshot& f, const World&) {
         // Ticks 1 to 5 were recorded in that order, so the front of the list holds 5 and the
         // fourth place holds 2.
         const auto& ring = rows(f.ants)[0].recent_events;
         EXPECT_EQ(ring[0].value, 5u);
         EXPECT_EQ(ring[1].value, 4u);
         EXPECT_EQ(ring[2].value, 3u);
         EXPECT_EQ(ring[3].value, 2u);
       }},
      {"an alate far off the map lies on the habitat's edge",
       [](World& w, auto&, auto&) {
         // The position is in pixels and both coordinates lie off the map: x = -3 is held to
         // column 0, y = 10000 to the last row.
         w.alates.add(-3.0f, 10'000.0f, sim::AlateCaste::Male, 0.25f, -2);
       },
       [](const FrameSnapshot& f, const World& w) {
         const records::ItemRow& row = rows(f.items).back();
         EXPECT_EQ(row.kind, sim::ItemKind::AlateMale);
         EXPECT_EQ(row.tile, (sim::TilePos{0, static_cast<uint16_t>(w.map_height - 1)}));
         // A negative lineage is kept as its unsigned bit pattern, 4294967294 for -2.
         EXPECT_EQ(row.lineage, static_cast<uint32_t>(-2));
         EXPECT_EQ(row.boldness, 0.25f);
         EXPECT_EQ(records::item_family_tag(row.id), 4);
       }},
      {"corpse decay grows with age to 1",
       [](World& w, auto&, auto&) {
         w.site.corpses.add(50, 5, std::nullopt);
         w.site.corpses.add(51, 5, 3u);
         w.site.corpses.age[0] = 2'400;
         w.site.corpses.age[1] = 10'000;
       },
       [](const FrameSnapshot& f, const World&) {
         const auto items = rows(f.items);
         ASSERT_EQ(items.size(), 2u);
         // Age 2400 gives 0.5. On the same slope 10000 would go past 2, so the value is capped at
         // 1.
         EXPECT_EQ(items[0].decay, 0.5f);
         EXPECT_EQ(items[0].origin_colony, std::nullopt);
         EXPECT_EQ(items[1].decay, 1.0f);
         EXPECT_EQ(items[1].origin_colony, 3u);
         EXPECT_EQ(items[1].kind, sim::ItemKind::Corpse);
       }},
      {"short store columns are read only as far as they reach",
       [](World& w, auto&, auto&) {
         w.site.food.add(60, 7, sim::ItemKind::FoodInsect);
         w.site.food.add(61, 7, sim::ItemKind::FoodSeed);
         // From here on the columns of a store differ in length: the second food row still exists
         // in some of them but not in others. The build has to test each column's own length
         // before reading it.
         w.site.food.id.pop_back();
         w.site.food.units.pop_back();
         w.site.food.kind.pop_back();
         w.brood.add(100, 40, false, false, 0.5f, 1, 1);
         w.brood.stage.clear();
         w.brood.id.clear();
         w.ants.energy.clear();
         w.ants.recent_events.clear();
       },
       [](const FrameSnapshot& f, const World&) {
         const auto items = rows(f.items);
         ASSERT_EQ(items.size(), 2u);
         EXPECT_EQ(items[1].id, 0x1000'0001u);  // the row stands in for the missing id
         EXPECT_EQ(items[1].units, std::nullopt);
         EXPECT_EQ(items[0].units, 40);
         ASSERT_EQ(rows(f.brood).size(), 1u);
         // A missing brood id reads as 0, and the emptied energy column likewise gives 0 for the
         // ant.
         EXPECT_EQ(rows(f.brood)[0].id, 0u);
         EXPECT_EQ(rows(f.ants)[0].energy, 0.0f);
       }},
      {"a nest at x = 5 averages columns 0..17 only",
       [](World& w, auto&, auto&) {
         w.nest_entrance = sim::TilePos{5, 40};
         for (uint32_t y = 0; y < sim::MAP_HEIGHT; ++y) {
           for (uint32_t x = 0; x < sim::MAP_WIDTH; ++x) {
             // Moisture equals the column number, so the mean tells which columns were read. The
             // surroundings reach 12 tiles each way: 5 - 12 is cut to 0 and 5 + 12 is 17. Columns
             // 0 to 17 sum to 153, and 153 / 18 = 8.5.
             w.site.moisture[sim::tile_index(x, y)] = static_cast<float>(x);
           }
         }
         // 40 - 12 = 28 is the top row of the surroundings, so this water counts and the tile one
         // row higher does not.
         w.site.tiles[sim::tile_index(0, 28)] = sim::TileMaterial::Water;
         w.site.tiles[sim::tile_index(0, 27)] = sim::TileMaterial::Water;  // outside
       },
       [](const FrameSnapshot& f, const World&) {
         EXPECT_EQ(f.nest_moisture, 8.5f);
         EXPECT_EQ(f.nest_water_tiles, 1u);
       }},
      {"a nest beyond the grid's corner reaches only the corner tile",
       [](World& w, auto&, auto&) {
         // MAP_WIDTH + 11 - 12 is MAP_WIDTH - 1, the last column, and rows work the same way. One
         // tile is thus all that is left to average.
         w.nest_entrance = sim::TilePos{sim::MAP_WIDTH + 11, sim::MAP_HEIGHT + 11};
         const size_t corner = sim::tile_index(sim::MAP_WIDTH - 1, sim::MAP_HEIGHT - 1);
         w.site.moisture[corner] = 0.75f;
         w.site.tiles[corner] = sim::TileMaterial::Water;
       },
       [](const FrameSnapshot& f, const World&) {
         EXPECT_EQ(f.nest_moisture, 0.75f);
         EXPECT_EQ(f.nest_water_tiles, 1u);
       }},
      {"a nest past the grid's edge has no surroundings",
       [](World& w, auto&, auto&) {
         // One column further the surroundings start at MAP_WIDTH, outside the grid. With no tile
         // to average the mean has to be 0, even though the whole grid is wet.
         w.nest_entrance = sim::TilePos{sim::MAP_WIDTH + 12, 40};
         std::fill(w.site.moisture.begin(), w.site.moisture.end(), 1.0f);
       },
       [](const FrameSnapshot& f, const World&) {
         EXPECT_EQ(f.nest_moisture, 0.0f);
         EXPECT_EQ(f.nest_water_tiles, 0u);
       }},
      {"grids cut short in the surroundings read as dry stone there",
       [](World& w, auto&, auto&) {
         w.nest_entrance = sim::TilePos{100, 40};
         std::fill(w.site.moisture.begin(), w.site.moisture.end(), 1.0f);
         w.site.tiles[sim::tile_index(100, 39)] = sim::TileMaterial::Water;
         w.site.tiles[sim::tile_index(100, 41)] = sim::TileMaterial::Water;  // cut off
         // Moisture now ends before row 40 and the tiles before row 41. The 12 rows left, 28 to
         // 39, hold 12 * 25 = 300 wet cells, but the mean still divides by all 625, which gives
         // 0.48.
         w.site.moisture.resize(sim::tile_index(0, 40));
         w.site.tiles.resize(sim::tile_index(0, 41));
       },
       [](const FrameSnapshot& f, const World&) {
         // Rows 28 to 39 of the 25 are wet.
         EXPECT_EQ(f.nest_moisture, 300.0f / 625.0f);
         EXPECT_EQ(f.nest_water_tiles, 1u);
       }},
      {"dormant roster and pheromones by ascending id, ants in session order",
       [](World& w, sim::EcosystemSession& eco, auto&) {
         // Colony 4 goes in before colony 2, so that sorting by id and keeping the session's order
         // give different results.
         eco.dormant_colonies.push_back(dormant_colony(4, 0.25f));
         eco.dormant_colonies.push_back(dormant_colony(2, 0.5f));
         eco.dormant_colonies[0].ants.spawn(8, 8, AntRole::Nurse, BehaviourState::Idle, 0, 9,
                                            {0.0f, 1, 4});
         eco.dormant_colonies[1].ants.spawn(8, 8, AntRole::Nurse, BehaviourState::Idle, 0, 9,
                                            {0.0f, 1, 2});
         eco.dormant_colonies[1].ants.spawn(8, 8, AntRole::Nurse, BehaviourState::Idle, 0, 9,
                                            {0.0f, 1, 2});
         (void)w;
       },
       [](const FrameSnapshot& f, const World& w) {
         const auto roster = rows(f.colony_roster);
         ASSERT_EQ(roster.size(), 2u);
         EXPECT_EQ(roster[0].colony_id, 2u);
         EXPECT_EQ(roster[0].ant_count, 2u);
         EXPECT_EQ(roster[1].colony_id, 4u);
         const auto pher = rows(f.dormant_pheromones);
         ASSERT_EQ(pher.size(), 2u);
         EXPECT_EQ(pher[0].colony_id, 2u);
         EXPECT_EQ((*pher[0].trail)[0], 0.5f);
         EXPECT_EQ(pher[0].trail->size(), sim::GRID_CELLS);
         const auto ants = rows(f.ants);
         ASSERT_EQ(ants.size(), w.ants.size() + 3);
         // Ants are not sorted by colony: the one of colony 4 comes directly after the world's own
         // because that colony was added first.
         EXPECT_EQ(ants[w.ants.size()].colony_id, 4u);
         // Compares pointers, not text: the dormant colony's ants refer to a species string of
         // their own, although it reads the same.
         EXPECT_NE(ants[w.ants.size()].species, f.species);
         EXPECT_EQ(*ants[w.ants.size()].species, "lasius-niger");
       }},
      {"recent tile edits: the last 64 as one-tile rectangles",
       [](World& w, auto&, auto&) {
         w.changed_tiles.clear();
         for (uint16_t i = 0; i < 70; ++i) w.changed_tiles.push_back(sim::TilePos{i, 9});
       },
       [](const FrameSnapshot& f, const World&) {
         const auto edits = rows(f.recent_tile_edits);
         ASSERT_EQ(edits.size(), 64u);
         // Edits 0 to 5 are dropped from the 70. A single tile has equal corners, so column 6 in
         // row 9 becomes 6, 9, 6, 9.
         EXPECT_EQ(edits.front(), (records::TileRect{6, 9, 6, 9}));
         EXPECT_EQ(edits.back(), (records::TileRect{69, 9, 69, 9}));
       }},
  };
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.name);
    // World, session, notices and scratch are made anew for each case, so no case can see buffers
    // or changes of another.
    World w = TestWorld::chamber_and_shaft().build();
    sim::EcosystemSession eco;
    std::vector<CommandReceipt> notices;
    c.setup(w, eco, notices);
    FrameScratch scratch;
    // A session without dormant colonies is passed as null, so most cases also cover a build with
    // no session at all.
    const FrameSnapshot f = build_frame_snapshot(w, eco.dormant_colonies.empty() ? nullptr : &eco,
                                                 3, notices, FrameBasis::whole(), scratch);
    EXPECT_EQ(f.generation, 3u);
    c.check(f, w);
  }
}

}  // namespace
}  // namespace velmora::app
