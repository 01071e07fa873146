#include "record_codec.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "encoding/compact_codec.h"
#include "mutation_rounds.h"
#include "support/allocation_counter.h"

namespace velmora::causality {
namespace {

using Bytes = std::vector<uint8_t>;
using sim::EncodingError;

// Subject Colony 1, a backend operation with one Subsystem origin: the smallest record that the
// runner writes.
CausalRecord worked_record() {
  CausalRecord r;
  r.seq = 1;
  r.tick = 0;
  r.subject = {SubjectKind::Colony, 1};
  r.outcome = CausalOutcome::BackendOperation;
  r.confidence = 1.0f;
  r.origins = {CauseOrigin::subsystem("backend")};
  r.source = RecordSource::Backend;
  r.stage = AuditStage::Requested;
  r.severity = AuditSeverity::Information;
  r.tier = RecordTier::Durable;
  r.event_name = "x";
  return r;
}

const Bytes WORKED_BYTES = {0x01, 0x00, 0x04, 0x01, 0x02, 0x00, 0x00, 0x00, 0x00, 0x80,
                            0x3F, 0x00, 0x01, 0x03, 0x07, 0x62, 0x61, 0x63, 0x6B, 0x65,
                            0x6E, 0x64, 0x04, 0x00, 0x02, 0x00, 0x01, 0x78, 0x00, 0x00};
// Where single fields of WORKED_BYTES sit.
constexpr size_t AT_KIND = 2, AT_OUTCOME = 4, AT_FACTORS = 5, AT_CAUSES = 6, AT_ORIGIN_VARIANT = 13,
                 AT_SOURCE = 22, AT_STAGE = 23, AT_SEVERITY = 24, AT_TIER = 25, AT_NAME_BYTE = 27,
                 AT_FACTS = 28, AT_WALL_CLOCK = 29;

// WORKED_BYTES with the byte at `at` replaced by `run`.
Bytes splice(size_t at, const Bytes& run) {
  Bytes out(WORKED_BYTES.begin(), WORKED_BYTES.begin() + static_cast<ptrdiff_t>(at));
  out.insert(out.end(), run.begin(), run.end());
  out.insert(out.end(), WORKED_BYTES.begin() + static_cast<ptrdiff_t>(at) + 1, WORKED_BYTES.end());
  return out;
}

// A record with every list filled and every variant used, at the edges of their ranges.
CausalRecord full_record() {
  CausalRecord r;
  r.seq = std::numeric_limits<uint64_t>::max();
  r.tick = 1ull << 40;
  r.subject = {SubjectKind::Ant, 5 + (3ull << 32)};
  r.outcome = CausalOutcome::ItemClaimChanged;
  r.factors = {{"energy", 0.25f, 0.3f, 2.0f},
               {"activity Wander->Feed", -1.5f, std::nullopt, -0.0f}};
  r.causes = {1, 300, std::numeric_limits<uint64_t>::max()};
  r.confidence = 0.5f;
  r.related = {{SubjectKind::Tile, 3 + 65536ull * 7}, {SubjectKind::Predator, 9}};
  r.origins = {CauseOrigin::command(10), CauseOrigin::ui_control("ü \"q\""),
               CauseOrigin::surface(""), CauseOrigin::subsystem("simulation")};
  r.source = static_cast<RecordSource>(6);
  r.stage = AuditStage::Observed;
  r.severity = AuditSeverity::Critical;
  r.tier = RecordTier::Frame;
  r.event_name = "simulation.ant.activity_changed";
  r.facts = {{"flag", FactValue{true}},
             {"delta", FactValue{int64_t{-3}}},
             {"min", FactValue{std::numeric_limits<int64_t>::min()}},
             {"count", FactValue{uint64_t{128}}},
             {"ratio", FactValue{-0.125}},
             {"cause", FactValue{std::string("None")}}};
  r.wall_clock_ms = 1'700'000'000'000ull;
  return r;
}

TEST(CausalRecordCodec, WorkedRecordIsExactlyItsThirtyBytes) {
  EXPECT_EQ(encode_causal_record(worked_record()), WORKED_BYTES);
  auto decoded = decode_causal_record(WORKED_BYTES);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, worked_record());
}

// The least a record's saved form takes, which a restore estimates a ring's room by.
TEST(CausalRecordCodec, RecordOfNoValuesTakesTheLeastBytes) {
  EXPECT_EQ(encode_causal_record(CausalRecord{}).size(), LEAST_RECORD_BYTES);
}

TEST(CausalRecordCodec, FullRecordRoundTrips) {
  const CausalRecord original = full_record();
  const Bytes bytes = encode_causal_record(original);
  auto decoded = decode_causal_record(bytes);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, original);
  // -0.0 equals 0.0 as a float; the bytes tell them apart.
  EXPECT_EQ(encode_causal_record(*decoded), bytes);
}

TEST(CausalRecordCodec, IgnoresBytesAfterTheLastField) {
  Bytes bytes = WORKED_BYTES;
  bytes.push_back(0xFF);
  auto decoded = decode_causal_record(bytes);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, worked_record());
}

TEST(CausalRecordCodec, RefusesDamagedFields) {
  const Bytes overlong_seq = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
  // One factor with an empty label, value 0, then a presence tag of 2.
  const Bytes bad_threshold_tag = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02};
  // One fact "k" whose value is a Bool holding 2, and one whose variant index is 5.
  const Bytes bad_bool_fact = {0x01, 0x01, 'k', 0x00, 0x02};
  const Bytes bad_fact_variant = {0x01, 0x01, 'k', 0x05, 0x00};
  const struct {
    const char* what;
    Bytes bytes;
    EncodingError error;
  } cases[] = {
      {"subject kind 6", splice(AT_KIND, {0x06}), EncodingError::DecodeRejected},
      {"outcome 54", splice(AT_OUTCOME, {54}), EncodingError::DecodeRejected},
      {"origin variant 4", splice(AT_ORIGIN_VARIANT, {0x04}), EncodingError::DecodeRejected},
      {"source 7", splice(AT_SOURCE, {0x07}), EncodingError::DecodeRejected},
      {"stage 9", splice(AT_STAGE, {0x09}), EncodingError::DecodeRejected},
      {"severity 6", splice(AT_SEVERITY, {0x06}), EncodingError::DecodeRejected},
      {"tier 3", splice(AT_TIER, {0x03}), EncodingError::DecodeRejected},
      {"fact variant 5", splice(AT_FACTS, bad_fact_variant), EncodingError::DecodeRejected},
      {"overlong seq varint", splice(0, overlong_seq), EncodingError::BadVarint},
      {"fact bool 2", splice(AT_FACTS, bad_bool_fact), EncodingError::BadBool},
      {"threshold tag 2", splice(AT_FACTORS, bad_threshold_tag), EncodingError::BadPresenceTag},
      {"wall clock tag 2", splice(AT_WALL_CLOCK, {0x02}), EncodingError::BadPresenceTag},
      {"event name not UTF-8", splice(AT_NAME_BYTE, {0xFF}), EncodingError::BadUtf8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto decoded = decode_causal_record(c.bytes);
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error(), c.error);
  }
}

TEST(CausalRecordCodec, EveryEarlyEndIsUnexpectedEnd) {
  const Bytes full = encode_causal_record(full_record());
  for (size_t len = 0; len < full.size(); ++len) {
    SCOPED_TRACE(testing::Message() << "len=" << len);
    auto decoded = decode_causal_record(std::span<const uint8_t>(full).first(len));
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error(), EncodingError::UnexpectedEnd);
  }
}

// A declared count far beyond the input reserves nothing for it, whether the input is a few
// bytes or a couple of megabytes of plausible elements.
TEST(CausalRecordCodec, HugeCausesCountReservesNoMoreThanTheCap) {
  const Bytes billion = {0x80, 0x94, 0xEB, 0xDC, 0x03};  // 1,000,000,000
  Bytes long_input = splice(AT_CAUSES, billion);
  long_input.resize(long_input.size() + (2u << 20), 0x00);
  const struct {
    const char* what;
    Bytes bytes;
  } cases[] = {{"short input", splice(AT_CAUSES, billion)}, {"2 MiB of zeros", long_input}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    size_t allocated = 0;
    {
      velmora::test::AllocationCounter counter;
      auto decoded = decode_causal_record(c.bytes);
      allocated = counter.bytes();
      ASSERT_FALSE(decoded);
      // Past the bound of a record's lists: refused on the count, before any element.
      EXPECT_EQ(decoded.error(), EncodingError::DecodeRejected);
    }
    EXPECT_LE(allocated, sim::MAX_RESERVE_BYTES);
  }
}

// Seeded byte edits of valid encodings: each decodes to a record or fails with a code, and a
// record that decodes encodes to bytes that decode to the same bytes again.
TEST(CausalRecordCodec, MutatedEncodingsDecodeOrFail) {
  const std::vector<Bytes> seeds = {WORKED_BYTES, encode_causal_record(full_record())};
  test::MutationRng rng(0xC0FFEE1234567ull);
  int decoded_count = 0;
  for (int round = 0; round < test::MUTATION_ROUNDS; ++round) {
    Bytes bytes = seeds[rng.below(seeds.size())];
    test::mutate(bytes, rng);
    auto decoded = decode_causal_record(bytes);
    if (!decoded) continue;
    ++decoded_count;
    const Bytes again = encode_causal_record(*decoded);
    auto redecoded = decode_causal_record(again);
    ASSERT_TRUE(redecoded) << "round " << round;
    ASSERT_EQ(encode_causal_record(*redecoded), again) << "round " << round;
  }
  // Both outcomes occur, so the loop exercises the decoder past its first field.
  EXPECT_GT(decoded_count, 0);
  EXPECT_LT(decoded_count, test::MUTATION_ROUNDS);
}

}  // namespace
}  // namespace velmora::causality
