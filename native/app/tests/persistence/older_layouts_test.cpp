/*
 * Builds save bodies in the older layouts by hand and checks what the decoder makes of each,
 * filling the fields a layout lacks with defaults. Body appends fields to one writer, so the order
 * of the chained calls is the byte order the decoder must meet. Layout 1 has just the common
 * start, 2 adds a legacy list, 3 colony fields, 4 the ecosystem, 5 the scenario flag, 6 the
 * dormant lists and watermarks, and 7 holds causal stores in place of the legacy lists. Each table
 * case is decoded bare and again from a container, and both results must agree. The last two tests
 * cover the migration of legacy records and the refusal of a bad one.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "encoding/compact_codec.h"
#include "envelope_fixtures.h"
#include "legacy_causal.h"
#include "save_container.h"

namespace velmora::app {
namespace {

using Bytes = std::vector<uint8_t>;
using causality::CausalOutcome;
using sim::CompactWriter;

// The values derive from seq, so seq 7 gives tick 70 and cause 6. Pass 1 or more: seq 0 would wrap
// the cause to the largest 64-bit value.
LegacyCausalRecord legacy_record(uint64_t seq, CausalOutcome outcome = CausalOutcome::Action) {
  LegacyCausalRecord r;
  r.seq = seq;
  r.tick = seq * 10;
  r.subject = records::SubjectRef{records::SubjectKind::Brood, seq};
  r.outcome = outcome;
  // One factor has its third value and the other has none, so both forms of the optional go
  // through writing and migration.
  r.factors = {causality::CausalFactor{"care", 0.5f, std::nullopt, 2.0f},
               causality::CausalFactor{"age", 1.5f, 1.0f, 0.5f}};
  r.causes = {seq - 1};
  r.confidence = 1.5f;  // carried unclamped
  return r;
}

// next_seq is taken as given and not worked out from seqs, so a list can claim a next number below
// the records it holds.
LegacyCausalList legacy_list(uint64_t capacity, uint64_t next_seq, std::vector<uint64_t> seqs) {
  LegacyCausalList l{capacity, next_seq, {}};
  for (uint64_t s : seqs) l.records.push_back(legacy_record(s));
  return l;
}

// The fields of an older layout, written in its order by the helpers below.
struct Body {
  CompactWriter w;
  // Every layout starts with these four fields, so they are written once here and the chained
  // calls add the rest. The second byte string is left empty.
  explicit Body(uint16_t schema) {
    w.write_unsigned(schema);
    w.write_unsigned(uint64_t{5});  // saved_at_ms
    w.write_byte_string(Bytes{0xAA});
    w.write_byte_string(Bytes{});
  }
  Body& list(const LegacyCausalList& l) {
    sim::compact_write(w, l);
    return *this;
  }
  // Takes a vector of pairs and not a map, so the same id can be written twice.
  Body& legacy_map(const std::vector<std::pair<uint32_t, LegacyCausalList>>& entries) {
    w.write_length(entries.size());
    for (const auto& [id, l] : entries) {
      w.write_unsigned(id);
      sim::compact_write(w, l);
    }
    return *this;
  }
  Body& store(const causality::CausalStore& s) {
    causality::write_causal_store(w, s);
    return *this;
  }
  // Writes the ids and empty stores without any intact flags, which leaves the decoder to supply
  // them.
  Body& store_map(std::vector<uint32_t> ids) {
    w.write_length(ids.size());
    for (uint32_t id : ids) {
      w.write_unsigned(id);
      causality::write_causal_store(w, causality::CausalStore{});
    }
    return *this;
  }
  // One entry, 44 under id 3, which the layout 6 case expects back.
  Body& watermarks() {
    w.write_length(1);
    w.write_unsigned(uint32_t{3});
    w.write_unsigned(uint64_t{44});
    return *this;
  }
  Body& colony_fields() {
    w.write_unsigned(uint32_t{3});  // active colony
    w.write_presence(true);
    w.write_unsigned(uint32_t{8});  // lineage
    w.write_bool(true);
    w.write_unsigned(uint32_t{9});  // next colony id
    // A zero length ends the group with an empty collection, so no elements follow it.
    w.write_length(0);
    return *this;
  }
  Body& ecosystem() {
    w.write_presence(true);
    w.write_byte_string(Bytes{1, 2});
    return *this;
  }
  // An absent scenario still takes its presence flag. Layouts 5 to 7 need this call, while a
  // layout 4 body ends before it.
  Body& no_scenario() {
    w.write_presence(false);
    return *this;
  }
  // Returns a copy, so the bytes outlive the temporary Body that a chained expression builds.
  Bytes bytes() const { return w.bytes(); }
};

// One body with the schema it must decode as, 0 standing for the bare form, and checks on the
// fields peculiar to that case.
struct LayoutCase {
  const char* name;
  Bytes body;
  uint16_t schema;
  std::function<void(const NativeSaveEnvelope&)> check;
};

TEST(OlderLayouts, EachLayoutFillsWhatItLacks) {
  const LayoutCase cases[] = {
      {"layout 7 marks its dormant stores intact",
       Body(7)
           .store(causality::CausalStore{})
           .store_map({2, 3})
           .watermarks()
           .colony_fields()
           .ecosystem()
           .no_scenario()
           .bytes(),
       7,
       [](const NativeSaveEnvelope& e) {
         // The body has ids 2 and 3 but no flags; the decoder adds a true flag for each.
         EXPECT_EQ(e.dormant_causal_flags, (std::map<uint32_t, bool>{{2, true}, {3, true}}));
         EXPECT_TRUE(e.causal_store_intact);
         EXPECT_EQ(e.dormant_causal_stores.size(), 2u);
         EXPECT_EQ(e.replay_log, std::nullopt);
         EXPECT_EQ(e.active_colony_id, 3u);
       }},
      {"layout 6 migrates every list and the last of a repeated colony wins",
       Body(6)
           .list(legacy_list(100, 1, {1, 40}))
           .legacy_map({{4, legacy_list(5'000, 90, {7})}, {4, legacy_list(5'000, 90, {8, 9})}})
           .watermarks()
           .colony_fields()
           .ecosystem()
           .no_scenario()
           .bytes(),
       6,
       [](const NativeSaveEnvelope& e) {
         // Id 4 was written twice yet appears once, and its flag is false because its store came
         // from a legacy list.
         EXPECT_EQ(e.dormant_causal_flags, (std::map<uint32_t, bool>{{4, false}}));
         EXPECT_FALSE(e.causal_store_intact);
         ASSERT_EQ(e.dormant_causal_stores.size(), 1u);
         const causality::CausalStore& s = e.dormant_causal_stores.at(4);
         // The second entry for id 4 holds records 8 and 9, the first just record 7, so a count of
         // 2 shows the later one won.
         EXPECT_EQ(s.record_count(), 2u);
         EXPECT_EQ(s.diagnostic_capacity(), 5'000u);
         EXPECT_EQ(s.next_seq(), 90u);
         // The list said 100, which is raised to 2,048, while the 5,000 above is kept.
         EXPECT_EQ(e.causal_store.diagnostic_capacity(), 2'048u);
         // The list claimed 1 as its next number but holds record 40, so numbering resumes at 41.
         // The dormant list's 90 is already past its records and stays.
         EXPECT_EQ(e.causal_store.next_seq(), 41u);
         EXPECT_EQ(e.dormant_event_watermarks, (std::map<uint32_t, uint64_t>{{3, 44}}));
       }},
      {"layout 5",
       Body(5).list(legacy_list(0, 0, {})).colony_fields().ecosystem().no_scenario().bytes(), 5,
       [](const NativeSaveEnvelope& e) {
         EXPECT_EQ(test::bytes_of(e.ecosystem), (Bytes{1, 2}));
         EXPECT_EQ(e.active_lineage, 8u);
         EXPECT_TRUE(e.dormant_event_watermarks.empty());
       }},
      {"a layout-4 body is not taken for layout 5",
       Body(4).list(legacy_list(0, 0, {})).colony_fields().ecosystem().bytes(), 4,
       [](const NativeSaveEnvelope& e) {
         // This body has no scenario flag, so a reader expecting layout 5 would run out of data
         // here.
         EXPECT_EQ(e.scenario, std::nullopt);
         EXPECT_EQ(e.next_colony_id, 9u);
       }},
      {"a body that reads as layout 5 but says 4 is read as layout 4",
       Body(4).list(legacy_list(0, 0, {})).colony_fields().ecosystem().no_scenario().bytes(), 4,
       [](const NativeSaveEnvelope& e) {
         // Layout 4 ends with the ecosystem, so the extra flag byte after it is left unread and
         // the fields before it are unaffected.
         EXPECT_EQ(test::bytes_of(e.ecosystem), (Bytes{1, 2}));
       }},
      {"layout 3", Body(3).list(legacy_list(0, 0, {3})).colony_fields().bytes(), 3,
       [](const NativeSaveEnvelope& e) {
         EXPECT_EQ(e.ecosystem, std::nullopt);
         EXPECT_TRUE(e.active_introduced);
         EXPECT_EQ(e.causal_store.record_count(), 1u);
       }},
      {"layout 2", Body(2).list(legacy_list(0, 0, {1})).bytes(), 2,
       [](const NativeSaveEnvelope& e) {
         // Without colony fields the active colony defaults to 1 and the next id to 2.
         EXPECT_EQ(e.active_colony_id, 1u);
         EXPECT_EQ(e.next_colony_id, 2u);
         EXPECT_EQ(e.causal_store.record_count(), 1u);
       }},
      {"layout 1", Body(1).bytes(), 1,
       [](const NativeSaveEnvelope& e) {
         EXPECT_EQ(e.causal_store.record_count(), 0u);
         EXPECT_EQ(e.causal_store.next_seq(), 1u);
         EXPECT_EQ(e.causal_store.diagnostic_capacity(), 2'048u);
         EXPECT_EQ(e.causal_store.frame_capacity(), 43'200u);
         EXPECT_EQ(e.active_colony_id, 1u);
         EXPECT_EQ(e.next_colony_id, 2u);
         EXPECT_EQ(e.scenario, std::nullopt);
         EXPECT_EQ(e.ecosystem, std::nullopt);
         EXPECT_EQ(e.replay_log, std::nullopt);
         EXPECT_EQ(e.saved_at_ms, 5u);
         EXPECT_EQ(test::bytes_of(e.world_snapshot), Bytes{0xAA});
       }},
      {"bare form", Bytes{0x01, 0xAA, 0x00}, 0,
       [](const NativeSaveEnvelope& e) {
         // The leading 01 is the length of the first byte string, not a schema number, and no save
         // time is stored, so it reads as 0.
         EXPECT_EQ(e.saved_at_ms, 0u);
         EXPECT_EQ(test::bytes_of(e.world_snapshot), Bytes{0xAA});
         EXPECT_FALSE(e.causal_store_intact);
       }},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto decoded = decode_native_save(c.body);
    // A failed ASSERT leaves the whole test, because the lines below dereference the result; later
    // cases then do not run.
    ASSERT_TRUE(decoded) << decoded.error().message;
    EXPECT_EQ(decoded->schema, c.schema);
    EXPECT_EQ(decoded->chart_history, Charts{});
    c.check(*decoded);
    // In a container, whose body is read as it is inflated, the same.
    auto contained = encode_native_save([&](ByteSink& sink) -> Result<Unit, sim::EncodingError> {
      if (!sink.write(c.body)) return Fail{sim::EncodingError::BufferFull};
      return Unit{};
    });
    ASSERT_TRUE(contained) << contained.error();
    auto from_container = decode_native_save(*contained);
    ASSERT_TRUE(from_container) << from_container.error().message;
    // The case's own checks ran on the bare result, so equality here carries them over to the
    // container.
    test::expect_same_envelope(*from_container, *decoded);
  }
}

TEST(OlderLayouts, MigrationNamesAndNumbersTheRecords) {
  // Claims 1 as its next number while holding record 40, so the migration must move it to 41.
  LegacyCausalList list = legacy_list(100, 1, {5, 40});
  list.records[0].outcome = CausalOutcome::BackendOperation;
  // Set by number; the migration must still find its name, checked below as
  // legacy.itemclaimchanged.
  list.records[1].outcome = static_cast<CausalOutcome>(53);
  // Copied before the migration, so the comparisons below do not depend on what happens to the
  // list.
  const LegacyCausalRecord kept = list.records[0];
  const causality::CausalStore store = migrate_legacy_causal_records(list);
  EXPECT_EQ(store.diagnostic_capacity(), 2'048u);
  EXPECT_EQ(store.next_seq(), 41u);
  ASSERT_EQ(store.durable().size(), 2u);
  const causality::CausalRecord& r = store.durable()[0];
  // The name is "legacy." followed by the outcome's name in lower case.
  EXPECT_EQ(r.event_name, "legacy.backendoperation");
  EXPECT_EQ(store.durable()[1].event_name, "legacy.itemclaimchanged");
  EXPECT_EQ(r.seq, 5u);
  EXPECT_EQ(r.subject, kept.subject);
  EXPECT_EQ(r.factors, kept.factors);
  EXPECT_EQ(r.causes, kept.causes);
  EXPECT_EQ(r.confidence, 1.5f);
  // From here on the values are fixed by the migration or left empty, as legacy_record sets none
  // of them.
  EXPECT_EQ(r.source, causality::RecordSource::LegacyImport);
  EXPECT_EQ(r.stage, causality::AuditStage::Observed);
  EXPECT_EQ(r.severity, causality::AuditSeverity::Information);
  EXPECT_EQ(r.tier, causality::RecordTier::Durable);
  EXPECT_TRUE(r.related.empty());
  EXPECT_EQ(r.wall_clock_ms, std::nullopt);
}

// A legacy record about a subject kind that does not exist makes every layout with a legacy
// list refuse the body.
TEST(OlderLayouts, UnknownSubjectKindIsRefused) {
  // Layouts 2 to 6 are the ones with a legacy list: layout 1 has none and layout 7 holds causal
  // stores.
  for (uint16_t layout = 2; layout <= 6; ++layout) {
    SCOPED_TRACE(testing::Message() << "layout " << layout);
    Body body(layout);
    // An empty list lends its two leading fields, so they are written with their real types before
    // the record is written by hand.
    LegacyCausalList list = legacy_list(0, 0, {});
    sim::compact_write(body.w, list.diagnostic_capacity);
    sim::compact_write(body.w, list.next_seq);
    body.w.write_length(1);
    body.w.write_unsigned(uint64_t{1});
    body.w.write_unsigned(uint64_t{1});
    body.w.write_byte(6);  // SubjectKind 6
    body.w.write_unsigned(uint64_t{1});
    // The same tail serves all five layouts, since the refusal comes at the list, before any of
    // these fields matter.
    body.legacy_map({}).watermarks().colony_fields().ecosystem().no_scenario();
    const LayoutRead read = decode_older_layout(layout, body.bytes());
    EXPECT_EQ(read.kind, LayoutRead::Kind::Refused);
    EXPECT_EQ(std::string(read.field), "legacy_causal_list");
  }
}

}  // namespace
}  // namespace velmora::app
