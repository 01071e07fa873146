#pragma once
// How long a list in a reply may grow. A save written by hand can hold stores far larger than
// play makes (a million ants on one tile), and a list that grew with its store would make every
// reply that carries it as large. Such a list carries its first rows in frame order, at most
// REPLY_LIST_CAP of them, as the snapshot's ant sample does; the counts a reply already gives
// still count every row. Worlds the program makes stay far below the cap (a handful of rows on a
// tile), so their lists are whole. The snapshot's brood and the predators are not capped: a load
// bounds every colony's brood and the site's predators, so those lists cannot grow with a crafted
// store.

#include <algorithm>
#include <cstddef>
#include <span>

namespace velmora::mcp {

inline constexpr size_t REPLY_LIST_CAP = 512;

// The rows of `rows` a reply lists.
template <class Row>
std::span<const Row> listed_rows(std::span<const Row> rows) {
  return rows.first(std::min(rows.size(), REPLY_LIST_CAP));
}

}  // namespace velmora::mcp
