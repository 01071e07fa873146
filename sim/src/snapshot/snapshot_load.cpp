#include "snapshot/snapshot_load.h"

#include <algorithm>

namespace velmora::sim {

namespace {

// A body may lack this many trailing zero bytes and still load: enough for the last fields,
// which older writers did not have.
constexpr size_t MAX_APPENDED_ZEROS = 8;

constexpr MapSize ALL_MAP_SIZES[] = {MapSize::Small, MapSize::Medium, MapSize::Standard};

std::string decode_failure(EncodingError e) {
  return "save body decode failed: " + std::string(describe(e));
}

}  // namespace

bool is_supported_playable_size(uint16_t width, uint16_t height, std::span<const MapSize> allowed) {
  for (const MapSize size : ALL_MAP_SIZES) {
    const MapDims dims = map_dims(size);
    if (dims.width == width && dims.height == height) {
      return std::find(allowed.begin(), allowed.end(), size) != allowed.end();
    }
  }
  return false;
}

namespace {

// The one instantiation of the record's decoder.
Result<SaveSnapshot, EncodingError> decode_body(std::span<const uint8_t> body, size_t zero_tail) {
  SaveSnapshot snapshot;
  CompactReader r(body, zero_tail);
  compact_read(r, snapshot);
  if (auto e = r.finish()) return Fail{*e};
  return snapshot;
}

}  // namespace

Result<SaveSnapshot, EncodingError> decode_snapshot_body(std::span<const uint8_t> body) {
  // Appending zeros one at a time and decoding again while the decode runs off the end gives
  // the same result as one decode with all of them there: a decode that succeeds, or fails
  // otherwise, after k zeros reads nothing past them, so more zeros behind change nothing. The
  // zeros are the reader's zero tail, so the caller's bytes are neither copied nor touched.
  return decode_body(body, MAX_APPENDED_ZEROS);
}

Result<SaveSnapshot, EncodingError> decode_snapshot_body_exact(std::span<const uint8_t> body) {
  return decode_body(body, 0);
}

Result<DecodedSnapshot, std::string> read_save_snapshot(std::span<const uint8_t> bytes) {
  if (bytes.size() < SNAPSHOT_HEADER_BYTES) {
    return Fail{"save buffer too short: got " + std::to_string(bytes.size()) +
                " bytes, need at least " + std::to_string(SNAPSHOT_HEADER_BYTES)};
  }
  if (!std::equal(SNAPSHOT_MAGIC.begin(), SNAPSHOT_MAGIC.end(), bytes.begin())) {
    return Fail{std::string("save buffer magic mismatch (expected b\"AFRM\")")};
  }
  const uint32_t version = static_cast<uint32_t>(bytes[4]) | static_cast<uint32_t>(bytes[5]) << 8 |
                           static_cast<uint32_t>(bytes[6]) << 16 |
                           static_cast<uint32_t>(bytes[7]) << 24;
  if (version != SNAPSHOT_VERSION_41 && version != SNAPSHOT_VERSION) {
    return Fail{"unsupported save version " + std::to_string(version) + " (this build reads " +
                std::to_string(SNAPSHOT_VERSION_41) + " and " + std::to_string(SNAPSHOT_VERSION) +
                ")"};
  }

  auto decoded = decode_snapshot_body(bytes.subspan(SNAPSHOT_HEADER_BYTES));
  if (!decoded) return Fail{decode_failure(decoded.error())};
  SaveSnapshot& s = *decoded;

  const std::vector<float>* float_grids[] = {
      &s.moisture,     &s.temperature,        &s.oxygen,     &s.carbon_dioxide, &s.soil_stress,
      &s.organic_load, &s.microbial_pressure, &s.trail_grid, &s.alarm_grid,     &s.nest_grid};
  bool grids_ok = s.tiles.size() == GRID_CELLS;
  for (const auto* grid : float_grids) grids_ok = grids_ok && grid->size() == GRID_CELLS;
  if (!grids_ok) {
    return Fail{"save body world-size mismatch: grid_tiles=" + std::to_string(s.tiles.size()) +
                " grid_moisture=" + std::to_string(s.moisture.size()) +
                " trail=" + std::to_string(s.trail_grid.size()) +
                " alarm=" + std::to_string(s.alarm_grid.size()) +
                " nest=" + std::to_string(s.nest_grid.size()) + ", expected " +
                std::to_string(GRID_CELLS) + " (WORLD_W * WORLD_H)"};
  }

  if (!is_supported_playable_size(s.map_width, s.map_height, ALL_MAP_SIZES)) {
    return Fail{"save body playable-size mismatch: " + std::to_string(s.map_width) + "x" +
                std::to_string(s.map_height) + " is not a supported habitat size"};
  }

  return DecodedSnapshot{version, std::move(s)};
}

}  // namespace velmora::sim
