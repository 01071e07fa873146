#pragma once
// The field lists of a world command and the values it holds, as replay logs carry them. A
// command is its kind (the variant index) and then its fields in the order listed here; a queued
// command puts its sequence, its tick and its origin in front. Enumerations travel as their
// index and are refused at or above their count; the rate, hazard and upgrade bytes are carried
// as they are, for whoever applies the command to judge. A subject is its kind's index and its id,
// a tile x and y, a rectangle x0, y0, x1, y1, all as varints.

#include <cstdint>

#include "encoding/compact_codec.h"
#include "world_command.h"

namespace velmora::records {

// The origins a queued command may carry: 0 to 5.
inline constexpr uint8_t QUEUED_COMMAND_ORIGINS = 6;

}  // namespace velmora::records

namespace velmora::sim {

template <>
struct CompactFields<records::SubjectRef> {
  template <class V>
  static void visit(V& v, records::SubjectRef& s) {
    v(s.kind, IndexBelow{enum_count<records::SubjectKind>});
    v(s.id);
  }
};

template <>
struct CompactFields<records::TilePosition> {
  template <class V>
  static void visit(V& v, records::TilePosition& p) {
    v(p.x);
    v(p.y);
  }
};

template <>
struct CompactFields<records::TileRect> {
  template <class V>
  static void visit(V& v, records::TileRect& r) {
    v(r.x0);
    v(r.y0);
    v(r.x1);
    v(r.y1);
  }
};

template <>
struct CompactFields<records::WorldCommand::Inspect> {
  template <class V>
  static void visit(V& v, records::WorldCommand::Inspect& c) {
    v(c.target);
  }
};

template <>
struct CompactFields<records::WorldCommand::Follow> {
  template <class V>
  static void visit(V& v, records::WorldCommand::Follow& c) {
    v(c.target);
  }
};

template <>
struct CompactFields<records::WorldCommand::RelocateAnt> {
  template <class V>
  static void visit(V& v, records::WorldCommand::RelocateAnt& c) {
    v(c.target);
    v(c.position);
  }
};

template <>
struct CompactFields<records::WorldCommand::RelocateEntity> {
  template <class V>
  static void visit(V& v, records::WorldCommand::RelocateEntity& c) {
    v(c.target);
    v(c.position);
  }
};

template <>
struct CompactFields<records::WorldCommand::SetTimeRate> {
  template <class V>
  static void visit(V& v, records::WorldCommand::SetTimeRate& c) {
    v(c.code);
  }
};

// None (natural weather) is an absent value.
template <>
struct CompactFields<records::WorldCommand::SetWeather> {
  template <class V>
  static void visit(V& v, records::WorldCommand::SetWeather& c) {
    v(c.weather, IndexBelow{enum_count<Weather>});
  }
};

template <>
struct CompactFields<records::WorldCommand::SetOverlay> {
  template <class V>
  static void visit(V& v, records::WorldCommand::SetOverlay& c) {
    v(c.field, IndexBelow{enum_count<records::OverlayField>});
  }
};

template <>
struct CompactFields<records::WorldCommand::PlaceFood> {
  template <class V>
  static void visit(V& v, records::WorldCommand::PlaceFood& c) {
    v(c.position);
    v(c.insect);
  }
};

template <>
struct CompactFields<records::WorldCommand::MarkDig> {
  template <class V>
  static void visit(V& v, records::WorldCommand::MarkDig& c) {
    v(c.rect);
  }
};

template <>
struct CompactFields<records::WorldCommand::ClearDig> {
  template <class V>
  static void visit(V& v, records::WorldCommand::ClearDig& c) {
    v(c.rect);
  }
};

template <>
struct CompactFields<records::WorldCommand::SetTile> {
  template <class V>
  static void visit(V& v, records::WorldCommand::SetTile& c) {
    v(c.position);
    v(c.material, IndexBelow{enum_count<TileMaterial>});
  }
};

template <>
struct CompactFields<records::WorldCommand::SetTileRect> {
  template <class V>
  static void visit(V& v, records::WorldCommand::SetTileRect& c) {
    v(c.rect);
    v(c.material, IndexBelow{enum_count<TileMaterial>});
  }
};

template <>
struct CompactFields<records::WorldCommand::IntroducePredator> {
  template <class V>
  static void visit(V& v, records::WorldCommand::IntroducePredator& c) {
    v(c.position);
    v(c.kind, IndexBelow{enum_count<PredatorKind>});
  }
};

template <>
struct CompactFields<records::WorldCommand::IntroduceDisease> {
  template <class V>
  static void visit(V& v, records::WorldCommand::IntroduceDisease& c) {
    v(c.target);
  }
};

template <>
struct CompactFields<records::WorldCommand::IntroduceHazard> {
  template <class V>
  static void visit(V& v, records::WorldCommand::IntroduceHazard& c) {
    v(c.position);
    v(c.intensity);
  }
};

template <>
struct CompactFields<records::WorldCommand::BuyUpgrade> {
  template <class V>
  static void visit(V& v, records::WorldCommand::BuyUpgrade& c) {
    v(c.upgrade);
  }
};

template <>
struct CompactFields<records::WorldCommand::PlaceUpgrade> {
  template <class V>
  static void visit(V& v, records::WorldCommand::PlaceUpgrade& c) {
    v(c.upgrade);
    v(c.position);
  }
};

template <>
struct CompactFields<records::WorldCommand::ReplayScenario> {
  template <class V>
  static void visit(V& v, records::WorldCommand::ReplayScenario& c) {
    v(c.payload, CountAtMost{records::SCENARIO_PAYLOAD_MAX});
  }
};

template <>
struct CompactFields<records::WorldCommand::ObserveWeather> {
  template <class V>
  static void visit(V& v, records::WorldCommand::ObserveWeather& c) {
    v(c.weather, IndexBelow{enum_count<Weather>});
    v(c.air_temp_tenths_c);
  }
};

// The kind (the variant's index, WorldCommandKind) and then that alternative's fields.
template <>
struct CompactFields<records::WorldCommand> {
  template <class V>
  static void visit(V& v, records::WorldCommand& c) {
    v(c.form);
  }
};

template <>
struct CompactFields<records::QueuedWorldCommand> {
  template <class V>
  static void visit(V& v, records::QueuedWorldCommand& q) {
    v(q.sequence);
    v(q.issued_at_tick);
    v(q.origin, IndexBelow{records::QUEUED_COMMAND_ORIGINS});
    v(q.command);
  }
};

}  // namespace velmora::sim
