// The player moving entities: the destination checks, the entity checks and the room on the
// tile, in that order, each refusal changing nothing; and where each kind of entity lands.

#include <gtest/gtest.h>

#include <functional>

#include "support/test_world.h"
#include "world/world.h"

namespace velmora::sim {
namespace {

using Relocation = std::function<Result<Unit, RelocationError>(World&)>;

// The chamber and shaft with a pond tile on the surface at (60, 7); three ants and an alate on
// (99, 41); a nurse at (101, 41) carrying brood row 0; eight eggs on (99, 40); food, corpses and
// a predator on the grass.
World crowded() {
  auto t = TestWorld::chamber_and_shaft().tile(60, 7, TileMaterial::Water);
  // The tests address entities by row, so the order of these calls matters. The nurse, added last,
  // is ant row 4; brood rows 0 and 1 lie alone on their tiles and rows 2 to 9 share (99, 40).
  t.ant_at(99, 41).ant_at(99, 41).ant_at(99, 41).ant_at(101, 41);
  t.brood_at(100, 41).brood_at(101, 40);
  for (int i = 0; i < 8; ++i) t.brood_at(99, 40);
  // Three items on (50, 7), two on (52, 7) and one on (54, 7): a full tile, a tile with room for
  // one more, and row 5 as the item to move.
  t.food_at(50, 7).food_at(50, 7).food_at(50, 7).food_at(52, 7).food_at(52, 7).food_at(54, 7);
  World w = t.build();
  const Vec2f alate = tile_centre(99, 41);
  w.alates.add(alate.x, alate.y, AlateCaste::Queen, 0.5f, 1);
  // Being carried is recorded in two ways: brood through the row its carrying ant holds, a corpse
  // through its own flag, set below. Both must lead to the Carried refusal.
  w.ants.carrying_brood[4] = 0;
  w.site.corpses.add(70, 7, w.colony_id);
  w.site.corpses.add(72, 7, w.colony_id);
  w.site.corpses.carried[0] = 1;
  w.site.predators.add(80, 7, PredatorKind::GroundBeetle);
  return w;
}

TEST(Relocation, RefusalsComeInOrderAndChangeNothing) {
  World w = crowded();
  // A handle pairs a row with an id. The stale cases keep row 4 but raise the id by one, so the
  // row exists and only the id gives the handle away.
  const AntHandle mover = w.ants.handle[4];
  const uint32_t egg = w.brood.id[1], carried_egg = w.brood.id[0];
  const uint32_t lone_food = w.site.food.id[5];
  const uint32_t carried_corpse = w.site.corpses.id[0];
  const uint32_t predator = w.site.predators.id[0];
  const uint32_t alate = w.alates.id[0];
  // An id that none of the few entities in this world has, used for the kinds that are looked up
  // by id alone.
  const uint32_t unknown = 9'999;
  const struct {
    const char* what;
    Relocation move;
    RelocationError code;
  } cases[] = {
      {"ant past the live map", [&](World& x) { return x.relocate_ant(mover, 554, 40); },
       RelocationError::OutsideWorld},
      {"ant into solid ground", [&](World& x) { return x.relocate_ant(mover, 120, 41); },
       RelocationError::NotOpenTile},
      {"ant into the pond", [&](World& x) { return x.relocate_ant(mover, 60, 7); },
       RelocationError::NotOpenTile},
      {"ant in mid-air", [&](World& x) { return x.relocate_ant(mover, 50, 4); },
       RelocationError::NotOpenTile},
      {"stale ant, solid ground first",
       [&](World& x) {
         // Two refusals apply here, the solid tile and the stale handle. NotOpenTile must win,
         // because the destination is checked before the entity.
         return x.relocate_ant({4, mover.id + 1}, 120, 41);
       },
       RelocationError::NotOpenTile},
      {"stale ant",
       [&](World& x) {
         // The destination (100, 40) is open and has room, so only the stale id can cause the
         // refusal.
         return x.relocate_ant({4, mover.id + 1}, 100, 40);
       },
       RelocationError::EntityGone},
      {"ant onto 3 ants and an alate", [&](World& x) { return x.relocate_ant(mover, 99, 41); },
       RelocationError::AtCapacity},
      {"unknown alate", [&](World& x) { return x.relocate_alate(unknown, 100, 40); },
       RelocationError::EntityGone},
      {"alate past the live map", [&](World& x) { return x.relocate_alate(alate, 0, 312); },
       RelocationError::OutsideWorld},
      {"carried brood", [&](World& x) { return x.relocate_brood(carried_egg, 100, 40); },
       RelocationError::Carried},
      {"brood onto 8 others", [&](World& x) { return x.relocate_brood(egg, 99, 40); },
       RelocationError::AtCapacity},
      {"food where it cannot cling", [&](World& x) { return x.relocate_food(lone_food, 50, 6); },
       RelocationError::NotOpenTile},
      {"unknown food", [&](World& x) { return x.relocate_food(unknown, 56, 7); },
       RelocationError::EntityGone},
      {"food onto 3 others", [&](World& x) { return x.relocate_food(lone_food, 50, 7); },
       RelocationError::AtCapacity},
      {"carried corpse", [&](World& x) { return x.relocate_corpse(carried_corpse, 74, 7); },
       RelocationError::Carried},
      {"predator into the open shaft at row 8",
       [&](World& x) { return x.relocate_predator(predator, 100, 8); },
       RelocationError::PredatorNotExposed},
      {"predator into the grass at row 8",
       [&](World& x) { return x.relocate_predator(predator, 50, 8); },
       RelocationError::NotOpenTile},
      {"predator in mid-air", [&](World& x) { return x.relocate_predator(predator, 50, 6); },
       RelocationError::NotOpenTile},
      {"predator into the pond", [&](World& x) { return x.relocate_predator(predator, 60, 7); },
       RelocationError::NotOpenTile},
      {"unknown predator", [&](World& x) { return x.relocate_predator(unknown, 90, 7); },
       RelocationError::EntityGone},
  };
  // All cases share one world. That works only because a refusal changes nothing; the digest is
  // taken afresh for each case, so a change is reported under the case that made it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const uint64_t digest = w.state_hash();
    const auto r = c.move(w);
    // Has to stop the test on an unexpected success, since the next line reads the error, which a
    // successful result does not hold.
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.code) << describe(r.error());
    EXPECT_EQ(w.state_hash(), digest);
  }
}

TEST(Relocation, EntitiesLandOnTheTile) {
  World w = crowded();
  w.ants.carrying_brood[4] = std::nullopt;  // the egg is free to move
  // The claim and the deposited flag are set so that their clearing can be seen, and the
  // predator's age and hp so that their survival can be.
  w.site.food.claimant[5] = 7;
  w.site.corpses.deposited[1] = 1;
  w.site.predators.age[0] = 30;
  w.site.predators.hp[0] = 2;

  // With the alate gone from (99, 41), three ants leave room for a fourth.
  w.alates.position[0] = tile_centre(100, 39);
  ASSERT_TRUE(w.relocate_ant(w.ants.handle[4], 99, 41));
  // Ants and alates stand at the tile's centre in world units, eight to a tile: 99 x 8 + 4 = 796
  // and 41 x 8 + 4 = 332. Brood, food, corpses and predators hold the tile itself.
  EXPECT_EQ(w.ants.position[4], (Vec2f{796.0f, 332.0f}));
  // The previous position moves as well; left behind, it would differ from the current one by the
  // whole jump, as if the ant had travelled it.
  EXPECT_EQ(w.ants.previous_position[4], (Vec2f{796.0f, 332.0f}));

  EXPECT_TRUE(w.relocate_alate(w.alates.id[0], 101, 41));
  EXPECT_EQ(w.alates.position[0], (Vec2f{812.0f, 332.0f}));
  EXPECT_TRUE(w.relocate_brood(w.brood.id[0], 101, 39));
  EXPECT_EQ(w.brood.tile[0], (TilePos{101, 39}));
  // Two items already lie on (52, 7).
  EXPECT_TRUE(w.relocate_food(w.site.food.id[5], 52, 7));
  EXPECT_EQ(w.site.food.tile[5], (TilePos{52, 7}));
  // A moved item loses its claimant, here 7, since the claim was made on the item at its old
  // place.
  EXPECT_EQ(w.site.food.claimant[5], std::nullopt);
  EXPECT_TRUE(w.relocate_corpse(w.site.corpses.id[1], 74, 7));
  EXPECT_EQ(w.site.corpses.tile[1], (TilePos{74, 7}));
  // The corpse no longer counts as deposited once it is taken from where it was put down.
  EXPECT_EQ(w.site.corpses.deposited[1], 0);
  EXPECT_TRUE(w.relocate_predator(w.site.predators.id[0], 90, 7));
  EXPECT_EQ(w.site.predators.tile[0], (TilePos{90, 7}));
  // The predator is the same animal on another tile: its age and hp carry over and do not start
  // again.
  EXPECT_EQ(w.site.predators.age[0], 30u);
  EXPECT_EQ(w.site.predators.hp[0], 2u);
}

TEST(Relocation, TheQueenTakesTheNestWithHer) {
  World w = TestWorld::chamber_and_shaft().ant_at(101, 41).build();
  const TilePos nest = w.nest_entrance;
  // Copied by value, because the world's own grid is rebuilt when the queen moves, and the worker
  // check needs the distances from before.
  const DistanceGrid home = w.home_grid;
  const size_t surface = tile_index(50, 7);
  // The worker is about to land on this tile. Its distance must not be 0 already, or a nest that
  // wrongly followed her there could leave this cell unchanged.
  ASSERT_NE(home.values[surface], 0);

  ASSERT_TRUE(w.relocate_ant(w.ants.handle[1], 50, 7));
  EXPECT_EQ(w.nest_entrance, nest) << "a worker leaves the nest where it is";
  // Three records have to agree on the nest: the entrance, the place where the queen lays and the
  // grid of ways home. Each is checked after the worker's move and again after the queen's.
  EXPECT_EQ((TilePos{w.queen_laying.x, w.queen_laying.y}), nest);
  EXPECT_EQ(w.home_grid.values, home.values);

  ASSERT_TRUE(w.relocate_ant(w.queen, 52, 7));
  EXPECT_EQ(w.nest_entrance, (TilePos{52, 7}));
  EXPECT_EQ((TilePos{w.queen_laying.x, w.queen_laying.y}), (TilePos{52, 7}));
  // Distance 0 marks the tile the ways home lead to, so the grid has been rebuilt within the
  // relocation itself, with no tick in between.
  EXPECT_EQ(w.home_grid.values[tile_index(52, 7)], 0) << "the ways home lead to her";
}

}  // namespace
}  // namespace velmora::sim
