#include "save_envelope.h"

#include <gtest/gtest.h>

#include <vector>

#include "encoding/compact.h"
#include "envelope_fixtures.h"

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
  sim::CompactWriter w;
  write_charts(w, Charts{});
  EXPECT_EQ(w.bytes(), EMPTY_CHARTS);
}

TEST(SaveEnvelope, DefaultRunnerBytes) {
  ReplayLog log;
  log.seed = 7;
  EnvelopeSource source = test::default_runner_source(log);
  source.saved_at_ms = 5;
  const Bytes snapshot = {0xAA, 0xBB};
  source.world_snapshot = snapshot;
  EXPECT_EQ(test::envelope_bytes(source),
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

TEST(SaveEnvelope, MapsKeepTheLastOfARepeatedKeyInAnyOrder) {
  // Three entries: colony 4 -> 1, colony 2 -> 9, colony 4 -> 3.
  const auto read =
      decode_native_envelope(layout9_with_watermarks({0x03, 0x04, 0x01, 0x02, 0x09, 0x04, 0x03}));
  ASSERT_EQ(read.kind, LayoutRead::Kind::Decoded);
  EXPECT_EQ(read.envelope->dormant_event_watermarks,
            (std::map<uint32_t, uint64_t>{{2, 9}, {4, 3}}));
  // A count the input cannot back is refused, not reserved for.
  const auto short_map = decode_native_envelope(layout9_with_watermarks({0xFF, 0xFF, 0x03}));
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
  EXPECT_EQ(eight.envelope->replay_log, state.replay_log);
  EXPECT_EQ(eight.envelope->scenario, state.scenario);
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
    read_replay_log(r, log);
    EXPECT_EQ(!r.failed(), c.ok);
    EXPECT_EQ(log.has_value(), c.ok);
  }
}

}  // namespace
}  // namespace velmora::app
