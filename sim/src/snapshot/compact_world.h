#pragma once
// Compact codecs for the world model's small value types, in the wire forms that the snapshot
// and the colony record give them: a tile as two 16-bit varints (x, y), a position as two
// floats (x, y), an ant handle as two 32-bit varints (row, id), a heading as its two bytes. Where
// the world keeps a value's members in another order than the wire (placed upgrades, pending
// tile commands, the queen's laying state), the codec writes the wire order.

#include "core/rng.h"
#include "core/tiles.h"
#include "encoding/compact_codec.h"
#include "ground/sand_collapse.h"
#include "stores/ant_store.h"
#include "world/colony_fields.h"
#include "world/pheromone_layer.h"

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

template <>
struct CompactCodec<AntHandle> {
  static void write(CompactWriter& w, const AntHandle& h) {
    w.write_unsigned(h.row);
    w.write_unsigned(h.id);
  }
  static void read(CompactReader& r, AntHandle& h) {
    h.row = r.read_unsigned<uint32_t>();
    h.id = r.read_unsigned<uint32_t>();
  }
};

// Each step as its two's-complement byte, read back by bit pattern.
template <>
struct CompactCodec<Heading> {
  static void write(CompactWriter& w, const Heading& h) {
    compact_write(w, h.dx);
    compact_write(w, h.dy);
  }
  static void read(CompactReader& r, Heading& h) {
    compact_read(r, h.dx);
    compact_read(r, h.dy);
  }
};

// The kind as its byte; any byte reads back, as the ring only ever reports it.
template <>
struct CompactCodec<RecentEvent> {
  static void write(CompactWriter& w, const RecentEvent& e) {
    w.write_byte(static_cast<uint8_t>(e.kind));
    w.write_unsigned(e.tick);
  }
  static void read(CompactReader& r, RecentEvent& e) {
    e.kind = static_cast<RecentEventKind>(r.read_byte());
    e.tick = r.read_unsigned<uint32_t>();
  }
};

template <>
struct CompactCodec<SandCollapse> {
  static void write(CompactWriter& w, const SandCollapse& s) {
    w.write_unsigned(s.x);
    w.write_unsigned(s.y);
    w.write_unsigned(s.deadline);
  }
  static void read(CompactReader& r, SandCollapse& s) {
    s.x = r.read_unsigned<uint16_t>();
    s.y = r.read_unsigned<uint16_t>();
    s.deadline = r.read_unsigned<uint64_t>();
  }
};

// Kind first on the wire; a kind byte nothing knows is carried through.
template <>
struct CompactCodec<PlacedUpgrade> {
  static void write(CompactWriter& w, const PlacedUpgrade& u) {
    w.write_byte(static_cast<uint8_t>(u.kind));
    w.write_unsigned(u.x);
    w.write_unsigned(u.y);
  }
  static void read(CompactReader& r, PlacedUpgrade& u) {
    u.kind = static_cast<PlacedUpgradeKind>(r.read_byte());
    u.x = r.read_unsigned<uint16_t>();
    u.y = r.read_unsigned<uint16_t>();
  }
};

// Kind, x, y, value on the wire; the queue's drain ignores a kind it does not know.
template <>
struct CompactCodec<PendingTileCommand> {
  static void write(CompactWriter& w, const PendingTileCommand& c) {
    w.write_byte(static_cast<uint8_t>(c.kind));
    w.write_unsigned(c.x);
    w.write_unsigned(c.y);
    w.write_unsigned(c.value);
  }
  static void read(CompactReader& r, PendingTileCommand& c) {
    c.kind = static_cast<TileCommandKind>(r.read_byte());
    c.x = r.read_unsigned<uint16_t>();
    c.y = r.read_unsigned<uint16_t>();
    c.value = r.read_unsigned<uint32_t>();
  }
};

// The wire order puts the egg count last.
template <>
struct CompactCodec<QueenLayingState> {
  static void write(CompactWriter& w, const QueenLayingState& q) {
    w.write_unsigned(q.x);
    w.write_unsigned(q.y);
    w.write_float32(q.reserve);
    w.write_float32(q.laying_drive);
    w.write_float32(q.queen_boldness);
    w.write_float32(q.blend_boldness);
    w.write_unsigned(q.blended_eggs_left);
    w.write_unsigned(q.lineage);
    compact_write(w, q.alternate_caste, AsBool{});
    w.write_unsigned(q.egg_counter);
  }
  static void read(CompactReader& r, QueenLayingState& q) {
    q.x = r.read_unsigned<uint16_t>();
    q.y = r.read_unsigned<uint16_t>();
    q.reserve = r.read_float32();
    q.laying_drive = r.read_float32();
    q.queen_boldness = r.read_float32();
    q.blend_boldness = r.read_float32();
    q.blended_eggs_left = r.read_unsigned<uint32_t>();
    q.lineage = r.read_unsigned<uint32_t>();
    compact_read(r, q.alternate_caste, AsBool{});
    q.egg_counter = r.read_unsigned<uint64_t>();
  }
};

template <>
struct CompactCodec<ColonyRng> {
  static void write(CompactWriter& w, const ColonyRng& g) {
    w.write_unsigned(g.state);
    w.write_unsigned(g.increment);
  }
  static void read(CompactReader& r, ColonyRng& g) {
    g.state = r.read_unsigned<u128>();
    g.increment = r.read_unsigned<u128>();
  }
};

// The whole layer, its work buffer and rates included.
template <>
struct CompactCodec<PheromoneLayer> {
  static void write(CompactWriter& w, const PheromoneLayer& p) {
    compact_write(w, p.values);
    compact_write(w, p.scratch);
    w.write_float32(p.decay);
    w.write_float32(p.diffusion_rate);
  }
  static void read(CompactReader& r, PheromoneLayer& p) {
    compact_read(r, p.values);
    compact_read(r, p.scratch);
    p.decay = r.read_float32();
    p.diffusion_rate = r.read_float32();
  }
};

}  // namespace velmora::sim
