#include "save_envelope.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "ecosystem/construction.h"
#include "encoding/compact.h"
#include "envelope_fixtures.h"
#include "fnv1a.h"
#include "save_records.h"
#include "scenario_context.h"
#include "session_save.h"
#include "support/compact_test_util.h"

namespace velmora::app {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

const Bytes EMPTY_STORE = {0x80, 0x10, 0xC0, 0xD1, 0x02, 0x00, 0x00, 0x01, 0x00};
const Bytes EMPTY_CHARTS = {0x00, 0x00, 0x00, 0x00, 0x00};

TEST(SaveEnvelope, EmptyChartsAreFiveZeroBytes) {
  EXPECT_EQ(sim::to_compact_bytes(Charts{}), EMPTY_CHARTS);
}

TEST(SaveEnvelope, DefaultRunnerBytes) {
  Runner runner;
  runner.replay_log.seed = 7;
  runner.clocks = test::clocks_at(5);
  const Bytes snapshot = {0xAA, 0xBB};
  EXPECT_EQ(test::envelope_bytes(SessionToSave{runner, snapshot, {}, std::nullopt}),
            concat({{0x09, 0x05},              // schema, saved_at_ms
                    {0x02, 0xAA, 0xBB},        // world snapshot
                    {0x00},                    // notebook
                    {0x01, 0x01, 0x07, 0x00},  // replay log: present, schema 1, seed 7, empty
                    EMPTY_STORE,
                    {0x01},              // causal_store_intact
                    {0x00, 0x00, 0x00},  // dormant stores, flags, watermarks
                    {0x01},              // active colony 1
                    {0x00},              // no lineage
                    {0x00},              // not introduced
                    {0x02},              // next colony id
                    {0x00},              // colony records
                    {0x00},              // no ecosystem
                    {0x00},              // no scenario
                    EMPTY_CHARTS,
                    {0x00}}));  // dormant chart histories
}

// Every field of layout 9 filled, every command kind in the log, with and without archived
// records: the bytes saves have always held. A change here changes what saves hold and needs a
// new layout, not a new digest.
TEST(SaveEnvelope, FullSessionBytesAreFixed) {
  const struct {
    size_t durable_records;
    uint64_t digest;
  } cases[] = {{3, 0xa7787c001bd271a6ull}, {8'300, 0x659158a92228fe09ull}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.durable_records << " durable records");
    Fnv1a h;
    h.bytes(test::envelope_bytes(test::SessionState::full(c.durable_records).source()));
    EXPECT_EQ(h.value(), c.digest);
  }
}

// A colony record's text and bytes pass the envelope's buffer by when they are long: the saved
// bytes are still the record's own, each side of the size at which a run is passed on whole, and
// read back as the record.
TEST(SaveEnvelope, LongColonyRecordsAreWrittenAsTheirOwnBytes) {
  const struct {
    size_t text;
    size_t bytes;
  } cases[] = {{0, 0}, {32'767, 1}, {32'768, 32'768}, {1, 32'769}, {200'000, 70'000}};
  Runner runner;
  runner.replay_log.seed = 7;
  runner.clocks = test::clocks_at(5);
  const Bytes snapshot = {0xAA, 0xBB};
  const Bytes without = test::envelope_bytes(SessionToSave{runner, snapshot, {}, std::nullopt});
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "text " << c.text << ", bytes " << c.bytes);
    std::string text(c.text, 'x');
    if (!text.empty()) text.front() = 'a';
    Bytes bytes(c.bytes, 0x5A);
    if (!bytes.empty()) bytes.back() = 0x01;
    runner.colony_records = {{2, ColonyRecord{7, 8, text, 1u, true, bytes}},
                             {5, ColonyRecord{1, 2, "short", std::nullopt, false, {3}}}};
    const Bytes with = test::envelope_bytes(SessionToSave{runner, snapshot, {}, std::nullopt});
    // The two envelopes differ only where the records are: an empty map there, one byte.
    size_t at = 0;
    while (at < without.size() && at < with.size() && without[at] == with[at]) ++at;
    ASSERT_LT(at, without.size());
    Bytes expected(without.begin(), without.begin() + static_cast<std::ptrdiff_t>(at));
    const Bytes records = sim::to_compact_bytes(runner.colony_records);
    expected.insert(expected.end(), records.begin(), records.end());
    expected.insert(expected.end(), without.begin() + static_cast<std::ptrdiff_t>(at) + 1,
                    without.end());
    EXPECT_EQ(with, expected);
    const auto read = decode_native_envelope(with);
    ASSERT_EQ(read.kind, LayoutRead::Kind::Decoded);
    EXPECT_EQ(read.envelope->colony_records, runner.colony_records);
  }
}

// Builds layout-9 bytes by hand around a replaceable map of watermarks.
Bytes layout9_with_watermarks(const Bytes& watermark_map, uint8_t schema = 9) {
  return concat({{schema, 0x00, 0x00, 0x00, 0x00},
                 EMPTY_STORE,
                 {0x01, 0x00, 0x00},
                 watermark_map,
                 {0x01, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00},
                 EMPTY_CHARTS,
                 {0x00}});
}

Bytes varint(uint64_t v) {
  sim::CompactWriter w;
  w.write_unsigned(v);
  return w.bytes();
}

// The limits a load knows before it builds anything are judged on the count: a count past one is
// refused as it is read (DecodeRejected), not once its elements have been walked to the input's
// end (UnexpectedEnd); under the load budget, so is a count whose room the budget cannot cover.
TEST(SaveEnvelope, CountsPastTheirLimitsAreRefusedAsTheyAreRead) {
  const Bytes head = {0x09, 0x00, 0x00, 0x00};
  const auto with_log = [&](uint64_t commands) {
    return concat({head, {0x01, 0x01, 0x00}, varint(commands)});
  };
  const auto with_charts = [&](Bytes charts) {
    Bytes body = layout9_with_watermarks({0x00});
    body.resize(body.size() - EMPTY_CHARTS.size() - 1);
    return concat({body, charts});
  };
  const struct {
    const char* what;
    Bytes body;
    bool budget;
    sim::EncodingError error;
  } cases[] = {
      {"a replay log at its limit", with_log(REPLAY_COMMANDS_MAX), false,
       sim::EncodingError::UnexpectedEnd},
      {"a replay log past its limit", with_log(REPLAY_COMMANDS_MAX + 1), false,
       sim::EncodingError::DecodeRejected},
      {"an hour ring past its capacity", with_charts(varint(CHART_HOURS_KEPT + 1)), false,
       sim::EncodingError::DecodeRejected},
      {"a day roll-up due", with_charts({0x00, 0x00, 0x00, 24}), false,
       sim::EncodingError::DecodeRejected},
      {"a month roll-up due", with_charts({0x00, 0x00, 0x00, 0x00, 30}), false,
       sim::EncodingError::DecodeRejected},
      {"a month roll-up short of due", with_charts({0x00, 0x00, 0x00, 0x00, 29}), false,
       sim::EncodingError::UnexpectedEnd},
      // Maps are keyed by colony id, so none holds more entries than a site holds colonies.
      {"a map at a site's colonies", layout9_with_watermarks(varint(sim::MAX_COLONIES)), false,
       sim::EncodingError::UnexpectedEnd},
      {"a map past them", layout9_with_watermarks(varint(sim::MAX_COLONIES + 1)), false,
       sim::EncodingError::DecodeRejected},
      {"a map of 2^26 entries", layout9_with_watermarks(varint(uint64_t{1} << 26)), false,
       sim::EncodingError::DecodeRejected},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sim::DecodeBudget budget(LOAD_BUDGET_BYTES);
    std::optional<sim::DecodeBudget::Scope> in_force;
    if (c.budget) in_force.emplace(budget);
    const auto read = decode_native_envelope(c.body);
    // A value refused whole is the layout's own refusal; a body that ends may be another's.
    EXPECT_EQ(read.kind, c.error == sim::EncodingError::DecodeRejected ? LayoutRead::Kind::Refused
                                                                       : LayoutRead::Kind::NoMatch);
    EXPECT_EQ(read.error, c.error);
    EXPECT_EQ(budget.exhausted(), c.budget);
  }
}

// A save whose decoding would take more than a load may is refused as unreadable, with the reason
// in its message, and the budget is a load's own: the next load starts with all of it. Here the
// world claims 2^26 placed upgrades, each weighed at what a load builds from it.
TEST(SaveEnvelope, ASaveBeyondTheLoadBudgetIsRefusedForItsSize) {
  constexpr size_t PLACED_UPGRADES = 122;
  std::vector<Bytes> fields =
      velmora::test::field_bytes(sim::SaveSnapshot::from_world(sim::default_world(3, 1)));
  fields[PLACED_UPGRADES - 1] = varint(uint64_t{1} << 26);
  Bytes snapshot(sim::SNAPSHOT_MAGIC.begin(), sim::SNAPSHOT_MAGIC.end());
  for (size_t i = 0; i < 4; ++i) {
    snapshot.push_back(static_cast<uint8_t>(sim::SNAPSHOT_VERSION >> (8 * i)));
  }
  snapshot = concat({snapshot, velmora::test::join(fields)});
  const Bytes notebook = terminal_ui::Notebook{}.encode();
  const Bytes rest = layout9_with_watermarks({0x00});
  const Bytes huge_world = concat({{0x09, 0x00},
                                   varint(snapshot.size()),
                                   snapshot,
                                   varint(notebook.size()),
                                   notebook,
                                   Bytes(rest.begin() + 4, rest.end())});
  for (int attempt = 0; attempt < 2; ++attempt) {
    const auto decoded = decode_save(huge_world);
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().kind, LoadFailureKind::Unreadable);
    EXPECT_EQ(decoded.error().message, "save needs more memory than a load may take (1536 MiB)");
  }
  EXPECT_EQ(sim::DecodeBudget::in_force(), nullptr);
}

TEST(SaveEnvelope, MapsKeepTheLastOfARepeatedKeyInAnyOrder) {
  // Three entries: colony 4 -> 1, colony 2 -> 9, colony 4 -> 3.
  const auto read =
      decode_native_envelope(layout9_with_watermarks({0x03, 0x04, 0x01, 0x02, 0x09, 0x04, 0x03}));
  ASSERT_EQ(read.kind, LayoutRead::Kind::Decoded);
  EXPECT_EQ(read.envelope->dormant_event_watermarks,
            (std::map<uint32_t, uint64_t>{{2, 9}, {4, 3}}));
  // A count the input cannot back is refused, not reserved for.
  const auto short_map = decode_native_envelope(layout9_with_watermarks({0x05, 0x04, 0x01}));
  EXPECT_EQ(short_map.kind, LayoutRead::Kind::NoMatch);
}

TEST(SaveEnvelope, SchemaIsJudgedAfterEveryField) {
  const struct {
    uint8_t schema;
    LayoutRead::Kind kind;
  } cases[] = {
      {9, LayoutRead::Kind::Decoded},
      {10, LayoutRead::Kind::Unsupported},
      {8, LayoutRead::Kind::NoMatch},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "schema " << int{c.schema});
    const auto read = decode_native_envelope(layout9_with_watermarks({0x00}, c.schema));
    EXPECT_EQ(read.kind, c.kind);
    if (c.kind == LayoutRead::Kind::Unsupported) {
      EXPECT_EQ(read.schema, 10);
    }
  }
  // Schema 10 in a body that does not read as layout 9 is no more than unreadable.
  Bytes cut = layout9_with_watermarks({0x00}, 10);
  cut.pop_back();
  EXPECT_EQ(decode_native_envelope(cut).kind, LayoutRead::Kind::NoMatch);
}

// A layout-9 body that says 8 is read as layout 8: its charts, which layout 8 lacks, are left out.
TEST(SaveEnvelope, SchemaEightFallsThroughToLayoutEight) {
  test::SessionState state = test::SessionState::full(3);
  Bytes body = test::envelope_bytes(state.source());
  body[0] = 0x08;
  EXPECT_EQ(decode_native_envelope(body).kind, LayoutRead::Kind::NoMatch);
  const auto eight = decode_older_layout(8, body);
  ASSERT_EQ(eight.kind, LayoutRead::Kind::Decoded);
  EXPECT_EQ(eight.envelope->schema, 8);
  EXPECT_EQ(eight.envelope->replay_log, state.runner.replay_log);
  EXPECT_EQ(eight.envelope->scenario, state.runner.scenario);
  EXPECT_EQ(eight.envelope->chart_history, Charts{});
  EXPECT_TRUE(eight.envelope->dormant_chart_histories.empty());
}

TEST(SaveEnvelope, ReplayLogReaderRefusesOutOfRangeIndexes) {
  const auto body_with = [](uint8_t origin, uint8_t kind, Bytes payload) {
    ReplayLog log;
    sim::CompactWriter w;
    w.write_presence(true);
    w.write_unsigned(uint16_t{1});
    w.write_unsigned(uint64_t{3});
    w.write_length(1);
    w.write_unsigned(uint64_t{1});
    w.write_unsigned(uint64_t{0});
    w.write_byte(origin);
    w.write_byte(kind);
    w.write_raw(payload);
    return std::move(w).take();
  };
  const struct {
    const char* name;
    Bytes bytes;
    bool ok;
  } cases[] = {
      {"origin 5", body_with(5, 4, {0x09}), true},
      {"origin 6", body_with(6, 4, {0x09}), false},
      {"kind 19", body_with(0, 19, {}), false},
      {"weather 6", body_with(0, 5, {0x01, 0x06}), false},
      {"no weather", body_with(0, 5, {0x00}), true},
      {"overlay 15", body_with(0, 6, {0x0F}), false},
      {"material 10", body_with(0, 10, {0x01, 0x01, 0x0A}), false},
      {"predator kind 3", body_with(0, 12, {0x01, 0x01, 0x03}), false},
      {"subject kind 6", body_with(0, 0, {0x06, 0x01}), false},
      {"insect flag 2", body_with(0, 7, {0x01, 0x01, 0x02}), false},
      // The rate, hazard and upgrade bytes are carried as they are.
      {"rate 200", body_with(0, 4, {200}), true},
      {"hazard 255", body_with(0, 14, {0x01, 0x01, 0xFF}), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim::CompactReader r(c.bytes);
    std::optional<ReplayLog> log;
    sim::compact_read(r, log);
    EXPECT_EQ(!r.failed(), c.ok);
    EXPECT_EQ(log.has_value(), c.ok);
  }
}

using velmora::test::hex;
using velmora::test::round_trip;
using velmora::test::RoundTrip;

// A store has no value comparison: its second write shows what the read kept.
RoundTrip store_round_trip(const causality::CausalStore& store) {
  RoundTrip out;
  out.written = causality::encode_causal_store(store);
  sim::CompactReader r(out.written);
  causality::CausalStore back;
  causality::read_causal_store(r, back);
  out.failed = r.failed();
  out.left = r.remaining();
  out.same_value = true;
  out.rewritten = causality::encode_causal_store(back);
  return out;
}

// The whole envelope, read as layout 9 and written again from what was read.
RoundTrip envelope_round_trip(const test::SessionState& state) {
  RoundTrip out;
  out.written = test::envelope_bytes(state.source());
  const LayoutRead read = decode_native_envelope(out.written);
  out.failed = read.kind != LayoutRead::Kind::Decoded;
  if (out.failed) return out;
  out.rewritten = test::envelope_bytes(*read.envelope);
  out.same_value = true;
  return out;
}

// Every record a save carries, with every field away from its default, so that a field left out
// of either direction shows as a changed value or a changed second write. Where the bytes are
// short they are given too.
TEST(SaveEnvelope, EveryRecordKeepsItsBytesThroughARoundTrip) {
  test::SessionState state = test::SessionState::full(8'300);
  state.runner.scenario->brood_pacing = sim::BroodPacing::Quickened;
  state.runner.scenario->map_size = sim::MapSize::Medium;
  state.runner.replay_log.schema = 2;
  ChartSample sample{5'000'000'000, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  Charts charts;
  // Past a month of hours, so every ring and both pending lists hold samples and the hour ring
  // has wrapped.
  for (uint32_t hour = 0; hour < 24 * 31 + 5; ++hour) {
    sample.tick = 600 * uint64_t{hour};
    sample.population = hour;
    charts.push(sample);
  }
  const struct {
    const char* name;
    RoundTrip trip;
    Bytes expected;  // empty: not spelled out
  } cases[] = {
      {"chart sample",
       round_trip(ChartSample{5'000'000'000, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}),
       hex("80 E4 97 D0 12 01 02 03 04 05 06 07 08 09 0A 0B 0C")},
      {"charts", round_trip(charts), {}},
      {"colony record",
       round_trip(ColonyRecord{7, 5'000'000'000, "Colony 2", 70'000u, true, {9, 8}}),
       hex("07 80 E4 97 D0 12 08 43 6F 6C 6F 6E 79 20 32 01 F0 A2 04 01 02 09 08")},
      {"replay log", round_trip(state.runner.replay_log), {}},
      {"world setup", round_trip(*state.runner.scenario), {}},
      {"causal store", store_round_trip(state.runner.causal.active_store), {}},
      {"envelope", envelope_round_trip(state), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.expected.empty()) {
      EXPECT_EQ(c.trip.written, c.expected);
    }
    EXPECT_FALSE(c.trip.failed);
    EXPECT_EQ(c.trip.left, 0u);
    EXPECT_TRUE(c.trip.same_value);
    EXPECT_EQ(c.trip.rewritten, c.trip.written);
  }
  EXPECT_FALSE(charts.pending_days.empty());
  EXPECT_FALSE(charts.pending_months.empty());
  EXPECT_EQ(charts.hours.size(), CHART_HOURS_KEPT);
}

}  // namespace
}  // namespace velmora::app
