#include "subject_index.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <utility>
#include <vector>

namespace velmora::causality {
namespace {

using records::SubjectKind;
using records::SubjectRef;

// Few enough subjects that runs of neighbouring slots form, wrap round the end of the table and
// are broken up by removals; the same ids under two kinds, so that kind alone tells them apart.
constexpr uint64_t SUBJECT_IDS = 90;
SubjectRef subject_number(uint64_t n) {
  return {n % 2 == 0 ? SubjectKind::Ant : SubjectKind::Tile, n / 2};
}

// Random sets, updates and removals against an ordered map, in rounds that first fill the table
// through its growth and then empty it again, every subject looked up after each step: a removal
// that leaves an entry behind the hole it cannot be found from shows at once. Often a step takes
// the subject of the step before, as records of one subject come in runs.
TEST(SubjectIndex, AgreesWithAnOrderedMapThroughGrowthAndRemovals) {
  std::mt19937_64 rng(20261215);
  SubjectIndex index;
  std::map<SubjectRef, uint64_t> model;
  uint64_t seq = 0;
  SubjectRef s = subject_number(0);
  for (int round = 0; round < 6; ++round) {
    const uint64_t remove_in = round % 2 == 0 ? 5 : 2;  // mostly sets, then mostly removals
    for (int step = 0; step < 3000; ++step) {
      if (rng() % 3 != 0) s = subject_number(rng() % (2 * SUBJECT_IDS));
      if (rng() % remove_in == 0) {
        index.erase(s);
        model.erase(s);
      } else {
        index.set(s, ++seq);
        model[s] = seq;
      }
      ASSERT_EQ(index.size(), model.size());
      for (uint64_t n = 0; n < 2 * SUBJECT_IDS; ++n) {
        const SubjectRef probe = subject_number(n);
        const auto it = model.find(probe);
        const std::optional<uint64_t> expected =
            it == model.end() ? std::nullopt : std::optional<uint64_t>(it->second);
        ASSERT_EQ(index.find(probe), expected) << "round " << round << " step " << step;
      }
    }
    EXPECT_EQ(index.entries(),
              (std::vector<std::pair<SubjectRef, uint64_t>>(model.begin(), model.end())));
  }
}

TEST(SubjectIndex, TablesWithTheSameEntriesAreEqualWhateverTheirHistory) {
  SubjectIndex forwards, backwards, other;
  for (uint64_t n = 0; n < 40; ++n) forwards.set(subject_number(n), n);
  for (uint64_t n = 40; n-- > 0;) backwards.set(subject_number(n), n);
  // Grown further and shrunk back: more slots, the same entries.
  for (uint64_t n = 0; n < 200; ++n) other.set(subject_number(n), n);
  for (uint64_t n = 40; n < 200; ++n) other.erase(subject_number(n));
  EXPECT_EQ(forwards, backwards);
  EXPECT_EQ(forwards, other);
  other.set(subject_number(3), 1000);
  EXPECT_FALSE(forwards == other);
  other.erase(subject_number(3));
  EXPECT_FALSE(forwards == other);
}

// A moved-from or cleared index holds nothing and takes entries again; the one moved into holds
// what the source held.
TEST(SubjectIndex, MovedFromAndClearedIndexesStartAgainEmpty) {
  SubjectIndex source;
  for (uint64_t n = 0; n < 40; ++n) source.set(subject_number(n), n);
  SubjectIndex cleared = source;
  const SubjectIndex expected = source;
  SubjectIndex moved = std::move(source);
  SubjectIndex assigned;
  assigned = std::move(moved);
  EXPECT_EQ(assigned, expected);
  cleared.clear();
  const struct {
    const char* what;
    SubjectIndex* index;
  } emptied[] = {{"moved from by construction", &source},
                 {"moved from by assignment", &moved},
                 {"cleared", &cleared}};
  for (const auto& c : emptied) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(c.index->empty());
    EXPECT_EQ(c.index->find(subject_number(3)), std::nullopt);
    c.index->erase(subject_number(3));
    c.index->set(subject_number(3), 7);
    EXPECT_EQ(c.index->find(subject_number(3)), 7u);
    EXPECT_EQ(c.index->size(), 1u);
  }
}

}  // namespace
}  // namespace velmora::causality
