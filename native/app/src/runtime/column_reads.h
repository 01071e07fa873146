#pragma once
// Reading the stored columns of a World's stores for a frame. A damaged record may hold columns
// shorter than their store's row count; a frame reads such a row as the fallback and never fails.

#include <cstddef>

namespace velmora::app {

// A stored column's value at a row, or the fallback past the column's end.
template <class V>
typename V::value_type col(const V& column, size_t row, typename V::value_type fallback = {}) {
  return row < column.size() ? column[row] : fallback;
}

// The same, for a loop over a store. Over a store whose columns all hold every row, the check of
// each column's length is left out (the common case, read for every ant of every frame).
template <bool FULL, class V>
typename V::value_type at(const V& column, size_t row, typename V::value_type fallback = {}) {
  if constexpr (FULL) {
    return column[row];
  } else {
    return col(column, row, fallback);
  }
}

}  // namespace velmora::app
