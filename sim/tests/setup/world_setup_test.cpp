/*
 * Checks two parts of setting up a world: the nest site derived from a seed, and validate(), which
 * returns the first problem it finds, or a value when the setup is good. The builders colony() and
 * standard() fill in plain setups, so a table row shows just what is wrong with it. The validation
 * loop compares each error as a value, by its code and, where a text is given, by its message.
 * Some rows hold more than one fault on purpose, so they also pin down the order of the checks
 * inside validate().
 */
#include "setup/world_setup.h"

#include <gtest/gtest.h>

namespace velmora::sim {
namespace {

ColonySetup colony(uint32_t id, uint64_t seed, uint16_t x, uint16_t y) {
  ColonySetup c;
  c.colony_id = id;
  c.colony_seed = seed;
  c.nest_x = x;
  c.nest_y = y;
  return c;
}

// The world seed is fixed at 0, so a primary colony at (0,0) resolves to column 327, the Standard
// value for seed 0 in the first test. The colony's own seed plays no part: seed 1 would give 385.
WorldSetup standard(ColonySetup primary, std::vector<ColonySetup> rivals = {}) {
  WorldSetup s;
  s.world_seed = 0;
  s.map_size = MapSize::Standard;
  s.primary = primary;
  s.rivals = std::move(rivals);
  return s;
}

TEST(DefaultPrimarySite, KnownSeedsAndSizes) {
  const struct {
    uint64_t seed;
    uint16_t small, medium, standard;
  } cases[] = {{0, 188, 153, 327}, {1, 163, 177, 385}, {12345, 126, 213, 326}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "seed " << c.seed);
    EXPECT_EQ(default_primary_site(c.seed, MapSize::Small), (TilePos{c.small, 40}));
    EXPECT_EQ(default_primary_site(c.seed, MapSize::Medium), (TilePos{c.medium, 40}));
    EXPECT_EQ(default_primary_site(c.seed, MapSize::Standard), (TilePos{c.standard, 40}));
  }
}

TEST(DefaultPrimarySite, AlwaysASupportedSite) {
  for (uint64_t seed = 0; seed < 2000; ++seed) {
    for (MapSize m : {MapSize::Small, MapSize::Medium, MapSize::Standard}) {
      // Multiplying by an odd constant wraps modulo 2^64 and keeps the 2000 seeds distinct, while
      // spreading them far beyond small numbers.
      const TilePos p = default_primary_site(seed * 0x9E3779B97F4A7C15ull, m);
      ASSERT_TRUE(is_supported_nest_site(p.x, p.y, map_dims(m).width)) << seed;
    }
  }
}

TEST(WorldSetupValidate, FirstProblemWithItsText) {
  using E = SetupError;
  std::vector<ColonySetup> five;
  for (uint32_t i = 0; i < 5; ++i) five.push_back(colony(1, 1, 0, 0));  // also duplicates
  const struct {
    const char* what;
    WorldSetup setup;
    SetupError want;
    const char* text;
  } cases[] = {
      {"five rivals before anything else",
       standard(colony(1, 1, 0, 0), five),
       {E::TooManyRivals{5, 4}},
       "5 rivals exceeds the maximum of 4; remove a rival before adding another"},
      {"same id and same seed: the id is reported",
       standard(colony(7, 9, 100, 40), {colony(7, 9, 200, 40)}),
       {E::DuplicateColonyId{7}},
       "duplicate colony id 7"},
      {"same seed",
       standard(colony(1, 9, 100, 40), {colony(2, 9, 200, 40)}),
       {E::DuplicateColonySeed{9}},
       "duplicate colony seed 9"},
      {"outside the map",
       standard(colony(1, 1, 600, 40)),
       {E::NestSiteOutOfBounds{MapSize::Standard, 600, 40}},
       "nest site (600,40) is outside the Standard map (554x312)"},
      {"below a small map",
       [] {
         // Rows run from 0 to 155 on a Small map, so 156 is the first one outside. The lambda is
         // needed because standard() fixes the map size to Standard, where row 156 would be
         // inside.
         auto s = standard(colony(1, 1, 100, 156));
         s.map_size = MapSize::Small;
         return s;
       }(),
       {E::NestSiteOutOfBounds{MapSize::Small, 100, 156}},
       "nest site (100,156) is outside the Small map (277x156)"},
      {"same site twice",
       standard(colony(1, 1, 100, 40), {colony(2, 2, 100, 40)}),
       {E::DuplicateNestSite{100, 40}},
       "duplicate colony nest site 100,40"},
      {"a rival on the resolved default site",
       standard(colony(1, 1, 0, 0), {colony(2, 2, 327, 40)}),
       {E::DuplicateNestSite{327, 40}},
       "duplicate colony nest site 327,40"},
      {"in the pond columns",
       standard(colony(1, 1, 258, 40)),
       {E::UnsupportedNestSite{258, 40}},
       "nest site (258,40) cannot fit an accessible starter nest; choose a clear site at depth 40 "
       "away from the pond and map edge"},
      {"left edge", standard(colony(1, 1, 12, 40)), {E::UnsupportedNestSite{12, 40}}, nullptr},
      {"right edge", standard(colony(1, 1, 541, 40)), {E::UnsupportedNestSite{541, 40}}, nullptr},
      {"wrong depth", standard(colony(1, 1, 100, 41)), {E::UnsupportedNestSite{100, 41}}, nullptr},
      {"a rival at (0,0) is taken literally",
       standard(colony(1, 1, 100, 40), {colony(2, 2, 0, 0)}),
       {E::UnsupportedNestSite{0, 0}},
       nullptr},
      {"too close",
       standard(colony(1, 1, 100, 40), {colony(2, 2, 126, 40)}),
       {E::NestSitesTooClose{27, 100, 40, 126, 40}},
       "nest sites (100,40) and (126,40) are too close; keep at least 27 horizontal tiles between "
       "colony centres"},
      {"too close, later pair, earlier entry first",
       standard(colony(1, 1, 100, 40), {colony(2, 2, 300, 40), colony(3, 3, 280, 40)}),
       {E::NestSitesTooClose{27, 300, 40, 280, 40}},
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto r = c.setup.validate();
    // error() is read next, so a setup that passes has to stop the test here.
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), c.want);
    EXPECT_EQ(r.error().code(), c.want.code());
    // Rows with no text repeat an error kind whose message another row already compares.
    if (c.text) {
      EXPECT_EQ(r.error().fmt(), c.text);
    }
  }
}

TEST(WorldSetupValidate, ValidSetupsAndCodes) {
  // The sites are 127 - 100 = 27 apart, the smallest distance allowed; the table above rejects
  // 126, one tile less.
  EXPECT_TRUE(standard(colony(1, 1, 100, 40), {colony(2, 2, 127, 40)}).validate().has_value());
  EXPECT_TRUE(standard(colony(1, 1, 0, 0)).validate().has_value());
  // A primary and four rivals make the largest colony count, and column 540 is as far right as a
  // nest fits, since 541 is rejected above.
  const WorldSetup four = standard(
      colony(1, 1, 20, 40),
      {colony(2, 2, 60, 40), colony(3, 3, 100, 40), colony(4, 4, 140, 40), colony(5, 5, 540, 40)});
  EXPECT_TRUE(four.validate().has_value());

  const SetupError species{SetupError::UnavailableSpecies{Species::LasiusNiger}};
  EXPECT_EQ(species.code(), 0);
  EXPECT_EQ(species.fmt(), "species lasius-niger is not selectable");
  EXPECT_EQ((SetupError{SetupError::NestSitesTooClose{27, 1, 2, 3, 4}}).code(), 7);
}

}  // namespace
}  // namespace velmora::sim
