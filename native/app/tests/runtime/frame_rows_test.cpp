#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>

#include "change_records.h"
#include "ecosystem/construction.h"
#include "frame_builder.h"
#include "support/test_world.h"

namespace velmora::app {
namespace {

using records::FrameSnapshot;
using records::rows;
using sim::TestWorld;
using sim::World;

FrameSnapshot rows_frame(const World& w) {
  static FrameScratch scratch;
  return build_frame_snapshot(w, nullptr, 1, {}, FrameBasis::whole(), scratch);
}

// Records about an ant come from its world events and from comparing its frame rows; both must
// name the same subject, also for an ant that moved into another row when one before it died.
TEST(FrameRows, AntViewIdIsRowAndAntIdLikeTheEventsSubject) {
  World w = sim::default_world(7, 1);
  ASSERT_GE(w.ants.size(), 4u);
  const uint32_t died = w.ants.id[2];
  w.ants.despawn(w.ants.handle[2]);
  const sim::AntHandle moved = w.ants.handle[2];
  ASSERT_EQ(moved.row, 2u);
  ASSERT_NE(moved.id, died);
  w.events.clear();
  sim::EventPayload p;
  p.ant = moved;
  p.ant_colony = w.colony_id;
  p.ant_role = static_cast<uint8_t>(w.ants.role[2]);
  sim::push_event(w.events, 5, sim::WorldEventKind::AntDied, 3, 4, p);

  const FrameSnapshot f = rows_frame(w);
  const auto ants = rows(f.ants);
  ASSERT_EQ(ants.size(), w.ants.size());
  for (size_t r = 0; r < ants.size(); ++r) {
    SCOPED_TRACE(testing::Message() << "row=" << r);
    EXPECT_EQ(ants[r].id, (records::AntViewId{static_cast<uint32_t>(r), w.ants.id[r]}));
  }
  ASSERT_EQ(rows(f.events).size(), 1u);
  const records::SubjectRef subject =
      causality::ant_subject(ants[2].id.index, ants[2].id.generation);
  EXPECT_EQ(rows(f.events)[0].subject, subject);
  EXPECT_EQ(causality::ant_subject(moved.row, moved.id), subject);
}

// Brood and item rows are written over the rows of the frame before last: a row that held
// another family's item, or another brood, must show only what a fresh build shows.
TEST(FrameRows, RowsRefilledOverOlderRowsShowWhatAFreshBuildShows) {
  World w = TestWorld::chamber_and_shaft().build();
  const std::function<void()> changes[] = {
      [&] {
        w.site.food.add(60, 7, sim::ItemKind::FoodInsect);
        w.site.food.add(61, 7, sim::ItemKind::FoodSeed);
        w.site.food.claimant[1] = 3u;
        w.alates.add(80.0f, 40.0f, sim::AlateCaste::Queen, 0.5f, 4);
        w.brood.add(100, 40, true, false, 0.5f, 1, 1);
        w.brood.add(101, 40, false, false, 0.25f, 2, 1);
        w.brood.fed[0] = 1;
      },
      [&] {
        w.site.food.clear();
        w.site.corpses.add(50, 5, 2u);
        w.site.corpses.add(51, 5, std::nullopt);
        w.site.corpses.age[0] = 2'400;
        w.placed_upgrades.push_back(sim::PlacedUpgrade{12, 9, {}});
      },
      [&] {
        w.placed_upgrades.clear();
        w.brood.remove(0);
        w.brood.stage[0] = sim::BroodStage::Pupa;
      },
      [&] {
        w.site.corpses.clear();
        w.alates.clear();
        w.brood.clear();
        w.site.food.add(63, 7, sim::ItemKind::FoodInsect);
      },
  };
  FrameScratch scratch;
  FrameSnapshot last = build_frame_snapshot(w, nullptr, 0, {}, FrameBasis::whole(), scratch);
  for (size_t i = 0; i < std::size(changes); ++i) {
    SCOPED_TRACE(i);
    changes[i]();
    last = build_frame_snapshot(w, nullptr, i + 1, {}, FrameBasis::whole(&last), scratch);
    FrameScratch fresh_scratch;
    const FrameSnapshot fresh =
        build_frame_snapshot(w, nullptr, 0, {}, FrameBasis::whole(), fresh_scratch);
    EXPECT_TRUE(std::ranges::equal(rows(last.items), rows(fresh.items)));
    EXPECT_TRUE(std::ranges::equal(rows(last.brood), rows(fresh.brood)));
  }
}

}  // namespace
}  // namespace velmora::app
