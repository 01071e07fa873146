#pragma once
// Pieces every column store shares: swap-removal of one row from a column, the id counters, and
// gathering present optional values.

#include <cstddef>
#include <cstdint>
#include <numeric>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "numeric.h"

namespace velmora::sim {

// Moves the column's last element into `row` and drops the last element. A column too short to
// hold the row is left alone, so a store whose columns came back from a save at different
// lengths cannot be written past an end.
template <typename T>
void swap_remove_at(std::vector<T>& column, size_t row) {
  if (row >= column.size()) return;
  if (row + 1 < column.size()) column[row] = std::move(column.back());
  column.pop_back();
}

// Hands out the counter's id and advances it; the counter stays at its maximum once there.
inline uint32_t take_next_id(uint32_t& counter) {
  const uint32_t id = counter;
  counter = sat_inc(counter);
  return id;
}

// The ant counter alone wraps, and never to 0.
constexpr uint32_t next_ant_id(uint32_t id) { return id == UINT32_MAX ? 1 : id + 1; }

// The repair for an id column whose length disagrees with its store of `n` rows: the ids become
// 0, 1, ..., n - 1 and the counter n, so the next row gets the first id past them. A column of the
// right length is left as it is.
inline void repair_id_column(std::vector<uint32_t>& ids, uint32_t& next_id, size_t n) {
  if (ids.size() == n) return;
  ids.resize(n);
  std::iota(ids.begin(), ids.end(), uint32_t{0});
  next_id = static_cast<uint32_t>(n);
}

// Expansions of a store's column list X(type, name, init), where init is the value of a new row:
// one vector per column, appending a new row, the swap-removal of `row` from every column, and
// the check that every column has `n` entries.
#define VELMORA_COLUMN_DECLARE(type, name, ...) std::vector<type> name;
#define VELMORA_COLUMN_PUSH(type, name, init) name.push_back(init);
#define VELMORA_COLUMN_SWAP_REMOVE(type, name, ...) swap_remove_at(name, row);
#define VELMORA_COLUMN_SIZE_IS_N(type, name, ...) equal = equal && name.size() == n;
#define VELMORA_COLUMN_CLEAR(type, name, ...) name.clear();

// The members every column store takes from its list alone: the columns, the check that they
// all have size() entries, and emptying them. The store declares size() itself.
#define VELMORA_COLUMN_STORE_MEMBERS(COLUMNS) \
  COLUMNS(VELMORA_COLUMN_DECLARE)             \
  bool has_equal_columns() const {            \
    const size_t n = size();                  \
    bool equal = true;                        \
    COLUMNS(VELMORA_COLUMN_SIZE_IS_N)         \
    return equal;                             \
  }                                           \
  void clear() { COLUMNS(VELMORA_COLUMN_CLEAR) }

// The present values of a list of optional values, in order.
std::vector<uint64_t> collect_present_values(std::span<const std::optional<uint64_t>> values);

}  // namespace velmora::sim
