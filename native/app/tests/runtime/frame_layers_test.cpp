#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

#include "field_window.h"
#include "frame_builder.h"
#include "support/test_world.h"

namespace velmora::app {
namespace {

using records::FrameSnapshot;
using sim::AntRole;
using sim::BehaviourState;
using sim::TestWorld;
using sim::World;

FrameSnapshot layers_frame(const World& w) {
  static FrameScratch scratch;
  return build_frame_snapshot(w, nullptr, 1, {}, FrameBasis::whole(), scratch);
}

float cell(const records::FieldWindow<float>& window, const FrameSnapshot& f, uint32_t x,
           uint32_t y) {
  return (*window)[size_t{y} * f.width + x];
}

// Every layer of a frame built over an unchanged world is the previous frame's very array.
TEST(FrameLayers, UnchangedWorldSharesAllFourteenLayers) {
  const World w = TestWorld::chamber_and_shaft().ant_at(101, 41).build();
  FrameScratch scratch;
  const FrameSnapshot first = build_frame_snapshot(w, nullptr, 0, {}, FrameBasis::whole(), scratch);
  const FrameSnapshot second =
      build_frame_snapshot(w, nullptr, 1, {}, FrameBasis::whole(&first), scratch);
  for (auto member : records::FRAME_FLOAT_LAYERS) EXPECT_EQ(first.*member, second.*member);
  EXPECT_EQ(first.flooded, second.flooded);
  EXPECT_EQ(first.tiles, second.tiles);
  // The activity scratch is all zero again, ready for the next build.
  for (float v : scratch.activity) ASSERT_EQ(v, 0.0f);
}

TEST(FrameLayers, ZeroSignDifferenceSharesButNaNNeverDoes) {
  World w = TestWorld::layered().build();
  FrameScratch scratch;
  const size_t cell = sim::tile_index(10, 10);
  w.site.fields.oxygen[cell] = 0.0f;
  w.site.fields.soil_stress[cell] = std::numeric_limits<float>::quiet_NaN();
  const FrameSnapshot first = build_frame_snapshot(w, nullptr, 0, {}, FrameBasis::whole(), scratch);
  w.site.fields.oxygen[cell] = -0.0f;
  const FrameSnapshot second =
      build_frame_snapshot(w, nullptr, 1, {}, FrameBasis::whole(&first), scratch);
  EXPECT_EQ(first.oxygen, second.oxygen);
  EXPECT_NE(first.soil_stress, second.soil_stress);
  EXPECT_EQ(first.moisture, second.moisture);
}

TEST(FrameLayers, ChangedTileRecomputesOnlyWhatItMust) {
  World w = TestWorld::layered().build();
  FrameScratch scratch;
  const FrameSnapshot first = build_frame_snapshot(w, nullptr, 0, {}, FrameBasis::whole(), scratch);
  w.site.tiles[sim::tile_index(50, 8)] = sim::TileMaterial::Tunnel;
  const FrameSnapshot second =
      build_frame_snapshot(w, nullptr, 1, {}, FrameBasis::whole(&first), scratch);
  EXPECT_NE(first.tiles, second.tiles);
  EXPECT_NE(first.topology_depth, second.topology_depth);
  EXPECT_EQ(first.moisture, second.moisture);
  // A frame read only for its changes takes the layers over whole, whatever the World now holds.
  w.site.fields.oxygen[0] = 0.5f;
  const FrameSnapshot third =
      build_frame_snapshot(w, nullptr, 2, {}, FrameBasis::changes_only(second), scratch);
  for (auto member : records::FRAME_FLOAT_LAYERS) EXPECT_EQ(third.*member, second.*member);
  EXPECT_EQ(third.tiles, second.tiles);
}

// Open tiles only in the Air band (rows 0..7): steps from the open border, over the largest.
TEST(FrameLayers, TopologyDepthCountsStepsFromTheOpenBorder) {
  const World w = TestWorld::layered().build();
  const FrameSnapshot f = layers_frame(w);
  const auto& depth = f.topology_depth;
  EXPECT_EQ(cell(depth, f, 100, 0), 0.0f);
  EXPECT_EQ(cell(depth, f, 100, 7), 1.0f);         // 7 steps down, the largest
  EXPECT_EQ(cell(depth, f, 100, 3), 3.0f / 7.0f);  // from row 0
  EXPECT_EQ(cell(depth, f, 2, 5), 2.0f / 7.0f);    // closer to column 0
  EXPECT_EQ(cell(depth, f, 100, 10), 0.0f);        // solid ground is unreached
}

TEST(FrameLayers, ActivitySumsWeightsPerTileOverThree) {
  World w = TestWorld::chamber_and_shaft()
                .ant_at(101, 41, AntRole::Builder, BehaviourState::Dig)
                .ant_at(101, 41, AntRole::Nurse, BehaviourState::Idle)
                .ant_at(99, 41, AntRole::Nurse, BehaviourState::Hygiene)
                .ant_at(99, 41, AntRole::Nurse, BehaviourState::Hygiene)
                .ant_at(99, 41, AntRole::Nurse, BehaviourState::Hygiene)
                .ant_at(99, 41, AntRole::Nurse, BehaviourState::Hygiene)
                .build();
  const FrameSnapshot f = layers_frame(w);
  EXPECT_EQ(cell(f.activity, f, 101, 41), (1.0f + 0.35f) / 3.0f);
  EXPECT_EQ(cell(f.activity, f, 99, 41), 1.0f);  // 4 / 3, capped
  EXPECT_EQ(cell(f.activity, f, 101, 42), 0.0f);
}

TEST(FieldWindow, CopyCutsRowsAtTheGridsEnd) {
  std::vector<float> grid(sim::tile_index(0, 2) + 3, 1.0f);
  grid[sim::tile_index(1, 1)] = 2.0f;
  const std::vector<float> w = copy_field_window<float>(grid, 4, 4);
  ASSERT_EQ(w.size(), 4u + 4u + 3u);
  EXPECT_EQ(w[5], 2.0f);
  // A window that cannot be cut whole is never shared, even when its values match.
  const auto previous = std::make_shared<const std::vector<float>>(w);
  EXPECT_NE(share_field_window<float>(grid, previous, 4, 4), previous);
  const auto whole =
      std::make_shared<const std::vector<float>>(copy_field_window<float>(grid, 4, 2));
  EXPECT_EQ(share_field_window<float>(grid, whole, 4, 2), whole);
}

}  // namespace
}  // namespace velmora::app
