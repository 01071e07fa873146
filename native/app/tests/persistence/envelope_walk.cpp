/*
 * Finds the byte range of each envelope field by running a table of skip functions over one
 * reader. Each row moves the reader past its field, and the walk notes where it stood before and
 * after, so the ranges join end to end. The first refusal ends the walk. Compile-time checks hold
 * the table to the order of BodyField, which both the walk and the lookup by index depend on.
 */
#include "envelope_walk.h"

#include <iterator>
#include <optional>
#include <vector>

#include "causal_store.h"
#include "save_records.h"
#include "scenario_context.h"

namespace velmora::app::test {

namespace {

using sim::CompactReader;

// A map: its count, then each key (a colony id) and value.
template <class SkipValue>
void skip_map(CompactReader& r, SkipValue skip_value) {
  const uint64_t count = r.read_length();
  // The count is only what the bytes claim; without the failed() test a huge one would keep the
  // loop running long after the reader had refused.
  for (uint64_t i = 0; i < count && !r.failed(); ++i) {
    (void)r.read_unsigned<uint32_t>();
    skip_value(r);
  }
}

struct FieldRow {
  BodyField field;
  std::string_view name;
  void (*skip)(CompactReader&);
};

// Each skip must use up exactly its field's bytes: the next row starts where it stops, so one
// wrong type here shifts the ranges after it.
constexpr FieldRow FIELD_ROWS[] = {
    {BodyField::Schema, "schema", [](CompactReader& r) { sim::compact_skip<uint16_t>(r); }},
    {BodyField::SavedAtMs, "saved_at_ms", [](CompactReader& r) { sim::compact_skip<uint64_t>(r); }},
    {BodyField::WorldSnapshot, "world_snapshot", [](CompactReader& r) { r.skip_byte_string(); }},
    {BodyField::Notebook, "notebook", [](CompactReader& r) { r.skip_byte_string(); }},
    {BodyField::ReplayLog, "replay_log",
     [](CompactReader& r) { sim::compact_skip<std::optional<ReplayLog>>(r); }},
    {BodyField::CausalStore, "causal_store", causality::skip_causal_store},
    {BodyField::CausalStoreIntact, "causal_store_intact",
     [](CompactReader& r) { sim::compact_skip<bool>(r); }},
    {BodyField::DormantCausalStores, "dormant_causal_stores",
     [](CompactReader& r) { skip_map(r, causality::skip_causal_store); }},
    {BodyField::DormantCausalFlags, "dormant_causal_flags",
     [](CompactReader& r) { skip_map(r, [](CompactReader& e) { sim::compact_skip<bool>(e); }); }},
    {BodyField::DormantEventWatermarks, "dormant_event_watermarks",
     [](CompactReader& r) {
       skip_map(r, [](CompactReader& e) { sim::compact_skip<uint64_t>(e); });
     }},
    {BodyField::ActiveColonyId, "active_colony_id",
     [](CompactReader& r) { sim::compact_skip<uint32_t>(r); }},
    {BodyField::ActiveLineage, "active_lineage",
     [](CompactReader& r) { sim::compact_skip<std::optional<uint32_t>>(r); }},
    {BodyField::ActiveIntroduced, "active_introduced",
     [](CompactReader& r) { sim::compact_skip<bool>(r); }},
    {BodyField::NextColonyId, "next_colony_id",
     [](CompactReader& r) { sim::compact_skip<uint32_t>(r); }},
    {BodyField::ColonyRecords, "colony_records",
     [](CompactReader& r) {
       skip_map(r, [](CompactReader& e) { sim::compact_skip<ColonyRecord>(e); });
     }},
    {BodyField::Ecosystem, "ecosystem",
     [](CompactReader& r) { sim::compact_skip<std::optional<std::vector<uint8_t>>>(r); }},
    {BodyField::Scenario, "scenario",
     [](CompactReader& r) { sim::compact_skip<std::optional<sim::WorldSetup>>(r); }},
    {BodyField::ChartHistory, "chart_history",
     [](CompactReader& r) { sim::compact_skip<Charts>(r); }},
    {BodyField::DormantChartHistories, "dormant_chart_histories",
     [](CompactReader& r) { skip_map(r, [](CompactReader& e) { sim::compact_skip<Charts>(e); }); }},
};
static_assert(std::size(FIELD_ROWS) == BODY_FIELDS);

// Row i must hold field i, so swapping two rows fails the build. The size check above keeps the
// index within the table.
constexpr bool rows_in_field_order() {
  for (size_t i = 0; i < BODY_FIELDS; ++i) {
    if (index_of(FIELD_ROWS[i].field) != i) return false;
  }
  return true;
}
static_assert(rows_in_field_order());

}  // namespace

std::string_view field_name(BodyField f) { return FIELD_ROWS[index_of(f)].name; }

EnvelopeWalk walk_envelope(std::span<const uint8_t> body) {
  EnvelopeWalk walk;
  CompactReader r(body);
  for (const FieldRow& row : FIELD_ROWS) {
    const size_t begin = r.position();
    row.skip(r);
    // Asked while later fields are still unread, so it must report a refusal and not leftover
    // bytes. If the third field is refused, fields_read stays 2, end is where the second stops,
    // and the third range stays 0 to 0.
    if (auto error = r.finish()) {
      walk.error = error;
      break;
    }
    walk.fields[index_of(row.field)] = ByteRange{begin, r.position()};
    walk.end = r.position();
    ++walk.fields_read;
  }
  return walk;
}

}  // namespace velmora::app::test
