/*
 * Exercises the operations that move colonies between an Ecosystem, which lists them together, and
 * a session, where one is active in a World and the others are dormant. Taking and switching
 * consume what they are given and return it in the error when the id is unknown, so a failed call
 * loses nothing. Pruning and sorting work on an Ecosystem in place, and may also change the ants'
 * corpse references or positions.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ecosystem/ecosystem.h"
#include "support/test_ecosystem.h"
#include "support/test_world.h"

namespace velmora::sim {
namespace {

TEST(TakeColony, TakesTheColonyOrGivesTheEcosystemBack) {
  Ecosystem eco = TestEcosystem(TestWorld::layered()).colony(4, 200).colony(2, 300).build();
  eco.rival_contacts = 6;
  const uint64_t site_tick = eco.site.tick;

  auto refused = Ecosystem::take_colony(std::move(eco), 9);
  ASSERT_FALSE(refused.has_value());
  Ecosystem back = std::move(refused.error());
  EXPECT_EQ(ids_of(back.colonies), (std::vector<uint32_t>{1, 4, 2}));
  EXPECT_EQ(back.rival_contacts, 6u);
  EXPECT_EQ(back.site.tick, site_tick);

  auto taken = Ecosystem::take_colony(std::move(back), 4);
  ASSERT_TRUE(taken.has_value());
  EXPECT_EQ(taken->world.colony_id, 4u);
  // The others keep their order once 4 is gone, and the rival contacts carry over into the
  // session's count.
  EXPECT_EQ(ids_of(taken->session.dormant_colonies), (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(taken->session.contact_count, 6u);
  EXPECT_EQ(taken->session.marker, 1);

  auto only = Ecosystem::take_colony(TestEcosystem(TestWorld::layered()).build(), 1);
  ASSERT_TRUE(only.has_value());
  EXPECT_TRUE(only->session.dormant_colonies.empty());
  EXPECT_EQ(only->session.marker, 1);
}

TEST(ColonyIds, DormantAndActiveAscending) {
  std::vector<Colony> dormant(2);
  // Given out of order, 12 before 3, with the active 7 falling between them, so the result has to
  // be sorted after merging.
  dormant[0].colony_id = 12;
  dormant[1].colony_id = 3;
  EXPECT_EQ(Ecosystem::colony_ids(dormant, 7), (std::vector<uint32_t>{3, 7, 12}));
  EXPECT_EQ(Ecosystem::colony_ids({}, 7), (std::vector<uint32_t>{7}));
}

TEST(SwitchActive, AppendsThePreviousColonyLastOrChangesNothing) {
  auto [world, session] = TestEcosystem(TestWorld::layered().colony_id(5))
                              .colony(2, 200)
                              .colony(9, 300)
                              .build_session();
  session.contact_count = 3;
  const uint64_t digest_of_five = world.state_hash();

  auto unknown = Ecosystem::switch_active(session, std::move(world), 4);
  ASSERT_FALSE(unknown.has_value());
  // The World has to be picked up from the error, since the variable it was moved from no longer
  // holds it.
  World five = std::move(unknown.error());
  EXPECT_EQ(five.colony_id, 5u);
  EXPECT_EQ(five.state_hash(), digest_of_five);
  EXPECT_EQ(ids_of(session.dormant_colonies), (std::vector<uint32_t>{2, 9}));

  auto nine = Ecosystem::switch_active(session, std::move(five), 9);
  ASSERT_TRUE(nine.has_value());
  EXPECT_EQ(nine->colony_id, 9u);
  EXPECT_EQ(ids_of(session.dormant_colonies), (std::vector<uint32_t>{2, 5})) << "not sorted";
  EXPECT_EQ(session.contact_count, 3u);

  // Asking for the colony that is already active succeeds and leaves the list alone.
  auto same = Ecosystem::switch_active(session, std::move(*nine), 9);
  ASSERT_TRUE(same.has_value());
  EXPECT_EQ(same->colony_id, 9u);
  EXPECT_EQ(ids_of(session.dormant_colonies), (std::vector<uint32_t>{2, 5}));

  // Colony 2 leaves the front, 5 moves up and 9 goes to the end; putting 9 into the gap would give
  // 9, 5.
  auto two = Ecosystem::switch_active(session, std::move(*same), 2);
  ASSERT_TRUE(two.has_value());
  EXPECT_EQ(ids_of(session.dormant_colonies), (std::vector<uint32_t>{5, 9}));
}

TEST(PruneSiteEntities, OldCorpsesGoUnlessCarried) {
  // Corpses 0..3 aged as given; an ant of the second colony carries the corpse `carried`, and
  // one of the first colony holds a reference past the end of the store.
  const struct {
    const char* what;
    // A corpse goes at age 28,800 unless carried: 28,799 stays, and so does 90,000 while an ant
    // holds it.
    std::vector<uint32_t> ages;
    // A row in the corpse store, not a corpse id. In the second case corpse 1 moves from row 1 to
    // row 0 when corpse 0 goes, and the reference has to follow.
    std::optional<uint64_t> carried;
    std::vector<uint32_t> ids_after;
    std::optional<uint64_t> carried_after;
    // A reference past the end is cleared only when corpses are dropped; otherwise it stays at 17.
    bool stale_reference_kept;
  } cases[] = {
      {"one tick short is kept", {28'799, 5}, 1, {0, 1}, 1, true},
      {"old enough goes", {28'800, 5, 40'000}, 1, {1}, 0, false},
      {"carried stays whatever its age", {28'800, 90'000, 3}, 1, {1, 2}, 0, false},
      {"nothing old, nothing carried", {1, 2}, std::nullopt, {0, 1}, std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Ecosystem eco = TestEcosystem(TestWorld::layered()).colony(2, 300).build();
    for (uint32_t age : c.ages) {
      eco.site.corpses.add(50, 7, 1);
      eco.site.corpses.age.back() = age;
    }
    const CorpseStore before = eco.site.corpses;
    eco.colonies[1].ants.carrying_corpse[0] = c.carried;
    eco.colonies[0].ants.carrying_corpse[0] = 17;

    Ecosystem::prune_site_entities(eco);
    EXPECT_EQ(eco.site.corpses.id, c.ids_after);
    EXPECT_EQ(eco.colonies[1].ants.carrying_corpse[0], c.carried_after);
    EXPECT_EQ(eco.colonies[0].ants.carrying_corpse[0],
              c.stale_reference_kept ? std::optional<uint64_t>(17) : std::nullopt);
    // The id counter stays where it was, so the ids of dropped corpses are not handed out again.
    EXPECT_EQ(eco.site.corpses.next_id, before.next_id);
    if (c.ids_after.size() == c.ages.size()) {
      EXPECT_EQ(eco.site.corpses.age, before.age) << "nothing dropped, nothing touched";
    }
  }
}

TEST(SortColonies, SortsByIdAndSpreadsTheFifthAntOnATile) {
  // Four ants of colony 3 and one of colony 2 on (60, 7), the surface of the banded ground. The
  // list is sorted first, so colony 2's ant is counted first and colony 3's last ant is the
  // fifth.
  Ecosystem eco = TestEcosystem(TestWorld::layered().colony_id(3)).colony(2, 300).build();
  // A tile keeps four ants. Colony 3 is first in the list here, so without the sort colony 2's ant
  // would be the fifth.
  for (int i = 0; i < 4; ++i) nurse_at(eco.colonies[0], 60, 7);
  nurse_at(eco.colonies[1], 60, 7);

  Ecosystem::sort_colonies(eco);
  ASSERT_EQ(ids_of(eco.colonies), (std::vector<uint32_t>{2, 3}));
  const AntStore& threes = eco.colonies[1].ants;
  // Up comes first in the search, and the air above the surface is ground an ant can walk on.
  EXPECT_EQ(threes.position.back(), tile_centre(60, 6));
  EXPECT_EQ(threes.previous_position.back(), tile_centre(60, 6));
  // The ants between the first row and the last must not move; only the fifth one counted gives
  // way.
  for (size_t r = 1; r + 1 < threes.size(); ++r) EXPECT_EQ(threes.position[r], tile_centre(60, 7));

  // With nowhere to stand the ant stays.
  Ecosystem boxed =
      TestEcosystem(TestWorld::layered().fill(0, 0, MAP_WIDTH, MAP_HEIGHT, TileMaterial::Stone))
          .build();
  // Five ants on one tile again, but in solid stone no neighbour can take the last one, so it is
  // left over the limit.
  for (int i = 0; i < 5; ++i) nurse_at(boxed.colonies[0], 60, 7);
  Ecosystem::sort_colonies(boxed);
  EXPECT_EQ(boxed.colonies[0].ants.position.back(), tile_centre(60, 7));
}

}  // namespace
}  // namespace velmora::sim
