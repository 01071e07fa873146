#pragma once
// The two tools that read the last published frame and nothing else of the world: inspect_tile
// (one tile, its fields and who stands on it) and snapshot (a bounded sample of the whole frame).
// Each loads the frame once and holds it while it answers, so every member of an answer
// describes the same frame; neither changes anything.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/tiles.h"
#include "frame_snapshot.h"
#include "result.h"
#include "runner.h"
#include "server_state.h"
#include "strict_json.h"
#include "tool_result.h"

namespace velmora::mcp {

// The most ants one snapshot lists, whatever the client asks for.
inline constexpr uint64_t SNAPSHOT_ANT_CAP = 512;
inline constexpr uint64_t SNAPSHOT_DEFAULT_ANTS = 64;

// The tile an ant at `position_px` stands on, for a tile `tile_size_px` pixels wide (0 is read
// as 1). Each quotient is truncated toward zero and saturates at 0 and 65535, a NaN giving 0, so
// an ant exactly on a boundary belongs to the tile right of or below it.
sim::TilePos ant_tile(sim::Vec2f position_px, uint8_t tile_size_px);

// Walks one entity list of a frame forward and yields the JSON of each row that stands on one
// tile, in list order. It views the list and copies none of it; the frame must outlive it.
template <class Row>
class TileRowsJson {
 public:
  TileRowsJson(std::span<const Row> rows, sim::TilePos tile, uint8_t tile_size_px)
      : rows_(rows), tile_(tile), tile_size_px_(tile_size_px) {}
  // The next row on the tile, or none once the list is exhausted.
  std::optional<Json> next();

 private:
  std::span<const Row> rows_;
  size_t at_ = 0;
  sim::TilePos tile_;
  uint8_t tile_size_px_;
};

// Ants by their pixel position; brood and items by their tile.
TileRowsJson<records::AntView> tile_ants_json(std::span<const records::AntView> ants,
                                              sim::TilePos tile, uint8_t tile_size_px);
TileRowsJson<records::BroodRow> tile_brood_json(std::span<const records::BroodRow> brood,
                                                sim::TilePos tile);
TileRowsJson<records::ItemRow> tile_items_json(std::span<const records::ItemRow> items,
                                               sim::TilePos tile);

// One tile of the published frame: {"environment", "material", "occupancy", "position", "tick"},
// or the text of why the coordinates name no tile of it. Each occupant list holds the first rows
// on the tile that a reply lists (reply_lists.h).
Result<Json, std::string_view> inspect_tile_payload(const app::SnapshotSlot& slot, uint64_t x,
                                                    uint64_t y);

// The published frame as a sample: the first min(max_ants, 512) ants, every predator and brood
// row, the class counts of every ant, brood and item row, the
// grid facts, the events with their texts, and the status record of the same moment.
Json snapshot_payload(const ServerState& state, uint64_t max_ants);

ToolResult inspect_tile_tool(ServerState& state, const Json& args);
ToolResult snapshot_tool(ServerState& state, const Json& args);

}  // namespace velmora::mcp
