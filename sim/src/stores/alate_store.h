#pragma once
// The winged reproductives of one colony world, as a column store.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/column_store.h"
#include "core/tiles.h"

namespace velmora::sim {

enum class AlateCaste : uint8_t { Queen = 0, Male = 1 };

#define VELMORA_ALATE_COLUMNS(X) \
  X(uint32_t, id)                \
  X(Vec2f, position)             \
  X(AlateCaste, caste)           \
  X(float, boldness)             \
  X(int32_t, lineage)

// What a daughter colony's founding takes from a queen alate.
struct TakenQueen {
  uint32_t id;
  float boldness;
  int32_t lineage;
  friend constexpr bool operator==(const TakenQueen&, const TakenQueen&) = default;
};

class AlateStore {
 public:
  VELMORA_ALATE_COLUMNS(VELMORA_COLUMN_DECLARE)
  uint32_t next_id = 0;

  // The number of alates: the length of the position column.
  size_t size() const { return position.size(); }
  bool empty() const { return position.empty(); }

  // Appends an alate with its boldness clamped to 0..1. An id column that disagrees with the
  // positions is renumbered first.
  void add(float x, float y, AlateCaste caste, float boldness, int32_t lineage);
  // Removes and returns the alate with this id when it is a queen; a male or an unknown id
  // changes nothing.
  std::optional<TakenQueen> take_queen(uint32_t alate_id);
  bool has_equal_columns() const;
  void clear();
};

}  // namespace velmora::sim
