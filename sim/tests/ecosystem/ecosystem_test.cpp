/*
 * Covers how an ecosystem's colony list is filled, how one colony is taken out of it to be played,
 * and how weather and season changes reach the event logs. restore_active consumes the ecosystem:
 * the chosen colony leaves as a World joined with the site, and the others go to the session as
 * dormant colonies. push_weather_season_events writes to each colony's own log, so sequence
 * numbers are worked out per colony.
 */
#include "ecosystem/ecosystem.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/test_ecosystem.h"
#include "support/test_world.h"

namespace velmora::sim {
namespace {

TEST(EcosystemSession, StartsWithMarkerOneAndNoContacts) {
  const EcosystemSession s;
  EXPECT_EQ(s.marker, 1);
  EXPECT_EQ(s.contact_count, 0u);
  EXPECT_TRUE(s.dormant_colonies.empty());
}

TEST(Ecosystem, PushColonyAppendsAtTheEnd) {
  std::vector<Colony> list;
  for (uint32_t id : {4u, 2u, 9u, 1u, 3u}) {
    Colony c;
    c.colony_id = id;
    Ecosystem::push_colony(list, std::move(c));
  }
  // Five is the founding's limit, not the list's; nothing is sorted here.
  EXPECT_EQ(ids_of(list), (std::vector<uint32_t>{4, 2, 9, 1, 3}));
}

TEST(Ecosystem, RestoreActiveTakesTheColonyOutAndKeepsTheOrder) {
  Ecosystem eco =
      TestEcosystem(TestWorld::layered().colony_id(5)).colony(2, 200).colony(7, 300).build();
  eco.rival_contacts = 9;
  // Taken beforehand because the ecosystem is moved from below and can't be read afterwards.
  const uint64_t digest_of_five = World::assemble(eco.site, eco.colonies[0]).state_hash();

  EcosystemSession session;
  // Different from the initial marker of 1, so that a session reset to its defaults would be
  // noticed.
  session.marker = 3;
  Colony stale;
  stale.colony_id = 40;
  // Colony 40 has to be gone afterwards: the dormant list is replaced, not extended.
  session.dormant_colonies.push_back(std::move(stale));

  const World w = Ecosystem::restore_active(session, std::move(eco), 5);
  EXPECT_EQ(w.colony_id, 5u);
  EXPECT_EQ(w.state_hash(), digest_of_five);
  EXPECT_EQ(ids_of(session.dormant_colonies), (std::vector<uint32_t>{2, 7}));
  EXPECT_EQ(session.contact_count, 9u);
  EXPECT_EQ(session.marker, 3) << "only the list and the count are replaced";
}

// The statement runs in a child process and must end it with a message matching the text.
// GoogleTest runs suites whose names end in DeathTest before the others.
TEST(EcosystemDeathTest, RestoringAnUnknownColonyStops) {
  EXPECT_DEATH(
      {
        EcosystemSession session;
        Ecosystem eco = TestEcosystem(TestWorld::layered()).colony(2, 200).build();
        (void)Ecosystem::restore_active(session, std::move(eco), 3);
      },
      "active colony is retained by the ecosystem");
}

TEST(WeatherSeasonEvents, WeatherFirstThenSeasonToEveryRecord) {
  const struct {
    const char* what;
    Weather w0, w1;
    Season s0, s1;
    std::vector<WorldEventKind> kinds;
  } cases[] = {
      {"nothing changed", Weather::Rain, Weather::Rain, Season::Summer, Season::Summer, {}},
      {"weather only",
       Weather::Clear,
       Weather::ColdSnap,
       Season::Summer,
       Season::Summer,
       {WorldEventKind::WeatherColdSnap}},
      {"season only",
       Weather::Rain,
       Weather::Rain,
       Season::Autumn,
       Season::Winter,
       {WorldEventKind::SeasonWinter}},
      {"both on one tick",
       Weather::Wind,
       Weather::Clear,
       Season::Winter,
       Season::Spring,
       {WorldEventKind::WeatherClear, WorldEventKind::SeasonSpring}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Ecosystem eco = TestEcosystem(TestWorld::layered()).colony(2, 200).colony(3, 300, 41).build();
    // The two weathers and the two seasons are compared separately, and a pair that is equal adds
    // nothing. That gives zero, one or two events per colony.
    push_weather_season_events(eco.colonies, 77, c.w0, c.w1, c.s0, c.s1);
    for (const Colony& col : eco.colonies) {
      SCOPED_TRACE(col.colony_id);
      ASSERT_EQ(col.events.size(), c.kinds.size());
      for (size_t i = 0; i < c.kinds.size(); ++i) {
        const WorldEvent& e = col.events[i];
        EXPECT_EQ(e.kind, c.kinds[i]);
        EXPECT_EQ(e.tick, 77u);
        // The logs start empty, so numbering begins just above the shifted tick: 77 * 65'536 + 1 =
        // 5'046'273 for the weather and one more for the season.
        EXPECT_EQ(e.seq, (77u << 16) + 1 + i);
        EXPECT_EQ(e.colony, col.colony_id);
        // An event that concerns the whole colony is placed at its nest entrance and names neither
        // an ant role nor a predator.
        EXPECT_EQ((TilePos{e.x, e.y}), col.nest_entrance);
        EXPECT_EQ(e.ant_role, NO_ANT_ROLE);
        EXPECT_EQ(e.predator_kind, NO_PREDATOR);
      }
    }
  }
}

TEST(WeatherSeasonEvents, SequenceFollowsEachRecordsOwnLog) {
  const struct {
    const char* what;
    uint64_t last_seq;
    uint64_t tick;
    uint64_t seq;
  } cases[] = {
      {"a later tick starts above its shifted tick", 5, 3, (3u << 16) + 1},
      {"an earlier log number above the tick wins", uint64_t{1} << 40, 3, (uint64_t{1} << 40) + 1},
      {"ticks from 2^48 sit at the top", 0, uint64_t{1} << 48, UINT64_MAX},
  };
  // The new number is one above the larger of the last logged number and the tick shifted by 16
  // bits. For tick 3 the shift gives 196'608, which beats 5 but not 2^40. A tick of 2^48 would
  // shift to 2^64, past the 64-bit range, so the result is held at the maximum instead of wrapping
  // to a small number.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Colony> list(1);
    WorldEvent old;
    old.seq = c.last_seq;
    list[0].events.push_back(old);
    // The season is the same before and after, so exactly one event is added behind the old one.
    push_weather_season_events(list, c.tick, Weather::Clear, Weather::Rain, Season::Spring,
                               Season::Spring);
    ASSERT_EQ(list[0].events.size(), 2u);
    EXPECT_EQ(list[0].events[1].seq, c.seq);
  }
}

}  // namespace
}  // namespace velmora::sim
