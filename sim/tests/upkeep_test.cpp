/*
 * Checks the granary's capacity at chosen queen ages, then over a rising sweep of ages in which it
 * must never fall.
 */
#include "upkeep.h"

#include <gtest/gtest.h>

namespace velmora::sim {
namespace {

TEST(GranaryCapacity, ClimbsWithTheQueensAge) {
  const struct {
    std::optional<uint32_t> age;
    uint32_t capacity;
  } cases[] = {
      {std::nullopt, 9'999}, {0, 9'999},           {5'184'000, 9'999},         {15'552'000, 54'994},
      {25'920'000, 99'990},  {UINT32_MAX, 99'990}, {5'184'000 + 1'000, 9'999},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.age ? *c.age : -1);
    EXPECT_EQ(granary_capacity_for(c.age), c.capacity);
  }
  uint32_t last = 0;
  // The sweep starts just before the climb and ends at 25,750,000, short of the age where the cap
  // is reached.
  for (uint32_t age = 5'000'000; age < 26'000'000; age += 250'000) {
    const uint32_t c = granary_capacity_for(age);
    ASSERT_GE(c, last);
    last = c;
  }
}

}  // namespace
}  // namespace velmora::sim
