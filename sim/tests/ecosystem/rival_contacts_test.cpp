/*
 * Checks run_rival_contacts, the pass in which ants of different colonies on the same or touching
 * tiles wear each other down. The pass writes to ant health, to each colony's own alarm grid,
 * counters and events, and to the corpses of the shared site, and the tests read results back from
 * there. Small scenes pin the rules; the last test plays random crowds through the pass and
 * through plain_rival_walk and compares the two. Deaths remove rows, so a row number from ant_at
 * holds only until an ant of that colony is removed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <tuple>
#include <vector>

#include "core/rng.h"
#include "ecosystem/ecosystem.h"
#include "support/test_ecosystem.h"
#include "support/test_world.h"
#include "tick/deaths.h"

namespace velmora::sim {
namespace {

// Colonies 1 and 2 with their queens underground at their nests, far from each other.
Ecosystem two_colonies() { return TestEcosystem(TestWorld::layered()).colony(2, 300).build(); }

std::vector<WorldEventKind> kinds(const Colony& c) {
  std::vector<WorldEventKind> out;
  for (const WorldEvent& e : c.events) out.push_back(e.kind);
  return out;
}

TEST(RivalContacts, SameColonyNeverFights) {
  Ecosystem eco = two_colonies();
  ant_at(eco.colonies[0], 60, 7);
  ant_at(eco.colonies[0], 60, 7);
  run_rival_contacts(eco);
  EXPECT_EQ(eco.rival_contacts, 0u);
  EXPECT_EQ(eco.colonies[0].ants.health[1], 1.0f);
}

// Two ants meet when neither their columns nor their rows differ by more than 1. One contact costs
// each of them 0.075 health and raises the alarm under it to 8.
TEST(RivalContacts, OneContactWearsBothAndMarksEachOwnAlarm) {
  const struct {
    const char* what;
    uint32_t bx, by;
    bool contact;
  } cases[] = {
      {"same tile", 60, 7, true},
      {"diagonal neighbour", 61, 6, true},
      {"two columns away", 62, 7, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Ecosystem eco = two_colonies();
    const size_t a = ant_at(eco.colonies[0], 60, 7);
    const size_t b = ant_at(eco.colonies[1], c.bx, c.by);
    run_rival_contacts(eco);
    const float health = c.contact ? 1.0f - 0.075f : 1.0f;
    const float alarm = c.contact ? 8.0f : 0.0f;
    EXPECT_EQ(eco.rival_contacts, c.contact ? 1u : 0u);
    EXPECT_EQ(eco.colonies[0].ants.health[a], health);
    EXPECT_EQ(eco.colonies[1].ants.health[b], health);
    EXPECT_EQ(eco.colonies[0].alarm.values[tile_index(60, 7)], alarm);
    EXPECT_EQ(eco.colonies[1].alarm.values[tile_index(c.bx, c.by)], alarm);
    EXPECT_EQ(eco.colonies[0].predator_attacks, c.contact ? 1u : 0u);
    EXPECT_EQ(eco.colonies[1].ants.alarm_deposits[b], c.contact ? 1u : 0u);
    // On a shared tile both colonies mark the same cell number, so only the diagonal case can show
    // that the rival's tile stays at 0 in colony 1's grid.
    if (c.contact && c.bx != 60) {
      EXPECT_EQ(eco.colonies[0].alarm.values[tile_index(c.bx, c.by)], 0.0f)
          << "each colony marks its own ant's tile only";
    }
  }
}

// Thirteen contacts leave 1 - 13 * 0.075 = 0.025 and the ant lives; the fourteenth would go below
// zero and kills.
TEST(RivalContacts, FourteenthContactKills) {
  Ecosystem eco = two_colonies();
  const size_t a = ant_at(eco.colonies[0], 60, 7);
  eco.colonies[0].ants.age[a] = 321;
  // A fresh rival every time, so only the first colony's ant wears out.
  for (int contact = 1; contact <= 13; ++contact) {
    Colony& rivals = eco.colonies[1];
    const size_t b = ant_at(rivals, 60, 7);
    run_rival_contacts(eco);
    // The rival leaves before the next round, or two rivals would wear the ant in one pass.
    rivals.ants.despawn(rivals.ants.handle[b]);
  }
  // The exact bits pin the rounding of thirteen separate subtractions, which lands a little above
  // 0.025f.
  EXPECT_EQ(std::bit_cast<uint32_t>(eco.colonies[0].ants.health[a]), 0x3CCCCD08u);
  const uint64_t deaths = eco.colonies[0].deaths;
  eco.site.corpses.add(80, 7, std::nullopt);
  // The ant carries the corpse from (80, 7) but stands at (60, 7), so the tile checked at the end
  // tells whether the corpse came down where its carrier died.
  eco.colonies[0].ants.carrying_corpse[a] = 0;
  eco.colonies[0].events.clear();
  // Kept now, since the ant's row is gone after the death.
  const AntHandle dying = eco.colonies[0].ants.handle[a];

  ant_at(eco.colonies[1], 60, 7);
  run_rival_contacts(eco);
  const Colony& first = eco.colonies[0];
  EXPECT_EQ(first.ants.size(), 1u) << "only the queen is left";
  EXPECT_EQ(first.deaths, deaths + 1);
  EXPECT_EQ(first.oldest_death_age, 321u);
  ASSERT_EQ(kinds(first), (std::vector<WorldEventKind>{WorldEventKind::AntDied}));
  EXPECT_EQ(first.events[0].ant, dying);
  EXPECT_EQ(first.events[0].cause, DeathCause::RivalCombat);
  EXPECT_EQ(first.events[0].colony, std::nullopt);
  const CorpseStore& corpses = eco.site.corpses;
  // The carried corpse keeps place 0 and the dead ant's own corpse is added after it.
  ASSERT_EQ(corpses.size(), 2u);
  EXPECT_EQ(corpses.tile[0], (TilePos{60, 7})) << "the carried corpse is put down";
  EXPECT_EQ(corpses.carried[0], 0);
  EXPECT_EQ(corpses.deposited[0], 0);
  EXPECT_EQ(corpses.tile[1], (TilePos{60, 7}));
  EXPECT_EQ(corpses.origin[1], std::optional<uint32_t>(1));
}

TEST(RivalContacts, QueensAndMutualDeaths) {
  Ecosystem eco = two_colonies();
  // The queen of colony 1 and a worker of colony 2, both on their last contact.
  Colony& first = eco.colonies[0];
  Colony& second = eco.colonies[1];
  first.ants.position[first.queen.row] = tile_centre(60, 7);
  // 0.05 is less than the 0.075 one contact costs, so a single contact ends both ants. The
  // worker's death must still be handled after the queen's has removed her row.
  first.ants.health[first.queen.row] = 0.05f;
  const size_t b = ant_at(second, 60, 7);
  second.ants.health[b] = 0.05f;
  run_rival_contacts(eco);
  ASSERT_EQ(kinds(eco.colonies[0]).back(), WorldEventKind::QueenDied);
  EXPECT_EQ(kinds(eco.colonies[1]).back(), WorldEventKind::AntDied);
  EXPECT_EQ(eco.colonies[0].ants.size(), 0u);
  EXPECT_EQ(eco.colonies[1].ants.size(), 1u);
  // Colony i's death comes first: its corpse is the first added.
  ASSERT_EQ(eco.site.corpses.size(), 2u);
  EXPECT_EQ(eco.site.corpses.origin[0], std::optional<uint32_t>(1));
  EXPECT_EQ(eco.site.corpses.origin[1], std::optional<uint32_t>(2));
}

TEST(RivalContacts, TheLimitIsTestedBeforeEachAnt) {
  // Four ants of colony 1, each meeting twelve of colony 2 at its own column: the third starts
  // at 24 and handles all twelve, taking the count to 36; the fourth starts past the limit and
  // the pass ends, so colony 3's ant beside the first is never met.
  Ecosystem eco = TestEcosystem(TestWorld::layered()).colony(2, 300).colony(3, 400).build();
  const uint32_t columns[] = {60, 70, 80, 90};
  std::vector<size_t> rows;
  for (uint32_t x : columns) {
    rows.push_back(ant_at(eco.colonies[0], x, 7));
    // Twelve contacts leave 1 - 12 * 0.075 = 0.1, so nobody dies and the stored rows stay valid.
    // The columns are ten apart, so each ant meets the twelve at its own column and no others.
    for (int k = 0; k < 12; ++k) ant_at(eco.colonies[1], x, 7);
  }
  const size_t third = ant_at(eco.colonies[2], 60, 7);
  run_rival_contacts(eco);
  EXPECT_EQ(eco.rival_contacts, 36u);
  const AntStore& first = eco.colonies[0].ants;
  for (size_t k = 0; k < 3; ++k) EXPECT_EQ(first.alarm_deposits[rows[k]], 12u) << k;
  EXPECT_EQ(first.alarm_deposits[rows[3]], 0u);
  EXPECT_EQ(first.health[rows[3]], 1.0f);
  EXPECT_EQ(eco.colonies[2].ants.health[third], 1.0f);
}

// The plain walk over every pair of ants, as the rules state it, to hold the sorted scan to.
void plain_rival_walk(Ecosystem& eco) {
  // Counts this pass alone, while eco.rival_contacts is added to. The limit of 32 is tested per
  // colony pair and per ant of colony i, not per contact, so an ant that starts at 31 still meets
  // its remaining rivals and the count can end above 32.
  uint32_t c = 0;
  std::vector<Colony>& list = eco.colonies;
  for (size_t i = 0; i < list.size(); ++i) {
    for (size_t j = i + 1; j < list.size(); ++j) {
      if (c >= 32) return;
      for (size_t a = 0; a < list[i].ants.size(); ++a) {
        if (c >= 32) return;
        const TilePos ta = tile_of(list[i].ants.position[a]);
        for (size_t b = 0; b < list[j].ants.size(); ++b) {
          const TilePos tb = tile_of(list[j].ants.position[b]);
          if (std::abs(int{ta.x} - int{tb.x}) > 1 || std::abs(int{ta.y} - int{tb.y}) > 1) continue;
          eco.rival_contacts += 1;
          for (auto [col, row, t] : {std::tuple{&list[i], a, ta}, std::tuple{&list[j], b, tb}}) {
            col->ants.health[row] = std::max(col->ants.health[row] - 0.075f, 0.0f);
            const size_t cell = tile_index(t.x, t.y);
            // 8 is both the amount added and the ceiling, so a cell at 0 goes to 8 and further
            // contacts leave it there.
            col->alarm.values.set(cell, std::min(col->alarm.values[cell] + 8.0f, 8.0f));
            col->predator_attacks += 1;
            col->ants.alarm_deposits[row] += 1;
          }
          // Read before die, which takes the row away: after it, row a may belong to another ant.
          // For the same reason the walk over b stops once a is dead.
          const bool a_dies = list[i].ants.health[a] <= HEALTH_FLOOR;
          if (a_dies) die(list[i], eco.site, a, DeathCause::RivalCombat, ta);
          ++c;
          if (list[j].ants.health[b] <= HEALTH_FLOOR) {
            // b still moves on after this, so an ant that takes over the freed row is not met by
            // a. The sorted scan has to give the same result.
            die(list[j], eco.site, b, DeathCause::RivalCombat, tb);
          }
          if (a_dies) break;
        }
      }
    }
  }
}

TEST(RivalContacts, SortedScanEqualsThePlainWalk) {
  // Crowded scenes on a small patch of surface, with worn ants so deaths happen mid-walk.
  const Ecosystem bare =
      TestEcosystem(TestWorld::layered()).colony(2, 200).colony(3, 300).colony(4, 400).build();
  for (uint64_t seed = 1; seed <= 24; ++seed) {
    SCOPED_TRACE(seed);
    Ecosystem eco = bare;
    ColonyRng rng = ColonyRng::from_seed(seed);
    const uint32_t spread = 2 + static_cast<uint32_t>(rng.next_u64() % 12);
    for (Colony& c : eco.colonies) {
      const int count = static_cast<int>(rng.next_u64() % 25);
      for (int k = 0; k < count; ++k) {
        const size_t r = ant_at(c, 50 + static_cast<uint32_t>(rng.next_u64() % spread),
                                static_cast<uint32_t>(rng.next_u64() % 3) + 5);
        // Health of 0.01 to 0.21 in steps of 0.05 lasts one to three contacts, so rows vanish
        // while the walk is under way.
        c.ants.health[r] = static_cast<float>(rng.next_u64() % 5) * 0.05f + 0.01f;
      }
    }
    // Copied once the scene is complete, so both walks start from the same state.
    Ecosystem plain = eco;
    run_rival_contacts(eco);
    plain_rival_walk(plain);
    EXPECT_EQ(eco.rival_contacts, plain.rival_contacts);
    EXPECT_EQ(eco.site.corpses.tile, plain.site.corpses.tile);
    EXPECT_EQ(eco.site.corpses.origin, plain.site.corpses.origin);
    for (size_t k = 0; k < eco.colonies.size(); ++k) {
      SCOPED_TRACE(eco.colonies[k].colony_id);
      const Colony& a = eco.colonies[k];
      const Colony& b = plain.colonies[k];
      EXPECT_EQ(a.ants.id, b.ants.id);
      EXPECT_EQ(a.ants.health, b.ants.health);
      EXPECT_EQ(a.ants.alarm_deposits, b.ants.alarm_deposits);
      EXPECT_EQ(a.predator_attacks, b.predator_attacks);
      EXPECT_EQ(a.deaths, b.deaths);
      EXPECT_EQ(a.events, b.events);
      EXPECT_TRUE(a.alarm.values == b.alarm.values);
    }
  }
}

}  // namespace
}  // namespace velmora::sim
