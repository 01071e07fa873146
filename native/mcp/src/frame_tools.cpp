#include "frame_tools.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "class_labels.h"
#include "colony_status.h"
#include "frame_rows_json.h"
#include "json_object.h"
#include "localiser.h"
#include "numeric.h"
#include "reply_lists.h"
#include "world_event_text.h"

namespace velmora::mcp {
namespace {

// Readers may meet the slot before the first frame is published; an empty frame has no tiles
// and no rows.
const records::FrameSnapshot& frame_or_empty(
    const std::shared_ptr<const records::FrameSnapshot>& held) {
  static const records::FrameSnapshot EMPTY_FRAME;
  return held ? *held : EMPTY_FRAME;
}

float tile_divisor(uint8_t tile_size_px) {
  return tile_size_px == 0 ? 1.0f : static_cast<float>(tile_size_px);
}

// Single-precision division, then the saturating conversion: a NaN or negative position counts
// as column 0 and one beyond the u16 range as 65535, so no position is an undefined cast.
uint16_t tile_coordinate(float position_px, float divisor) {
  return sat_cast<uint16_t>(position_px / divisor);
}

bool on_tile(const records::AntView& ant, sim::TilePos tile, uint8_t tile_size_px) {
  const float s = tile_divisor(tile_size_px);
  // The row is worked out only for an ant in the right column.
  if (tile_coordinate(ant.position_px.x, s) != tile.x) return false;
  return tile_coordinate(ant.position_px.y, s) == tile.y;
}
bool on_tile(const records::BroodRow& row, sim::TilePos tile, uint8_t) { return row.tile == tile; }
bool on_tile(const records::ItemRow& row, sim::TilePos tile, uint8_t) { return row.tile == tile; }

Json row_json(const records::AntView& ant) { return ant_on_tile_json(ant); }
Json row_json(const records::BroodRow& row) { return brood_on_tile_json(row); }
Json row_json(const records::ItemRow& row) { return item_row_json(row); }

// The first rows on the tile, as many as a reply lists.
template <class Row>
Json collect(TileRowsJson<Row> rows) {
  Json out = Json::array();
  while (out.size() < REPLY_LIST_CAP) {
    auto row = rows.next();
    if (!row) break;
    out.push_back(std::move(*row));
  }
  return out;
}

// A layer value of the tile, or null when the frame has no such layer. Frames the runner
// publishes always cover the whole rectangle; this only keeps a short one from being read past
// its end.
template <class T>
const T* layer_at(const records::FieldWindow<T>& layer, size_t index) {
  return layer && index < layer->size() ? &(*layer)[index] : nullptr;
}

Json environment_json(const records::FrameSnapshot& frame, size_t index) {
  const auto value = [&](const records::FieldWindow<float>& layer) {
    const float* v = layer_at(layer, index);
    return v ? f32_json(*v) : Json(nullptr);
  };
  Json out = Json::object();
  out["moisture"] = value(frame.moisture);
  out["temperature"] = value(frame.temperature);
  out["oxygen"] = value(frame.oxygen);
  out["carbonDioxide"] = value(frame.carbon_dioxide);
  out["soilStress"] = value(frame.soil_stress);
  out["organicLoad"] = value(frame.organic_load);
  out["microbialPressure"] = value(frame.microbial_pressure);
  out["pheromoneTrail"] = value(frame.pheromone_trail);
  out["pheromoneAlarm"] = value(frame.pheromone_alarm);
  out["pheromoneNest"] = value(frame.pheromone_nest);
  out["activity"] = value(frame.activity);
  out["topologyDepth"] = value(frame.topology_depth);
  return out;
}

Json class_counts(const records::FrameSnapshot& frame) {
  std::map<std::string_view, uint64_t> counts;
  for (const auto& a : records::rows(frame.ants)) ++counts[ant_class_label(a.ant_class)];
  for (const auto& b : records::rows(frame.brood)) ++counts[brood_class_label(b.stage, b.alate)];
  for (const auto& i : records::rows(frame.items)) ++counts[item_class_label(i.kind)];
  Json out = Json::object();
  for (const auto& [label, n] : counts) out[std::string(label)] = n;
  return out;
}

}  // namespace

sim::TilePos ant_tile(sim::Vec2f position_px, uint8_t tile_size_px) {
  const float s = tile_divisor(tile_size_px);
  return sim::TilePos{tile_coordinate(position_px.x, s), tile_coordinate(position_px.y, s)};
}

template <class Row>
std::optional<Json> TileRowsJson<Row>::next() {
  while (at_ < rows_.size()) {
    const Row& row = rows_[at_++];
    if (on_tile(row, tile_, tile_size_px_)) return row_json(row);
  }
  return std::nullopt;
}

template class TileRowsJson<records::AntView>;
template class TileRowsJson<records::BroodRow>;
template class TileRowsJson<records::ItemRow>;

TileRowsJson<records::AntView> tile_ants_json(std::span<const records::AntView> ants,
                                              sim::TilePos tile, uint8_t tile_size_px) {
  return {ants, tile, tile_size_px};
}

TileRowsJson<records::BroodRow> tile_brood_json(std::span<const records::BroodRow> brood,
                                                sim::TilePos tile) {
  return {brood, tile, 0};
}

TileRowsJson<records::ItemRow> tile_items_json(std::span<const records::ItemRow> items,
                                               sim::TilePos tile) {
  return {items, tile, 0};
}

Result<Json, std::string_view> inspect_tile_payload(const app::SnapshotSlot& slot, uint64_t x,
                                                    uint64_t y) {
  const auto held = slot.load();
  const records::FrameSnapshot& frame = frame_or_empty(held);
  if (x > UINT16_MAX) return Fail{std::string_view("x is outside the world")};
  if (y > UINT16_MAX) return Fail{std::string_view("y is outside the world")};
  if (x >= frame.width || y >= frame.height)
    return Fail{std::string_view("tile is outside the world")};
  const sim::TilePos tile{static_cast<uint16_t>(x), static_cast<uint16_t>(y)};
  const size_t index = static_cast<size_t>(y) * frame.width + static_cast<size_t>(x);

  Json occupancy = Json::object();
  occupancy["ants"] = collect(tile_ants_json(records::rows(frame.ants), tile, frame.tile_size_px));
  occupancy["maxAnts"] = frame.max_ants_per_tile;
  occupancy["brood"] = collect(tile_brood_json(records::rows(frame.brood), tile));
  occupancy["items"] = collect(tile_items_json(records::rows(frame.items), tile));

  const sim::TileMaterial* material = layer_at(frame.tiles, index);
  Json out = Json::object();
  out["tick"] = frame.tick;
  out["position"] = json_object({{"x", x}, {"y", y}});
  out["material"] = material ? Json(sim::fmt_name(*material)) : Json(nullptr);
  out["environment"] = environment_json(frame, index);
  out["occupancy"] = std::move(occupancy);
  return out;
}

Json snapshot_payload(const ServerState& state, uint64_t max_ants) {
  const auto held = state.runner.snapshot_slot.load();
  const records::FrameSnapshot& frame = frame_or_empty(held);
  const auto ants = records::rows(frame.ants);

  const uint64_t limit = std::min(max_ants, SNAPSHOT_ANT_CAP);
  const size_t n = static_cast<size_t>(std::min<uint64_t>(limit, ants.size()));
  Json ant_sample = Json::array();
  for (const records::AntView& ant : ants.first(n)) ant_sample.push_back(ant_sample_json(ant));
  Json predators = Json::array();
  for (const auto& row : records::rows(frame.predators)) {
    predators.push_back(predator_json(row));
  }
  // Brood is listed whole: a load bounds each colony's brood and a site holds at most five
  // colonies, so the list stays within a few megabytes.
  Json brood = Json::array();
  for (const auto& row : records::rows(frame.brood)) brood.push_back(brood_sample_json(row));

  Json events = Json::array();
  for (const records::EventView& event : records::rows(frame.events)) {
    // Each event gets a localiser of its own in the server's fixed language; the terminal's
    // choice of language never reaches a tool's output.
    const auto localiser = localisation::Localiser::load("en-GB");
    events.push_back(event_row_json(event, app::format_world_event(event, localiser)));
  }

  Json out = Json::object();
  out["status"] = colony_status_payload(state, frame);
  out["world"] = json_object({{"width", frame.width},
                              {"height", frame.height},
                              {"tileSizePx", frame.tile_size_px},
                              {"maxAntsPerTile", frame.max_ants_per_tile}});
  out["antExportLimit"] = limit;
  out["antsReturned"] = n;
  out["totalAnts"] = ants.size();
  out["ants"] = std::move(ant_sample);
  out["predators"] = std::move(predators);
  out["brood"] = std::move(brood);
  out["classes"] = class_counts(frame);
  out["events"] = std::move(events);
  return out;
}

ToolResult inspect_tile_tool(ServerState& state, const Json& args) {
  // Any unsigned 64-bit value passes here; the bounds texts then say which coordinate is out.
  const auto x = args.find("x");
  const auto y = args.find("y");
  if (x == args.end() || y == args.end() || !x->is_number_unsigned() || !y->is_number_unsigned()) {
    return tool_error("inspect_tile requires non-negative integer x and y");
  }
  const auto payload =
      inspect_tile_payload(state.runner.snapshot_slot, x->get<uint64_t>(), y->get<uint64_t>());
  if (!payload) return tool_error(std::string(payload.error()));
  return tool_success(*payload);
}

ToolResult snapshot_tool(ServerState& state, const Json& args) {
  const auto max_ants = read_u64_arg(args, "max_ants", SNAPSHOT_DEFAULT_ANTS);
  if (!max_ants) return tool_error(max_ants.error());
  return tool_success(snapshot_payload(state, *max_ants));
}

}  // namespace velmora::mcp
