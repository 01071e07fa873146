#pragma once
// The field lists of the world model's small value types, in the wire forms that the snapshot
// and the colony record give them: a tile as two 16-bit varints (x, y), a position as two
// floats (x, y), an ant handle as two 32-bit varints (row, id), a heading as its two bytes. Where
// the world keeps a value's members in another order than the wire (placed upgrades, pending
// tile commands, the queen's laying state), the list gives the wire order.

#include "core/rng.h"
#include "core/tiles.h"
#include "encoding/compact_codec.h"
#include "ground/sand_collapse.h"
#include "stores/ant_store.h"
#include "world/colony_fields.h"
#include "world/pheromone_layer.h"

namespace velmora::sim {

template <>
struct CompactFields<TilePos> {
  template <class V>
  static void visit(V& v, TilePos& t) {
    v(t.x);
    v(t.y);
  }
};

template <>
struct CompactFields<Vec2f> {
  template <class V>
  static void visit(V& v, Vec2f& p) {
    v(p.x);
    v(p.y);
  }
};

template <>
struct CompactFields<AntHandle> {
  template <class V>
  static void visit(V& v, AntHandle& h) {
    v(h.row);
    v(h.id);
  }
};

// Each step as its two's-complement byte, read back by bit pattern.
template <>
struct CompactFields<Heading> {
  template <class V>
  static void visit(V& v, Heading& h) {
    v(h.dx);
    v(h.dy);
  }
};

// The kind as its byte; any byte reads back, as the ring only ever reports it.
template <>
struct CompactFields<RecentEvent> {
  template <class V>
  static void visit(V& v, RecentEvent& e) {
    v(e.kind, AsByte{});
    v(e.tick);
  }
};

template <>
struct CompactFields<SandCollapse> {
  template <class V>
  static void visit(V& v, SandCollapse& s) {
    v(s.x);
    v(s.y);
    v(s.deadline);
  }
};

// Kind first on the wire; a kind byte nothing knows is carried through.
template <>
struct CompactFields<PlacedUpgrade> {
  template <class V>
  static void visit(V& v, PlacedUpgrade& u) {
    v(u.kind, AsByte{});
    v(u.x);
    v(u.y);
  }
};

// Kind, x, y, value on the wire; the queue's drain ignores a kind it does not know.
template <>
struct CompactFields<PendingTileCommand> {
  template <class V>
  static void visit(V& v, PendingTileCommand& c) {
    v(c.kind, AsByte{});
    v(c.x);
    v(c.y);
    v(c.value);
  }
};

// The wire order puts the egg count last.
template <>
struct CompactFields<QueenLayingState> {
  template <class V>
  static void visit(V& v, QueenLayingState& q) {
    v(q.x);
    v(q.y);
    v(q.reserve);
    v(q.laying_drive);
    v(q.queen_boldness);
    v(q.blend_boldness);
    v(q.blended_eggs_left);
    v(q.lineage);
    v(q.alternate_caste, AsBool{});
    v(q.egg_counter);
  }
};

template <>
struct CompactFields<ColonyRng> {
  template <class V>
  static void visit(V& v, ColonyRng& g) {
    v(g.state);
    v(g.increment);
  }
};

// A pheromone grid as a plain float sequence; reading it learns the grid's runs and bound anew.
template <>
struct CompactCodec<PheromoneCells> {
  static void write(CompactWriter& w, const PheromoneCells& cells) {
    compact_write(w, cells.vector());
  }
  static void read(CompactReader& r, PheromoneCells& cells) {
    std::vector<float> values;
    compact_read(r, values);
    cells.assign(std::move(values));
  }
};
template <>
struct CompactSkip<PheromoneCells> {
  static void skip(CompactReader& r, PheromoneCells&) {
    std::vector<float> unused;
    CompactSkip<std::vector<float>>::skip(r, unused);
  }
};

// The whole layer, its work buffer and rates included.
template <>
struct CompactFields<PheromoneLayer> {
  template <class V>
  static void visit(V& v, PheromoneLayer& p) {
    v(p.values);
    v(p.scratch);
    v(p.decay);
    v(p.diffusion_rate);
  }
};

}  // namespace velmora::sim
