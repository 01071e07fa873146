#pragma once
// Compact codecs for the world model's small value types, in the wire forms that the snapshot
// and the colony record give them: a tile as two 16-bit varints (x, y), a position as two
// floats (x, y).

#include "core/tiles.h"
#include "encoding/compact_codec.h"

namespace velmora::sim {

template <>
struct CompactCodec<TilePos> {
  static void write(CompactWriter& w, const TilePos& t) {
    w.write_unsigned(t.x);
    w.write_unsigned(t.y);
  }
  static void read(CompactReader& r, TilePos& t) {
    t.x = r.read_unsigned<uint16_t>();
    t.y = r.read_unsigned<uint16_t>();
  }
};

template <>
struct CompactCodec<Vec2f> {
  static void write(CompactWriter& w, const Vec2f& p) {
    w.write_float32(p.x);
    w.write_float32(p.y);
  }
  static void read(CompactReader& r, Vec2f& p) {
    p.x = r.read_float32();
    p.y = r.read_float32();
  }
};

}  // namespace velmora::sim
