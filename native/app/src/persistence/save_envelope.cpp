#include "save_envelope.h"

#include <utility>

#include "encoding/compact_codec.h"
#include "legacy_causal.h"
#include "scenario_context.h"

namespace velmora::app {

namespace {

using records::QueuedWorldCommand;
using records::WorldCommand;
using sim::CompactReader;
using sim::CompactWriter;

// ---- writing ----

// The envelope is encoded into a small buffer that is handed to the sink whenever it passes this
// size, so the whole envelope is never held at once.
constexpr size_t FLUSH_BYTES = 32 * 1024;

class EnvelopeStream {
 public:
  explicit EnvelopeStream(ByteSink& sink) : sink_(sink) {}

  CompactWriter& w() { return w_; }
  bool failed() const { return failed_; }

  // Passes the buffer on once it has grown past a chunk.
  void settle() {
    if (w_.bytes().size() >= FLUSH_BYTES) flush();
  }
  void flush() {
    std::vector<uint8_t> bytes = std::move(w_).take();
    w_ = CompactWriter();
    if (failed_ || bytes.empty()) return;
    if (!sink_.write(bytes)) failed_ = true;
  }
  // A byte string: its length through the buffer, its bytes straight to the sink, so a large
  // snapshot is never copied.
  void write_bytes(std::span<const uint8_t> bytes) {
    w_.write_length(bytes.size());
    flush();
    if (failed_ || bytes.empty()) return;
    if (!sink_.write(bytes)) failed_ = true;
  }

 private:
  ByteSink& sink_;
  CompactWriter w_;
  bool failed_ = false;
};

void write_subject(CompactWriter& w, const records::SubjectRef& s) {
  w.write_variant_index(static_cast<uint32_t>(s.kind));
  w.write_unsigned(s.id);
}

void write_position(CompactWriter& w, const records::TilePosition& p) {
  w.write_unsigned(p.x);
  w.write_unsigned(p.y);
}

void write_rect(CompactWriter& w, const records::TileRect& r) {
  w.write_unsigned(r.x0);
  w.write_unsigned(r.y0);
  w.write_unsigned(r.x1);
  w.write_unsigned(r.y1);
}

template <class E>
void write_index(CompactWriter& w, E e) {
  w.write_variant_index(static_cast<uint32_t>(e));
}

void write_command(CompactWriter& w, const QueuedWorldCommand& q) {
  w.write_unsigned(q.sequence);
  w.write_unsigned(q.issued_at_tick);
  w.write_variant_index(q.origin);
  const WorldCommand& c = q.command;
  w.write_variant_index(static_cast<uint32_t>(c.kind()));
  if (auto* p = c.get<WorldCommand::Inspect>()) write_subject(w, p->target);
  if (auto* p = c.get<WorldCommand::Follow>()) write_subject(w, p->target);
  if (auto* p = c.get<WorldCommand::RelocateAnt>()) {
    write_subject(w, p->target);
    write_position(w, p->position);
  }
  if (auto* p = c.get<WorldCommand::RelocateEntity>()) {
    write_subject(w, p->target);
    write_position(w, p->position);
  }
  if (auto* p = c.get<WorldCommand::SetTimeRate>()) w.write_byte(p->code);
  if (auto* p = c.get<WorldCommand::SetWeather>()) {
    w.write_presence(p->weather.has_value());
    if (p->weather) write_index(w, *p->weather);
  }
  if (auto* p = c.get<WorldCommand::SetOverlay>()) write_index(w, p->field);
  if (auto* p = c.get<WorldCommand::PlaceFood>()) {
    write_position(w, p->position);
    w.write_bool(p->insect);
  }
  if (auto* p = c.get<WorldCommand::MarkDig>()) write_rect(w, p->rect);
  if (auto* p = c.get<WorldCommand::ClearDig>()) write_rect(w, p->rect);
  if (auto* p = c.get<WorldCommand::SetTile>()) {
    write_position(w, p->position);
    write_index(w, p->material);
  }
  if (auto* p = c.get<WorldCommand::SetTileRect>()) {
    write_rect(w, p->rect);
    write_index(w, p->material);
  }
  if (auto* p = c.get<WorldCommand::IntroducePredator>()) {
    write_position(w, p->position);
    write_index(w, p->kind);
  }
  if (auto* p = c.get<WorldCommand::IntroduceDisease>()) write_subject(w, p->target);
  if (auto* p = c.get<WorldCommand::IntroduceHazard>()) {
    write_position(w, p->position);
    w.write_byte(p->intensity);
  }
  if (auto* p = c.get<WorldCommand::BuyUpgrade>()) w.write_byte(p->upgrade);
  if (auto* p = c.get<WorldCommand::PlaceUpgrade>()) {
    w.write_byte(p->upgrade);
    write_position(w, p->position);
  }
  if (auto* p = c.get<WorldCommand::ReplayScenario>()) w.write_byte_string(p->payload);
  if (auto* p = c.get<WorldCommand::ObserveWeather>()) {
    write_index(w, p->weather);
    w.write_signed(p->air_temp_tenths_c);
  }
}

void write_sample(CompactWriter& w, const ChartSample& s) {
  w.write_unsigned(s.tick);
  for (uint32_t v : {s.population, s.granary, s.eggs, s.larvae, s.pupae, s.infected, s.predators,
                     s.energy, s.health, s.hydration, s.nest_moisture, s.distance}) {
    w.write_unsigned(v);
  }
}

void write_ring(CompactWriter& w, const ChartRing& ring) {
  w.write_length(ring.size());
  for (size_t i = 0; i < ring.size(); ++i) write_sample(w, ring[i]);
}

void write_samples(CompactWriter& w, const std::vector<ChartSample>& list) {
  w.write_length(list.size());
  for (const ChartSample& s : list) write_sample(w, s);
}

// The saved form of a store, record by record from its iterator, archived ones included.
void write_store(EnvelopeStream& out, const causality::CausalStore& store) {
  CompactWriter& w = out.w();
  w.write_unsigned(store.diagnostic_capacity());
  w.write_unsigned(store.frame_capacity());
  w.write_unsigned(store.diagnostic_evicted());
  w.write_unsigned(store.frame_evicted());
  w.write_unsigned(store.next_seq());
  w.write_length(store.record_count());
  causality::CausalRecordIter it = store.iter();
  while (const causality::CausalRecord* r = it.next()) {
    sim::compact_write(out.w(), *r);
    out.settle();
    if (out.failed()) return;
  }
}

template <class V, class WriteValue>
void write_map(EnvelopeStream& out, const std::map<uint32_t, V>* map, WriteValue write_value) {
  if (!map) {
    out.w().write_length(0);
    return;
  }
  out.w().write_length(map->size());
  for (const auto& [key, value] : *map) {
    out.w().write_unsigned(key);
    write_value(value);
    out.settle();
    if (out.failed()) return;
  }
}

void write_colony_record(CompactWriter& w, const ColonyRecord& c) {
  w.write_unsigned(c.number);
  w.write_unsigned(c.value);
  w.write_text(c.text);
  w.write_presence(c.optional_number.has_value());
  if (c.optional_number) w.write_unsigned(*c.optional_number);
  w.write_bool(c.flag);
  w.write_byte_string(c.bytes);
}

// ---- reading ----

void read_subject(CompactReader& r, records::SubjectRef& s) {
  s.kind = static_cast<records::SubjectKind>(
      r.read_variant_index(sim::enum_count<records::SubjectKind>));
  s.id = r.read_unsigned<uint64_t>();
}

void read_position(CompactReader& r, records::TilePosition& p) {
  p.x = r.read_unsigned<uint16_t>();
  p.y = r.read_unsigned<uint16_t>();
}

void read_rect(CompactReader& r, records::TileRect& t) {
  t.x0 = r.read_unsigned<uint16_t>();
  t.y0 = r.read_unsigned<uint16_t>();
  t.x1 = r.read_unsigned<uint16_t>();
  t.y1 = r.read_unsigned<uint16_t>();
}

template <class E>
E read_index(CompactReader& r) {
  return static_cast<E>(r.read_variant_index(sim::enum_count<E>));
}

WorldCommand read_world_command(CompactReader& r) {
  WorldCommand c;
  using K = records::WorldCommandKind;
  switch (static_cast<K>(r.read_variant_index(records::WORLD_COMMAND_KINDS))) {
    case K::Inspect: {
      WorldCommand::Inspect p;
      read_subject(r, p.target);
      c.form = p;
      break;
    }
    case K::Follow: {
      WorldCommand::Follow p;
      read_subject(r, p.target);
      c.form = p;
      break;
    }
    case K::RelocateAnt: {
      WorldCommand::RelocateAnt p;
      read_subject(r, p.target);
      read_position(r, p.position);
      c.form = p;
      break;
    }
    case K::RelocateEntity: {
      WorldCommand::RelocateEntity p;
      read_subject(r, p.target);
      read_position(r, p.position);
      c.form = p;
      break;
    }
    case K::SetTimeRate:
      c.form = WorldCommand::SetTimeRate{r.read_byte()};
      break;
    case K::SetWeather: {
      WorldCommand::SetWeather p;
      if (r.read_presence()) p.weather = read_index<sim::Weather>(r);
      c.form = p;
      break;
    }
    case K::SetOverlay:
      c.form = WorldCommand::SetOverlay{read_index<records::OverlayField>(r)};
      break;
    case K::PlaceFood: {
      WorldCommand::PlaceFood p;
      read_position(r, p.position);
      p.insect = r.read_bool();
      c.form = p;
      break;
    }
    case K::MarkDig: {
      WorldCommand::MarkDig p;
      read_rect(r, p.rect);
      c.form = p;
      break;
    }
    case K::ClearDig: {
      WorldCommand::ClearDig p;
      read_rect(r, p.rect);
      c.form = p;
      break;
    }
    case K::SetTile: {
      WorldCommand::SetTile p;
      read_position(r, p.position);
      p.material = read_index<sim::TileMaterial>(r);
      c.form = p;
      break;
    }
    case K::SetTileRect: {
      WorldCommand::SetTileRect p;
      read_rect(r, p.rect);
      p.material = read_index<sim::TileMaterial>(r);
      c.form = p;
      break;
    }
    case K::IntroducePredator: {
      WorldCommand::IntroducePredator p;
      read_position(r, p.position);
      p.kind = read_index<sim::PredatorKind>(r);
      c.form = p;
      break;
    }
    case K::IntroduceDisease: {
      WorldCommand::IntroduceDisease p;
      read_subject(r, p.target);
      c.form = p;
      break;
    }
    case K::IntroduceHazard: {
      WorldCommand::IntroduceHazard p;
      read_position(r, p.position);
      p.intensity = r.read_byte();
      c.form = p;
      break;
    }
    case K::BuyUpgrade:
      c.form = WorldCommand::BuyUpgrade{r.read_byte()};
      break;
    case K::PlaceUpgrade: {
      WorldCommand::PlaceUpgrade p;
      p.upgrade = r.read_byte();
      read_position(r, p.position);
      c.form = p;
      break;
    }
    case K::ReplayScenario:
      c.form = WorldCommand::ReplayScenario{r.read_byte_string()};
      break;
    case K::ObserveWeather: {
      WorldCommand::ObserveWeather p;
      p.weather = read_index<sim::Weather>(r);
      p.air_temp_tenths_c = r.read_signed<int16_t>();
      c.form = p;
      break;
    }
  }
  return c;
}

void read_sample(CompactReader& r, ChartSample& s) {
  s.tick = r.read_unsigned<uint64_t>();
  for (uint32_t* v :
       {&s.population, &s.granary, &s.eggs, &s.larvae, &s.pupae, &s.infected, &s.predators,
        &s.energy, &s.health, &s.hydration, &s.nest_moisture, &s.distance}) {
    *v = r.read_unsigned<uint32_t>();
  }
}

std::vector<ChartSample> read_samples(CompactReader& r) {
  std::vector<ChartSample> out;
  const uint64_t count = r.read_length();
  out.reserve(r.reserve_capacity(count, sizeof(ChartSample)));
  for (uint64_t i = 0; i < count && !r.failed(); ++i) {
    ChartSample s;
    read_sample(r, s);
    if (!r.failed()) out.push_back(s);
  }
  return out;
}

template <class V, class ReadValue>
void read_map(CompactReader& r, std::map<uint32_t, V>& out, ReadValue read_value) {
  out.clear();
  const uint64_t count = r.read_length();
  // Every entry takes at least two bytes, so a count the input cannot back runs out of input.
  for (uint64_t i = 0; i < count && !r.failed(); ++i) {
    const uint32_t key = r.read_unsigned<uint32_t>();
    V value{};
    read_value(r, value);
    if (r.failed()) return;
    out.insert_or_assign(key, std::move(value));
  }
}

void read_colony_record(CompactReader& r, ColonyRecord& c) {
  c.number = r.read_unsigned<uint32_t>();
  c.value = r.read_unsigned<uint64_t>();
  c.text = r.read_text();
  if (r.read_presence()) c.optional_number = r.read_unsigned<uint32_t>();
  c.flag = r.read_bool();
  c.bytes = r.read_byte_string();
}

// Where a saved causal store lies in the body. An attempt at a layout only checks that the store
// reads; the store is built (and its archive compressed) once the layout is accepted.
struct StoreSpan {
  size_t begin = 0;
  size_t end = 0;
};

void skim_store(CompactReader& r, StoreSpan& span) {
  span.begin = r.position();
  for (int i = 0; i < 5; ++i) r.read_unsigned<uint64_t>();
  const uint64_t count = r.read_length();
  for (uint64_t i = 0; i < count && !r.failed(); ++i) {
    causality::CausalRecord record;
    sim::compact_read(r, record);
  }
  span.end = r.position();
}

// The fields read by one attempt, before the stores are built.
struct Draft {
  NativeSaveEnvelope env;
  StoreSpan active_store;
  bool has_active_store = false;
  std::map<uint32_t, StoreSpan> dormant_stores;
  std::optional<LegacyCausalList> legacy_active;
  std::map<uint32_t, LegacyCausalList> legacy_dormant;
};

using FieldReader = void (*)(CompactReader&, Draft&);

// Present in layouts [since, until); layout 0 is the bare form.
struct EnvelopeField {
  const char* name;
  uint16_t since;
  uint16_t until;
  FieldReader read;
};
constexpr uint16_t OPEN = ENVELOPE_SCHEMA + 1;

// Every field of every layout once, in wire order. A shipped row is never edited.
constexpr EnvelopeField ENVELOPE_FIELDS[] = {
    {"schema", 1, OPEN,
     [](CompactReader& r, Draft& d) { d.env.schema = r.read_unsigned<uint16_t>(); }},
    {"saved_at_ms", 1, OPEN,
     [](CompactReader& r, Draft& d) { d.env.saved_at_ms = r.read_unsigned<uint64_t>(); }},
    {"world_snapshot", 0, OPEN,
     [](CompactReader& r, Draft& d) { d.env.world_snapshot = r.read_byte_view(); }},
    {"notebook", 0, OPEN, [](CompactReader& r, Draft& d) { d.env.notebook = r.read_byte_view(); }},
    {"replay_log", 8, OPEN,
     [](CompactReader& r, Draft& d) { read_replay_log(r, d.env.replay_log); }},
    {"causal_store", 7, OPEN,
     [](CompactReader& r, Draft& d) {
       skim_store(r, d.active_store);
       d.has_active_store = true;
     }},
    {"legacy_causal_list", 2, 7,
     [](CompactReader& r, Draft& d) {
       LegacyCausalList list;
       decode_legacy_causal_list(r, list);
       d.legacy_active = std::move(list);
     }},
    {"causal_store_intact", 8, OPEN,
     [](CompactReader& r, Draft& d) { d.env.causal_store_intact = r.read_bool(); }},
    {"dormant_causal_stores", 7, OPEN,
     [](CompactReader& r, Draft& d) { read_map(r, d.dormant_stores, skim_store); }},
    {"legacy_dormant_causal_lists", 6, 7,
     [](CompactReader& r, Draft& d) { read_map(r, d.legacy_dormant, decode_legacy_causal_list); }},
    {"dormant_causal_flags", 8, OPEN,
     [](CompactReader& r, Draft& d) {
       read_map(r, d.env.dormant_causal_flags,
                [](CompactReader& rr, bool& v) { v = rr.read_bool(); });
     }},
    {"dormant_event_watermarks", 6, OPEN,
     [](CompactReader& r, Draft& d) {
       read_map(r, d.env.dormant_event_watermarks,
                [](CompactReader& rr, uint64_t& v) { v = rr.read_unsigned<uint64_t>(); });
     }},
    {"active_colony_id", 3, OPEN,
     [](CompactReader& r, Draft& d) { d.env.active_colony_id = r.read_unsigned<uint32_t>(); }},
    {"active_lineage", 3, OPEN,
     [](CompactReader& r, Draft& d) {
       if (r.read_presence()) d.env.active_lineage = r.read_unsigned<uint32_t>();
     }},
    {"active_introduced", 3, OPEN,
     [](CompactReader& r, Draft& d) { d.env.active_introduced = r.read_bool(); }},
    {"next_colony_id", 3, OPEN,
     [](CompactReader& r, Draft& d) { d.env.next_colony_id = r.read_unsigned<uint32_t>(); }},
    {"colony_records", 3, OPEN,
     [](CompactReader& r, Draft& d) { read_map(r, d.env.colony_records, read_colony_record); }},
    {"ecosystem", 4, OPEN,
     [](CompactReader& r, Draft& d) {
       if (r.read_presence()) d.env.ecosystem = r.read_byte_view();
     }},
    {"scenario", 5, OPEN,
     [](CompactReader& r, Draft& d) {
       if (r.read_presence()) d.env.scenario = read_world_setup(r);
     }},
    {"chart_history", 9, OPEN,
     [](CompactReader& r, Draft& d) { read_charts(r, d.env.chart_history); }},
    {"dormant_chart_histories", 9, OPEN,
     [](CompactReader& r, Draft& d) { read_map(r, d.env.dormant_chart_histories, read_charts); }},
};

// The record a layout starts from: the values of the fields it does not carry.
Draft layout_defaults(uint16_t layout) {
  Draft d;
  d.env.schema = layout;
  // Layout 7 kept its stores whole but had no flag for them.
  d.env.causal_store_intact = layout == 7;
  return d;
}

Result<causality::CausalStore, sim::EncodingError> build_store(std::span<const uint8_t> body,
                                                               const StoreSpan& span) {
  return causality::decode_causal_store(body.subspan(span.begin, span.end - span.begin));
}

// Old-data repairs, once a layout is accepted: the stores are built and the legacy lists
// migrated.
Result<Unit, sim::EncodingError> after_load(std::span<const uint8_t> body, uint16_t layout,
                                            Draft& d) {
  if (d.has_active_store) {
    auto store = build_store(body, d.active_store);
    if (!store) return Fail{store.error()};
    d.env.causal_store = std::move(*store);
  }
  for (const auto& [id, span] : d.dormant_stores) {
    auto store = build_store(body, span);
    if (!store) return Fail{store.error()};
    d.env.dormant_causal_stores.insert_or_assign(id, std::move(*store));
  }
  if (layout == 7) {
    for (const auto& entry : d.env.dormant_causal_stores) {
      d.env.dormant_causal_flags[entry.first] = true;
    }
  }
  if (d.legacy_active)
    d.env.causal_store = migrate_legacy_causal_records(std::move(*d.legacy_active));
  for (auto& [id, list] : d.legacy_dormant) {
    d.env.dormant_causal_flags[id] = false;
    d.env.dormant_causal_stores.insert_or_assign(id,
                                                 migrate_legacy_causal_records(std::move(list)));
  }
  return Unit{};
}

LayoutRead no_match(sim::EncodingError e) {
  LayoutRead out;
  out.kind = LayoutRead::Kind::NoMatch;
  out.error = e;
  return out;
}

LayoutRead decode_layout(uint16_t layout, std::span<const uint8_t> body) {
  Draft d = layout_defaults(layout);
  CompactReader r(body);
  for (const EnvelopeField& f : ENVELOPE_FIELDS) {
    if (f.since <= layout && layout < f.until) f.read(r, d);
    if (r.failed()) break;
  }
  if (auto err = r.finish()) return no_match(*err);
  if (layout != 0 && d.env.schema != layout) {
    if (layout == ENVELOPE_SCHEMA && d.env.schema > ENVELOPE_SCHEMA) {
      LayoutRead out;
      out.kind = LayoutRead::Kind::Unsupported;
      out.schema = d.env.schema;
      return out;
    }
    return no_match(sim::EncodingError::DecodeRejected);
  }
  d.env.schema = layout;
  if (auto repaired = after_load(body, layout, d); !repaired) return no_match(repaired.error());
  LayoutRead out;
  out.kind = LayoutRead::Kind::Decoded;
  out.envelope = std::move(d.env);
  return out;
}

}  // namespace

void write_charts(CompactWriter& w, const Charts& charts) {
  write_ring(w, charts.hours);
  write_ring(w, charts.days);
  write_ring(w, charts.months);
  write_samples(w, charts.pending_days);
  write_samples(w, charts.pending_months);
}

void read_charts(CompactReader& r, Charts& charts) {
  charts.hours = ChartRing(CHART_HOURS_KEPT, read_samples(r));
  charts.days = ChartRing(CHART_DAYS_KEPT, read_samples(r));
  charts.months = ChartRing(CHART_MONTHS_KEPT, read_samples(r));
  charts.pending_days = read_samples(r);
  charts.pending_months = read_samples(r);
}

void write_replay_log(CompactWriter& w, const ReplayLog& log) {
  w.write_presence(true);
  w.write_unsigned(log.schema);
  w.write_unsigned(log.seed);
  w.write_length(log.commands.size());
  for (const QueuedWorldCommand& q : log.commands) write_command(w, q);
}

void read_replay_log(CompactReader& r, std::optional<ReplayLog>& log) {
  log.reset();
  if (!r.read_presence()) return;
  ReplayLog out;
  out.schema = r.read_unsigned<uint16_t>();
  out.seed = r.read_unsigned<uint64_t>();
  const uint64_t count = r.read_length();
  out.commands.reserve(r.reserve_capacity(count, sizeof(QueuedWorldCommand)));
  for (uint64_t i = 0; i < count && !r.failed(); ++i) {
    QueuedWorldCommand q;
    q.sequence = r.read_unsigned<uint64_t>();
    q.issued_at_tick = r.read_unsigned<uint64_t>();
    q.origin = static_cast<uint8_t>(r.read_variant_index(6));
    q.command = read_world_command(r);
    if (!r.failed()) out.commands.push_back(std::move(q));
  }
  if (!r.failed()) log = std::move(out);
}

Result<Unit, sim::EncodingError> encode_native_envelope(const EnvelopeSource& s, ByteSink& sink) {
  static const ReplayLog empty_log;
  static const causality::CausalStore empty_store;
  static const Charts empty_charts;
  EnvelopeStream out(sink);
  const auto settle = [&] {
    out.settle();
    return !out.failed();
  };
  CompactWriter& w0 = out.w();
  w0.write_unsigned(ENVELOPE_SCHEMA);
  w0.write_unsigned(s.saved_at_ms);
  out.write_bytes(s.world_snapshot);
  out.write_bytes(s.notebook);
  if (!settle()) return Fail{sim::EncodingError::BufferFull};

  const ReplayLog& log = s.replay_log ? *s.replay_log : empty_log;
  out.w().write_presence(true);
  out.w().write_unsigned(log.schema);
  out.w().write_unsigned(log.seed);
  out.w().write_length(log.commands.size());
  for (const QueuedWorldCommand& q : log.commands) {
    write_command(out.w(), q);
    if (!settle()) return Fail{sim::EncodingError::BufferFull};
  }

  write_store(out, s.causal_store ? *s.causal_store : empty_store);
  out.w().write_bool(s.causal_store_intact);
  write_map(out, s.dormant_causal_stores,
            [&](const causality::CausalStore& store) { write_store(out, store); });
  write_map(out, s.dormant_causal_flags, [&](bool v) { out.w().write_bool(v); });
  write_map(out, s.dormant_event_watermarks, [&](uint64_t v) { out.w().write_unsigned(v); });
  if (!settle()) return Fail{sim::EncodingError::BufferFull};

  out.w().write_unsigned(s.active_colony_id);
  out.w().write_presence(s.active_lineage.has_value());
  if (s.active_lineage) out.w().write_unsigned(*s.active_lineage);
  out.w().write_bool(s.active_introduced);
  out.w().write_unsigned(s.next_colony_id);
  write_map(out, s.colony_records, [&](const ColonyRecord& c) { write_colony_record(out.w(), c); });
  out.w().write_presence(s.ecosystem.has_value());
  if (s.ecosystem) out.write_bytes(*s.ecosystem);
  if (!settle()) return Fail{sim::EncodingError::BufferFull};
  out.w().write_presence(s.scenario != nullptr);
  if (s.scenario) write_world_setup(out.w(), *s.scenario);
  write_charts(out.w(), s.chart_history ? *s.chart_history : empty_charts);
  write_map(out, s.dormant_chart_histories, [&](const Charts& c) { write_charts(out.w(), c); });
  out.flush();
  if (out.failed()) return Fail{sim::EncodingError::BufferFull};
  return Unit{};
}

LayoutRead decode_native_envelope(std::span<const uint8_t> body) {
  return decode_layout(ENVELOPE_SCHEMA, body);
}

LayoutRead decode_older_layout(uint16_t layout, std::span<const uint8_t> body) {
  if (layout >= ENVELOPE_SCHEMA) return no_match(sim::EncodingError::DecodeRejected);
  return decode_layout(layout, body);
}

}  // namespace velmora::app
