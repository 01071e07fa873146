/*
 * Checks when a lone corpse makes has_ripe_corpse true, and how add mends columns whose length no
 * longer matches the rows.
 */
#include "stores/corpse_store.h"

#include <gtest/gtest.h>

namespace velmora::sim {
namespace {

TEST(CorpseStore, RipeCorpse) {
  const struct {
    const char* what;
    uint32_t age;
    std::vector<uint8_t> deposited, carried;
    bool ripe;
  } cases[] = {
      {"exactly ripe", 2400, {0}, {0}, true},
      {"one tick short", 2399, {0}, {0}, false},
      {"already dealt with", 5000, {1}, {0}, false},
      {"being carried", 5000, {0}, {1}, false},
      {"no carried entry counts as not carried", 5000, {0}, {}, true},
      {"no deposited entry", 5000, {}, {0}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CorpseStore corpses;
    corpses.add(1, 1, 2);
    corpses.age[0] = c.age;
    // Whole columns are swapped in after one add, so a case can leave a column empty while the
    // store still has its row.
    corpses.deposited = c.deposited;
    corpses.carried = c.carried;
    EXPECT_EQ(corpses.has_ripe_corpse(), c.ripe);
  }
  EXPECT_FALSE(CorpseStore{}.has_ripe_corpse());
}

TEST(CorpseStore, AddBringsTheLateColumnsToLength) {
  CorpseStore corpses;
  corpses.add(1, 1, 2);
  corpses.add(2, 2, std::nullopt);
  EXPECT_EQ(corpses.origin, (std::vector<std::optional<uint32_t>>{2, std::nullopt}));
  // With two rows, origin is now one too long and carried two short. The extra 7 must be cut
  // before 9 is appended, or the result would be {5, 6, 7, 9}.
  corpses.origin = {5, 6, 7};
  corpses.carried.clear();
  corpses.add(3, 3, 9);
  EXPECT_EQ(corpses.origin, (std::vector<std::optional<uint32_t>>{5, 6, 9}));
  EXPECT_EQ(corpses.carried, (std::vector<uint8_t>{0, 0, 0}));
  EXPECT_TRUE(corpses.has_equal_columns());
}

}  // namespace
}  // namespace velmora::sim
