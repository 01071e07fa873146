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

// Every alate column in store order: type, name, value of a new row (an expression over the
// arguments of add and the new id). The digest and the codecs keep their own explicit orders.
#define VELMORA_ALATE_COLUMNS(X)                         \
  X(uint32_t, id, new_id)                                \
  X(Vec2f, position, (Vec2f{x, y}))                      \
  X(AlateCaste, caste, caste_value)                      \
  X(float, boldness, fclamp(boldness_value, 0.0f, 1.0f)) \
  X(int32_t, lineage, lineage_value)

// What a daughter colony's founding takes from a queen alate.
struct TakenQueen {
  uint32_t id;
  float boldness;
  int32_t lineage;
  friend constexpr bool operator==(const TakenQueen&, const TakenQueen&) = default;
};

class AlateStore {
 public:
  VELMORA_COLUMN_STORE_MEMBERS(VELMORA_ALATE_COLUMNS)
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
};

}  // namespace velmora::sim
