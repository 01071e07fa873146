#include "subject_ref.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <unordered_set>
#include <vector>

namespace velmora::records {
namespace {

TEST(SubjectRef, OrdersByKindBeforeId) {
  const struct {
    SubjectRef a, b;
  } less[] = {
      {{SubjectKind::Ant, UINT64_MAX}, {SubjectKind::Brood, 0}},
      {{SubjectKind::Tile, 5}, {SubjectKind::Colony, 1}},
      {{SubjectKind::Colony, 1}, {SubjectKind::Colony, 2}},
      {{SubjectKind::Item, 1ull << 40}, {SubjectKind::Item, (1ull << 40) + 1}},
  };
  for (const auto& c : less) {
    SCOPED_TRACE(testing::Message() << "a=" << fmt_name(c.a.kind) << ":" << c.a.id
                                    << " b=" << fmt_name(c.b.kind) << ":" << c.b.id);
    EXPECT_LT(c.a, c.b);
    EXPECT_GT(c.b, c.a);
    EXPECT_NE(c.a, c.b);
  }
  EXPECT_EQ((SubjectRef{SubjectKind::Tile, 9}), (SubjectRef{SubjectKind::Tile, 9}));
}

// The same id under different kinds, and neighbouring ids of one kind, are distinct keys whose
// hashes do not collide; a hash of the id alone would fold every kind together.
TEST(SubjectRef, HashSeparatesKindsAndNeighbouringIds) {
  std::unordered_set<size_t> hashes;
  std::vector<SubjectRef> refs;
  for (uint8_t k = 0; k < sim::enum_count<SubjectKind>; ++k) {
    for (uint64_t id = 0; id < 64; ++id) refs.push_back({static_cast<SubjectKind>(k), id});
  }
  for (const SubjectRef& r : refs) hashes.insert(std::hash<SubjectRef>{}(r));
  EXPECT_EQ(hashes.size(), refs.size());
  EXPECT_EQ(std::hash<SubjectRef>{}({SubjectKind::Ant, 7}),
            std::hash<SubjectRef>{}({SubjectKind::Ant, 7}));
}

}  // namespace
}  // namespace velmora::records
