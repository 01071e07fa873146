#include "baseline_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <new>
#include <random>
#include <utility>
#include <vector>

#include "support/allocation_counter.h"

namespace velmora::causality {
namespace {

// Eight keys in a row share a home, so runs are long, meet, and wrap past the index's end.
struct CrowdedHash {
  size_t operator()(uint32_t key) const { return key >> 3; }
};
using Table = BaselineTable<uint32_t, uint64_t, CrowdedHash>;

std::map<uint32_t, uint64_t> entries_of(const Table& table) {
  std::map<uint32_t, uint64_t> out;
  table.for_each(
      [&](uint32_t key, uint64_t value) { EXPECT_TRUE(out.emplace(key, value).second); });
  return out;
}

// Adds, sets and removes keys of a small range at random, as a map would, checking every key
// of the range after each step (every few steps over a larger range): a removal that leaves a
// key behind its hole loses it.
TEST(BaselineTable, KeepsWhatAMapKeepsThroughAddsAndRemovals) {
  const struct {
    uint32_t keys;
    size_t reset_to;  // the room the table is reset to first
  } cases[] = {{24, 0}, {24, 64}, {240, 0}, {1000, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.keys << " keys, reset to " << c.reset_to);
    Table table;
    table.reset(c.reset_to);
    std::map<uint32_t, uint64_t> model;
    std::mt19937 rng(c.keys);
    for (uint64_t step = 1; step <= 20 * c.keys; ++step) {
      const uint32_t key = static_cast<uint32_t>(rng() % c.keys);
      const bool held = model.contains(key);
      switch (rng() % 3) {
        case 0:
          table.erase(key);
          model.erase(key);
          break;
        case 1:
          if (!held) {
            EXPECT_EQ(table.add(key, step), step);
            model[key] = step;
          }
          break;
        default:
          EXPECT_EQ(table.assign(key, step), step);
          model[key] = step;
      }
      ASSERT_EQ(table.size(), model.size()) << "step " << step;
      if (step % (c.keys / 24) != 0) continue;
      for (uint32_t k = 0; k < c.keys; ++k) {
        const uint64_t* found = table.find(k);
        const auto it = model.find(k);
        ASSERT_EQ(found != nullptr, it != model.end()) << "step " << step << " key " << k;
        if (found) {
          ASSERT_EQ(*found, it->second) << "step " << step << " key " << k;
        }
      }
    }
    EXPECT_EQ(entries_of(table), model);
  }
}

// The observers keep entries' addresses from one frame to the next: neither more entries, nor a
// removal of others, nor moving the table moves an entry. A copy holds entries of its own.
TEST(BaselineTable, EntriesStayWhereTheyAreWhileOthersComeAndGo) {
  Table table;
  std::vector<const uint64_t*> addresses;
  for (uint32_t k = 0; k < 5000; ++k) addresses.push_back(&table.add(k, k + 1));
  for (uint32_t k = 0; k < 5000; k += 2) table.erase(k);
  for (uint32_t k = 5000; k < 20000; ++k) table.add(k, k + 1);
  const Table moved = std::move(table);
  EXPECT_TRUE(table.empty());
  EXPECT_EQ(table.find(1), nullptr);
  for (uint32_t k = 1; k < 5000; k += 2) {
    ASSERT_EQ(moved.find(k), addresses[k]);
    ASSERT_EQ(*addresses[k], k + 1);
  }

  Table copy = moved;
  *copy.find(1) = 7;
  EXPECT_EQ(*moved.find(1), 2u);
  EXPECT_NE(copy.find(1), moved.find(1));
  EXPECT_EQ(entries_of(copy).size(), moved.size());
  copy.add(0, 9);
  EXPECT_EQ(moved.find(0), nullptr);

  // A reset empties it; what is added then is found as before.
  copy.reset(3);
  EXPECT_TRUE(copy.empty());
  EXPECT_EQ(copy.find(1), nullptr);
  EXPECT_TRUE(entries_of(copy).empty());
  for (uint32_t k = 0; k < 300; ++k) copy.add(k, k);
  for (uint32_t k = 0; k < 300; ++k) ASSERT_EQ(*copy.find(k), k);
  EXPECT_EQ(copy.size(), 300u);
}

// Memory running out while an entry is added, a block or a larger index taken for it, or while
// the table is reset for a frame, leaves the table whole: every entry found as before, and the
// next add or reset as if nothing had happened.
TEST(BaselineTable, MemoryRunningOutMidwayLeavesItWhole) {
  for (size_t nth = 1;; ++nth) {
    SCOPED_TRACE(testing::Message() << "request " << nth);
    Table table;
    for (uint32_t k = 0; k < 64; ++k) table.add(k, k + 1);  // a first block, and its index, full
    const uint64_t* first = table.find(0);
    const bool failed = velmora::test::run_with_fault(nth, [&] { table.add(64, 65); }).failed;
    ASSERT_EQ(table.size(), failed ? 64u : 65u);
    EXPECT_EQ(table.find(0), first);
    for (uint32_t k = 0; k < 64; ++k) ASSERT_EQ(*table.find(k), k + 1);
    if (!failed) break;
    EXPECT_EQ(table.find(64), nullptr);
    for (uint32_t k = 64; k < 300; ++k) table.add(k, k + 1);
    for (uint32_t k = 0; k < 300; ++k) ASSERT_EQ(*table.find(k), k + 1);
  }
  for (size_t nth = 1;; ++nth) {
    SCOPED_TRACE(testing::Message() << "reset, request " << nth);
    Table table;
    for (uint32_t k = 0; k < 10; ++k) table.add(k, k + 1);
    const bool failed = velmora::test::run_with_fault(nth, [&] { table.reset(5000); }).failed;
    // Either as it was, or empty; whichever, it takes a frame's entries as a fresh one does.
    ASSERT_TRUE(table.size() == 10 || table.size() == 0);
    for (uint32_t k = 0; k < 10; ++k) {
      const uint64_t* found = table.find(k);
      ASSERT_EQ(found != nullptr, table.size() == 10);
      if (found != nullptr) {
        ASSERT_EQ(*found, k + 1);
      }
    }
    table.reset(5000);
    for (uint32_t k = 0; k < 5000; ++k) table.assign(k, k);
    for (uint32_t k = 0; k < 5000; ++k) ASSERT_EQ(*table.find(k), k);
    if (!failed) break;
  }
}

}  // namespace
}  // namespace velmora::causality
