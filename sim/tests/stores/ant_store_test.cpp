/*
 * Exercises AntStore as a set of parallel columns sharing one row index: spawn appends a row,
 * despawn moves the last row into the gap, and pad_late_columns brings uneven columns back to the
 * row count. A handle pairs a row with an id, so it goes stale once its ant changes row. The last
 * tests cover two helpers, one that filters optional values and one that writes the ring of recent
 * events.
 */
#include "stores/ant_store.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmora::sim {
namespace {

// Fixes what the row tests do not look at: idle, empty crop, lifespan 1000, boldness 0.5, colony
// 1.
AntHandle spawn_at(AntStore& ants, float x, float y, AntRole role = AntRole::Nurse,
                   int32_t lineage = 0) {
  return ants.spawn(x, y, role, BehaviourState::Idle, 0, 1000, AntTraits{0.5f, lineage, 1});
}

TEST(AntStore, SpawnFillsEveryColumn) {
  AntStore ants;
  ants.next_id = 1;
  const AntHandle h = ants.spawn(12.0f, 20.0f, AntRole::Forager, BehaviourState::ReturnHome, 2,
                                 9000, {1.7f, -3, 5});
  EXPECT_EQ(h, (AntHandle{0, 1}));
  EXPECT_EQ(ants.next_id, 2u);
  EXPECT_TRUE(ants.has_equal_columns());
  EXPECT_EQ(ants.size(), 1u);
  EXPECT_EQ(ants.position[0], (Vec2f{12.0f, 20.0f}));
  EXPECT_EQ(ants.previous_position[0], (Vec2f{12.0f, 20.0f}));
  EXPECT_EQ(ants.role[0], AntRole::Forager);
  EXPECT_EQ(ants.behaviour_state[0], BehaviourState::ReturnHome);
  EXPECT_EQ(ants.crop[0], 2);
  EXPECT_EQ(ants.lifespan[0], 9000u);
  EXPECT_EQ(ants.handle[0], h);
  EXPECT_EQ(ants.id[0], 1u);
  EXPECT_EQ(ants.boldness[0], 1.0f);  // clamped
  EXPECT_EQ(ants.lineage[0], -3);
  EXPECT_EQ(ants.colony[0], 5u);
  for (float v : {ants.energy[0], ants.health[0], ants.immune_reserve[0], ants.hydration[0]}) {
    EXPECT_EQ(v, 1.0f);
  }
  EXPECT_EQ(ants.bioburden[0], 0.0f);
  EXPECT_EQ(ants.carrying_brood[0], std::nullopt);
  EXPECT_EQ(ants.groom_target[0], std::nullopt);
  EXPECT_EQ(ants.recent_events[0], RecentEvents{});
  EXPECT_EQ(ants.predator_assists[0], 0u);
  // The second ant takes row 1, and its boldness of -0.5 is clamped up to 0.
  EXPECT_EQ(ants.spawn(0, 0, AntRole::Nurse, BehaviourState::Idle, 0, 1, {-0.5f, 0, 0}).row, 1u);
  EXPECT_EQ(ants.boldness[1], 0.0f);
}

// After UINT32_MAX the counter skips 0 and hands out 1.
TEST(AntStore, IdCounterWrapsToOne) {
  AntStore ants;
  ants.next_id = UINT32_MAX;
  EXPECT_EQ(spawn_at(ants, 0, 0).id, UINT32_MAX);
  EXPECT_EQ(spawn_at(ants, 0, 0).id, 1u);
  EXPECT_EQ(ants.next_id, 2u);
}

TEST(AntStore, DespawnMovesTheLastAntIntoTheHole) {
  AntStore ants;
  ants.next_id = 1;
  const AntHandle a = spawn_at(ants, 8, 8, AntRole::Nurse, 10);
  spawn_at(ants, 16, 16, AntRole::Builder, 20);
  const AntHandle c = spawn_at(ants, 24, 24, AntRole::Soldier, 30);
  // Marks the last row in a column that spawn takes no argument for, to show that despawn moves
  // such columns too.
  ants.food_delivered[2] = 77;

  // Row 2 moves into row 0, and its stored handle is rewritten from row 2 to row 0 with the id
  // kept.
  ants.despawn(a);
  ASSERT_EQ(ants.size(), 2u);
  EXPECT_TRUE(ants.has_equal_columns());
  EXPECT_EQ(ants.id[0], c.id);
  EXPECT_EQ(ants.handle[0], (AntHandle{0, c.id}));
  EXPECT_EQ(ants.position[0], (Vec2f{24, 24}));
  EXPECT_EQ(ants.role[0], AntRole::Soldier);
  EXPECT_EQ(ants.lineage[0], 30);
  EXPECT_EQ(ants.food_delivered[0], 77u);
  EXPECT_FALSE(ants.is_live(c));  // the old handle names a row that no longer exists
  EXPECT_TRUE(ants.is_live(ants.handle[0]));

  ants.despawn(c);  // stale: nothing happens
  EXPECT_EQ(ants.size(), 2u);
  // Row 1 is in use but its ant has another id, so a matching row alone removes nothing.
  ants.despawn(AntHandle{1, 999});
  EXPECT_EQ(ants.size(), 2u);

  ants.despawn(ants.handle[1]);  // the last row simply goes
  ants.despawn(ants.handle[0]);
  EXPECT_TRUE(ants.empty());
  EXPECT_TRUE(ants.has_equal_columns());
  EXPECT_TRUE(ants.recent_events.empty());
}

// With two ants, the emptied column gains two zeros, the one with a single value gains one, and
// the one with four keeps its first two.
TEST(AntStore, PadLateColumnsResizesBothWays) {
  AntStore ants;
  spawn_at(ants, 0, 0);
  spawn_at(ants, 0, 0);
  ants.trail_deposits.clear();
  ants.alarm_deposits = {5};
  ants.predator_assists = {1, 2, 3, 4};
  EXPECT_FALSE(ants.has_equal_columns());
  ants.pad_late_columns();
  EXPECT_TRUE(ants.has_equal_columns());
  EXPECT_EQ(ants.trail_deposits, (std::vector<uint64_t>{0, 0}));
  EXPECT_EQ(ants.alarm_deposits, (std::vector<uint64_t>{5, 0}));
  EXPECT_EQ(ants.predator_assists, (std::vector<uint64_t>{1, 2}));
}

TEST(AntStore, DespawnWithAShortColumnStaysInBounds) {
  AntStore ants;
  for (int i = 0; i < 3; ++i) spawn_at(ants, 0, 0);
  ants.crop.resize(1);  // as a damaged save might leave it
  // The crop column has neither row 1 nor the last row, so despawn must leave it alone while the
  // other columns shrink.
  ants.despawn(ants.handle[1]);
  EXPECT_EQ(ants.size(), 2u);
  EXPECT_EQ(ants.crop.size(), 1u);
}

TEST(CollectPresentValues, KeepsOrder) {
  // The 0 is a present value and must be kept; only the empty entries drop out.
  const std::vector<std::optional<uint64_t>> v = {std::nullopt, 4, std::nullopt, 0, 9};
  EXPECT_EQ(collect_present_values(v), (std::vector<uint64_t>{4, 0, 9}));
  EXPECT_TRUE(collect_present_values({}).empty());
}

TEST(RecentEvents, RingKeepsTheNewestFour) {
  AntStore ants;
  ants.spawn(0, 0, AntRole::Nurse, BehaviourState::Idle, 0, 1, {});
  using K = RecentEventKind;
  const K kinds[] = {K::Exposure, K::Impaired, K::Recovered, K::Reassigned, K::Impaired};
  uint64_t tick = (1ull << 32) + 10;  // only the low 32 bits are kept
  // Ticks are stored as 10 to 14. The fifth event wraps round to slot 0 and overwrites tick 10,
  // which leaves slot 1 as the next to be written.
  for (const K k : kinds) record_recent_event(ants, 0, k, tick++);
  EXPECT_EQ(ants.recent_events[0],
            (RecentEvents{
                {{K::Impaired, 14}, {K::Impaired, 11}, {K::Recovered, 12}, {K::Reassigned, 13}}}));
  EXPECT_EQ(ants.recent_events_next[0], 1);
  // Slot 6 wraps to 6 mod 4 = 2, and the next slot becomes 3.
  ants.recent_events_next[0] = 6;  // a slot byte out of range still writes inside the ring
  record_recent_event(ants, 0, K::Exposure, 20);
  EXPECT_EQ(ants.recent_events[0][2], (RecentEvent{K::Exposure, 20}));
  EXPECT_EQ(ants.recent_events_next[0], 3);
}

}  // namespace
}  // namespace velmora::sim
