#include "frame_snapshot.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace velmora::records {
namespace {

// Readers walk lists of frames built before a list was filled, and of frames that share a list.
TEST(FrameSnapshot, ListsReadAsEmptyUntilFilledAndShareTheirArray) {
  FrameSnapshot first;
  EXPECT_TRUE(elements_of(first.ants).empty());

  first.ants = std::make_shared<const std::vector<AntView>>(std::vector<AntView>(3));
  FrameSnapshot second = first;
  EXPECT_EQ(&elements_of(second.ants), &elements_of(first.ants));
  EXPECT_EQ(elements_of(second.ants).size(), 3u);
}

}  // namespace
}  // namespace velmora::records
