#include "snapshot/snapshot_load.h"

#include <algorithm>
#include <array>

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

namespace {

// read_save_snapshot from a reader of the snapshot's `length` bytes and its zero tail.
Result<DecodedSnapshot, std::string> read_snapshot_from(CompactReader r, size_t length) {
  if (length < SNAPSHOT_HEADER_BYTES) {
    return Fail{"save buffer too short: got " + std::to_string(length) +
                " bytes, need at least " + std::to_string(SNAPSHOT_HEADER_BYTES)};
  }
  std::array<uint8_t, SNAPSHOT_HEADER_BYTES> header{};
  r.read_raw(header);
  if (!std::equal(SNAPSHOT_MAGIC.begin(), SNAPSHOT_MAGIC.end(), header.begin())) {
    return Fail{std::string("save buffer magic mismatch (expected b\"AFRM\")")};
  }
  const uint32_t version = static_cast<uint32_t>(header[4]) |
                           static_cast<uint32_t>(header[5]) << 8 |
                           static_cast<uint32_t>(header[6]) << 16 |
                           static_cast<uint32_t>(header[7]) << 24;
  if (version != SNAPSHOT_VERSION_41 && version != SNAPSHOT_VERSION) {
    return Fail{"unsupported save version " + std::to_string(version) + " (this build reads " +
                std::to_string(SNAPSHOT_VERSION_41) + " and " + std::to_string(SNAPSHOT_VERSION) +
                ")"};
  }

  SaveSnapshot s;
  compact_read(r, s);
  if (auto e = r.finish()) return Fail{decode_failure(*e)};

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

}  // namespace

Result<DecodedSnapshot, std::string> read_save_snapshot(std::span<const uint8_t> bytes) {
  CompactReader in(bytes);
  return read_save_snapshot(in, bytes.size());
}

Result<DecodedSnapshot, std::string> read_save_snapshot(CompactReader& in, size_t length) {
  return in.read_stretch(length, MAX_APPENDED_ZEROS,
                         [&](CompactReader r) { return read_snapshot_from(std::move(r), length); });
}

}  // namespace velmora::sim
