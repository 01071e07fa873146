/*
 * Tests the capped list through its public interface, with a cap of four so that dropping and
 * erasing happen after a few appends. A helper appends consecutive numbers, so the expected
 * contents are plain ranges, and another reads the list back in several ways that must agree. The
 * cases cover mixed capped and plain appends, comparison, copying, clearing and moving.
 */
#include "capped_list.h"

#include <gtest/gtest.h>

#include <numeric>
#include <utility>
#include <vector>

namespace velmora {
namespace {

constexpr size_t KEPT = 4;
using List = CappedList<int, KEPT>;

// The entries as every way of reading them shows them; they must agree.
std::vector<int> entries(const List& list) {
  std::vector<int> by_iteration(list.begin(), list.end());
  std::vector<int> by_index;
  for (size_t i = 0; i < list.size(); ++i) by_index.push_back(list[i]);
  EXPECT_EQ(by_index, by_iteration);
  EXPECT_EQ(std::vector<int>(list.entries().begin(), list.entries().end()), by_iteration);
  EXPECT_EQ(list.empty(), by_iteration.empty());
  // front() and back() need an entry to refer to, so an empty list skips them.
  if (!list.empty()) {
    EXPECT_EQ(list.front(), by_iteration.front());
    EXPECT_EQ(list.back(), by_iteration.back());
  }
  return by_iteration;
}

// Both ends are included: numbers(4, 7) is 4, 5, 6, 7. `last` must not be below first - 1, or the
// size would wrap to a huge value.
std::vector<int> numbers(int first, int last) {
  std::vector<int> out(static_cast<size_t>(last - first + 1));
  std::iota(out.begin(), out.end(), first);
  return out;
}

// Appends `count` numbers counting on from the list's last, capped or not.
struct Appends {
  int count;
  bool capped;
};

void append(List& list, Appends a) {
  for (int i = 0; i < a.count; ++i) {
    // An empty list starts at 1, so from a new list the nth append adds the number n, whether or
    // not older entries were dropped.
    const int next = list.empty() ? 1 : list.back() + 1;
    if (a.capped) {
      list.push_capped(next);
    } else {
      list.push_back(next);
    }
  }
}

// After seven capped appends the buffer holds 1 to 7 with first_ at 3. The eighth moves first_ to
// 4, which erases 1 to 4 and leaves 5 to 8. After ten plain appends, a capped one skips 10 - 3 = 7
// entries at once, keeping 8 to 11.
TEST(CappedList, KeepsTheNewestInOrder) {
  const struct {
    const char* what;
    std::vector<Appends> appends;
    std::vector<int> kept;
  } cases[] = {
      {"nothing appended", {}, {}},
      {"below the cap", {{3, true}}, numbers(1, 3)},
      {"at the cap", {{4, true}}, numbers(1, 4)},
      {"one past the cap", {{5, true}}, numbers(2, 5)},
      {"just before the dropped ones are erased", {{7, true}}, numbers(4, 7)},
      {"when the dropped ones are erased", {{8, true}}, numbers(5, 8)},
      {"far past the cap", {{1'003, true}}, numbers(1'000, 1'003)},
      {"untrimmed appends are all kept", {{10, false}}, numbers(1, 10)},
      {"a capped append trims what untrimmed ones added", {{10, false}, {1, true}}, numbers(8, 11)},
      {"untrimmed appends after dropped entries", {{6, true}, {5, false}}, numbers(3, 11)},
      {"then a capped append", {{6, true}, {5, false}, {2, true}}, numbers(10, 13)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    List list;
    for (const Appends& a : c.appends) append(list, a);
    EXPECT_EQ(list.size(), c.kept.size());
    EXPECT_EQ(entries(list), c.kept);
  }
}

TEST(CappedList, ComparesAndCopiesOnlyTheKeptEntries) {
  List appended;
  append(appended, {9, true});
  List assigned;
  assigned.assign({6, 7, 8, 9});
  // The buffers differ: `appended` still holds a dropped 5 before its entries, while `assigned`
  // starts at 6. Equality must look past that.
  EXPECT_EQ(appended, assigned);
  const List copy = appended;
  EXPECT_EQ(entries(copy), numbers(6, 9));
  assigned.push_capped(10);
  EXPECT_FALSE(appended == assigned);
  appended.push_capped(10);
  EXPECT_EQ(appended, assigned);
  // clear() must also reset first_, or size() would wrap below zero on the emptied buffer.
  appended.clear();
  EXPECT_EQ(entries(appended), std::vector<int>{});
  append(appended, {2, true});
  EXPECT_EQ(entries(appended), numbers(1, 2));
}

TEST(CappedList, AMoveTakesTheEntriesAndLeavesAnEmptyList) {
  for (const bool by_assignment : {false, true}) {
    SCOPED_TRACE(by_assignment ? "move assignment" : "move construction");
    List from;
    append(from, {7, true});  // three dropped entries still in the buffer
    List to;
    // An old entry that the assignment has to replace, not keep.
    to.push_capped(99);
    if (by_assignment) {
      to = std::move(from);
    } else {
      List moved(std::move(from));
      to = moved;
    }
    EXPECT_EQ(entries(to), numbers(4, 7));
    // NOLINTNEXTLINE(bugprone-use-after-move): a moved-from list is empty
    EXPECT_EQ(entries(from), std::vector<int>{});
    // The moved-from list must be usable again, which needs its first_ back at 0 and not at the 3
    // it had.
    from.push_capped(1);
    EXPECT_EQ(entries(from), std::vector<int>{1});
  }
}

}  // namespace
}  // namespace velmora
