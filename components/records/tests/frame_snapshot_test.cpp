#include "frame_snapshot.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace velmora::records {
namespace {

TEST(ItemFrameId, FamilyInTheTopFourBitsNumberInTheRest) {
  const struct {
    ItemFamily family;
    uint32_t number;
    ItemFrameId id;
  } cases[] = {
      {ItemFamily::Food, 7, 0x1000'0007},
      {ItemFamily::Corpse, 0, 0x2000'0000},
      {ItemFamily::PlacedUpgrade, 3, 0x3000'0003},
      // A number that reaches into the tag is cut to its low 28 bits, never changing the family.
      {ItemFamily::Alate, 0xFFFF'FFFF, 0x4FFF'FFFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "number=" << c.number);
    EXPECT_EQ(item_frame_id(c.family, c.number), c.id);
    EXPECT_EQ(item_family_tag(c.id), static_cast<uint8_t>(c.family));
    EXPECT_EQ(item_number(c.id), c.number & ITEM_NUMBER_MASK);
  }
}

TEST(FrameSnapshot, DefaultFrameReadsAsEmpty) {
  const FrameSnapshot frame;
  EXPECT_TRUE(rows(frame.ants).empty());
  EXPECT_TRUE(rows(frame.moisture).empty());
  EXPECT_EQ(frame.species_profile_version, 5);
  EXPECT_EQ(frame.tile_size_px, 8);
  EXPECT_EQ(frame.max_ants_per_tile, 4);
}

// Readers keep old frames alive next to new ones; a copied frame must read the very same list.
TEST(FrameSnapshot, CopiedFrameSharesItsLists) {
  FrameSnapshot first;
  first.ants = std::make_shared<const std::vector<AntView>>(std::vector<AntView>(3));
  const FrameSnapshot second = first;
  EXPECT_EQ(rows(second.ants).data(), rows(first.ants).data());
  EXPECT_EQ(rows(second.ants).size(), 3u);
}

}  // namespace
}  // namespace velmora::records
