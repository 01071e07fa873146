/*
 * Tests the bounded event log: which events it keeps, how it numbers them, and what each push
 * writes. Events go in through push_event or push_milestone_event, and the tests read the log back
 * oldest first. Sequence numbers build on the tick and on the newest event kept, so dropping old
 * events must not disturb the count. One test also uses the allocation counter to show that a full
 * log reuses its memory.
 */
#include "stores/world_events.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/allocation_counter.h"

namespace velmora::sim {
namespace {

TEST(EventLog, KeepsTheNewest512) {
  EventLog log;
  for (uint32_t i = 1; i <= 513; ++i) {
    EventPayload p;
    p.value = i;
    push_event(log, 7, WorldEventKind::FoodPlaced, 1, 2, p);
  }
  ASSERT_EQ(log.size(), EVENT_LOG_CAPACITY);
  // The 513th push drops only the event with value 1, so the oldest left is 2.
  EXPECT_EQ(log.front().value, 2u);
  EXPECT_EQ(log.back().value, 513u);
  // The number counts all 513 pushes of the tick, not the 512 events still held.
  EXPECT_EQ(log.back().seq, 7u * 65'536 + 513);
}

TEST(EventLog, KeepsTheNewestInOrderFarPastItsCapacity) {
  const struct {
    const char* what;
    uint32_t pushed;
  } cases[] = {
      {"below the capacity", 511}, {"at it", 512},          {"one past it", 513},
      {"twice past it", 1'024},    {"far past it", 10'000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EventLog log;
    for (uint32_t i = 1; i <= c.pushed; ++i) {
      EventPayload p;
      p.value = i;
      push_event(log, 7, WorldEventKind::FoodPlaced, 1, 2, p);
    }
    const uint32_t kept = std::min<uint32_t>(c.pushed, EVENT_LOG_CAPACITY);
    ASSERT_EQ(log.size(), kept);
    for (uint32_t i = 0; i < kept; ++i) {
      // The oldest kept value is pushed - kept + 1: for 513 pushes and 512 kept that is 2, and for
      // 511 pushes it is 1.
      const uint32_t value = c.pushed - kept + 1 + i;
      ASSERT_EQ(log[i].value, value) << "at " << i;
      ASSERT_EQ(log[i].seq, 7u * 65'536 + value) << "at " << i;
    }
    // The next number still counts on from the newest kept.
    EXPECT_EQ(next_event_seq(log, 7), 7u * 65'536 + c.pushed + 1);
  }
}

// A log that has filled once keeps its buffer: however many events follow, none allocates.
TEST(EventLog, AppendsPastItsCapacityAllocateNothing) {
  const struct {
    const char* what;
    bool reserved;
    uint32_t before;  // events pushed before counting
  } cases[] = {
      {"reserved for its capacity", true, 0},
      {"filled twice over", false, 2 * EVENT_LOG_CAPACITY},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EventLog log;
    if (c.reserved) log.reserve(EVENT_LOG_CAPACITY);
    for (uint32_t i = 0; i < c.before; ++i) push_event(log, 1, WorldEventKind::FoodPlaced, 1, 2);
    // Made only after the reserve and the warm-up pushes, so that their allocations are not
    // counted.
    velmora::test::AllocationCounter counter;
    for (uint32_t i = 0; i < 3'000; ++i) push_event(log, 2, WorldEventKind::FoodPlaced, 1, 2);
    // The counter never subtracts frees, so 0 also rules out buffers that were allocated and
    // released again.
    EXPECT_EQ(counter.bytes(), 0u);
    EXPECT_EQ(log.size(), EVENT_LOG_CAPACITY);
  }
}

TEST(EventLog, SequenceNumbers) {
  // The first tick whose base no longer fits: 2^48 * 65,536 is 2^64, one more than a uint64_t can
  // hold.
  constexpr uint64_t BIG = uint64_t{1} << 48;
  const struct {
    const char* what;
    std::vector<uint64_t> ticks;  // pushed in order
    // A number is the larger of tick * 65,536 + 1 and the previous number + 1. Tick 3 alone gives
    // 196,609, but after tick 10 it gives 655,362, so numbers do not fall back when the tick does.
    std::vector<uint64_t> seqs;
  } cases[] = {
      {"first event of a tick", {3}, {3 * 65'536 + 1}},
      {"same tick counts on", {3, 3, 3}, {196'609, 196'610, 196'611}},
      {"a later tick starts above its base", {3, 10}, {196'609, 655'361}},
      {"an earlier tick still counts on", {10, 3}, {655'361, 655'362}},
      {"tick 0", {0, 0}, {1, 2}},
      {"last tick whose base fits", {BIG - 1}, {(BIG - 1) * 65'536 + 1}},
      {"from 2^48 on the numbers sit at the top", {BIG, BIG}, {UINT64_MAX, UINT64_MAX}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EventLog log;
    for (uint64_t t : c.ticks) push_event(log, t, WorldEventKind::StormBegan, 0, 0);
    std::vector<uint64_t> seqs;
    for (const auto& e : log) seqs.push_back(e.seq);
    EXPECT_EQ(seqs, c.seqs);
  }
}

TEST(EventLog, PushKeepsThePayloadAndFillsTheHeader) {
  EventLog log;
  EventPayload p;
  p.colony = 4;
  p.item = 9;
  p.value = 40;
  p.value2 = 40;
  p.extra = {1, 2, 3, 4};
  push_event(log, 12, WorldEventKind::FoodPlaced, 300, 23, p);
  ASSERT_EQ(log.size(), 1u);
  const WorldEvent& e = log[0];
  // The cast leaves the header out of the comparison; tick, kind and position are checked
  // separately below.
  EXPECT_EQ(static_cast<const EventPayload&>(e), p);
  EXPECT_EQ(e.tick, 12u);
  EXPECT_EQ(e.kind, WorldEventKind::FoodPlaced);
  EXPECT_EQ(e.x, 300);
  EXPECT_EQ(e.y, 23);
  // An empty payload names no predator and no ant.
  EXPECT_EQ(EventPayload{}.predator_kind, NO_PREDATOR);
  EXPECT_EQ(EventPayload{}.ant_role, NO_ANT_ROLE);
  EXPECT_EQ(EventPayload{}.cause, DeathCause::None);
}

TEST(EventLog, MilestoneAwardsPointsOnlyWhenTheColonyEarnsThem) {
  const struct {
    uint8_t earns;
    // The sum stops at the maximum instead of wrapping: UINT32_MAX - 1 plus 5 gives UINT32_MAX,
    // not 3.
    uint32_t points_before, award, points_after;
  } cases[] = {
      {1, 10, 5, 15},
      {0, 10, 5, 10},
      {2, 10, 5, 15},  // any non-zero byte earns
      {1, UINT32_MAX - 1, 5, UINT32_MAX},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "earns " << int{c.earns} << " before " << c.points_before);
    EventLog log;
    uint32_t points = c.points_before;
    push_milestone_event(log, points, c.earns, 600, {8, 40, c.award, WorldEventKind::FirstDig});
    EXPECT_EQ(points, c.points_after);
    // The event is logged even when the colony earns nothing; only the points depend on the flag.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].kind, WorldEventKind::FirstDig);
    EXPECT_EQ(log[0].x, 8);
    EXPECT_EQ(log[0].y, 40);
    // The payload stays at its defaults, so the award shows only in the points and not in the
    // event.
    EXPECT_EQ(static_cast<const EventPayload&>(log[0]), EventPayload{});
  }
}

}  // namespace
}  // namespace velmora::sim
