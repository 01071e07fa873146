/*
 * Builds a save's bytes in one writer: the raw eight-byte header, then the compact body.
 */
#include "snapshot/snapshot.h"

namespace velmora::sim {

std::vector<uint8_t> encode_snapshot_bytes(const SaveSnapshot& snapshot) {
  CompactWriter w;
  w.write_raw(SNAPSHOT_MAGIC);
  // Shifting fixes little-endian order on any host: 42 becomes 2A 00 00 00.
  const uint8_t version[4] = {
      static_cast<uint8_t>(SNAPSHOT_VERSION), static_cast<uint8_t>(SNAPSHOT_VERSION >> 8),
      static_cast<uint8_t>(SNAPSHOT_VERSION >> 16), static_cast<uint8_t>(SNAPSHOT_VERSION >> 24)};
  w.write_raw(version);
  compact_write(w, snapshot);
  return std::move(w).take();
}

}  // namespace velmora::sim
