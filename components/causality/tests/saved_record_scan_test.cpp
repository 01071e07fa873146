#include "saved_record_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "encoding/compact_codec.h"
#include "mutation_rounds.h"

namespace velmora::causality {
namespace {

using Bytes = std::vector<uint8_t>;

// A record holding every kind of value a record can hold.
CausalRecord record_of_every_value() {
  CausalRecord r;
  r.seq = 300;
  r.tick = 1u << 30;
  r.subject = {SubjectKind::Ant, 7};
  r.outcome = CausalOutcome::Death;
  r.factors = {{"\u00e9nergie", 0.5f, std::nullopt, 1.0f}, {"age", -1.5f, 0.25f, 2.0f}};
  r.causes = {1, 200, 1u << 20};
  r.confidence = 0.75f;
  r.related = {{SubjectKind::Tile, 70'000}, {SubjectKind::Colony, 1}};
  r.origins = {CauseOrigin::command(9), CauseOrigin::ui_control("pause"),
               CauseOrigin::surface("map"), CauseOrigin::subsystem("simulation")};
  r.stage = AuditStage::Completed;
  r.severity = AuditSeverity::Warning;
  r.tier = RecordTier::Diagnostic;
  r.event_name = "simulation.ant.died";
  r.facts = {{"flag", FactValue{true}},
             {"signed", FactValue{int64_t{-5000}}},
             {"unsigned", FactValue{uint64_t{1} << 40}},
             {"float", FactValue{0.125}},
             {"text", FactValue{std::string("fourmi \u00e9")}}};
  r.wall_clock_ms = 1'700'000'000'000;
  return r;
}

// A record whose causes are a long run of varints of every length, from one byte to ten, which
// the scan on the bytes passes over eight bytes at a time where it can.
CausalRecord record_of_many_causes() {
  CausalRecord r;
  r.seq = 5;
  for (uint64_t i = 0; i < 48; ++i) {
    const unsigned bits = static_cast<unsigned>((i * 7) % 64);
    r.causes.push_back((uint64_t{1} << bits) + i % 3);
  }
  r.causes.push_back(~uint64_t{0});
  for (uint64_t i = 0; i < 24; ++i) r.causes.push_back(i);
  return r;
}

// One of the seeds' bytes, mutated after the first round; every fourth round also lengthens the
// varint at a random place, where one starts or not.
Bytes mutated_seed(const std::vector<Bytes>& seeds, test::MutationRng& rng, int round) {
  Bytes bytes = seeds[rng.below(seeds.size())];
  if (round > 0) test::mutate(bytes, rng);
  if (round % 4 == 1 && !bytes.empty()) {
    const size_t at = rng.below(bytes.size());
    if ((bytes[at] & 0x80) == 0) {
      bytes[at] |= 0x80;
      bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at) + 1, 0x00);
    }
  }
  return bytes;
}

// On any bytes a scan ends where reading the record ends, with the same error; on bytes that
// read, it gives the record's seq, tier and subjects, and calls the bytes canonical exactly when
// they are the record's own encoding. Mutations lengthen varints as well as break them.
TEST(SavedRecordScan, AgreesWithReadingOnMutatedRecords) {
  const std::vector<Bytes> seeds = {sim::to_compact_bytes(record_of_every_value()),
                                    sim::to_compact_bytes(record_of_many_causes()),
                                    sim::to_compact_bytes(CausalRecord{})};
  test::MutationRng rng(0x5CA77ED5ull);
  int refused = 0;
  int lengthened = 0;
  SavedRecordScan scan;
  for (int round = 0; round < test::MUTATION_ROUNDS; ++round) {
    Bytes bytes = mutated_seed(seeds, rng, round);
    sim::CompactReader read(bytes);
    CausalRecord record;
    sim::compact_read(read, record);
    sim::CompactReader scanned(bytes);
    scan_saved_record(scanned, scan);
    ASSERT_EQ(scanned.finish(), read.finish()) << "round " << round;
    if (read.failed()) {
      ++refused;
      continue;
    }
    ASSERT_EQ(scanned.position(), read.position()) << "round " << round;
    ASSERT_EQ(scan.seq, record.seq) << "round " << round;
    ASSERT_EQ(scan.tier, record.tier) << "round " << round;
    ASSERT_EQ(scan.subject, record.subject) << "round " << round;
    ASSERT_EQ(scan.related, record.related) << "round " << round;
    const Bytes encoding = sim::to_compact_bytes(record);
    const Bytes consumed(bytes.begin(),
                         bytes.begin() + static_cast<std::ptrdiff_t>(read.position()));
    ASSERT_EQ(scan.canonical, encoding == consumed) << "round " << round;
    if (!scan.canonical) ++lengthened;
  }
  EXPECT_GT(refused, 0);
  EXPECT_GT(lengthened, 0);
  EXPECT_LT(refused, test::MUTATION_ROUNDS);
}

// The scan made on the bytes directly takes exactly the records that read and are their own
// encodings, however they are broken or lengthened, and finds in them what reading finds; it
// starts where it is told, here behind a byte that belongs to no record.
TEST(SavedRecordScan, ScanOnTheBytesTakesExactlyTheRecordsThatAreTheirEncoding) {
  const std::vector<Bytes> seeds = {sim::to_compact_bytes(record_of_every_value()),
                                    sim::to_compact_bytes(record_of_many_causes()),
                                    sim::to_compact_bytes(CausalRecord{})};
  test::MutationRng rng(0xB17E5CA7ull);
  int taken = 0;
  int passed_over = 0;
  SavedRecordScan scan;
  for (int round = 0; round < test::MUTATION_ROUNDS; ++round) {
    Bytes bytes = mutated_seed(seeds, rng, round);
    bytes.insert(bytes.begin(), 0xFF);
    sim::CompactReader read(std::span<const uint8_t>(bytes).subspan(1));
    CausalRecord record;
    sim::compact_read(read, record);
    const bool is_encoding =
        !read.failed() &&
        sim::to_compact_bytes(record) ==
            Bytes(bytes.begin() + 1,
                  bytes.begin() + 1 + static_cast<std::ptrdiff_t>(read.position()));
    size_t end = 0;
    const bool took = scan_encoded_record(bytes, 1, scan, end);
    ASSERT_EQ(took, is_encoding) << "round " << round;
    // Passing texts over by their length takes those records too, ending where they end.
    size_t end_unchecked = 0;
    SavedRecordScan unchecked;
    const bool took_unchecked = scan_encoded_record(bytes, 1, unchecked, end_unchecked, false);
    if (took) {
      ASSERT_TRUE(took_unchecked) << "round " << round;
      ASSERT_EQ(end_unchecked, end) << "round " << round;
    }
    if (!took) {
      ++passed_over;
      continue;
    }
    ++taken;
    ASSERT_EQ(end, 1 + read.position()) << "round " << round;
    ASSERT_EQ(scan.seq, record.seq) << "round " << round;
    ASSERT_EQ(scan.tier, record.tier) << "round " << round;
    ASSERT_EQ(scan.subject, record.subject) << "round " << round;
    ASSERT_EQ(scan.related, record.related) << "round " << round;
    ASSERT_TRUE(scan.canonical);
  }
  EXPECT_GT(taken, 0);
  EXPECT_GT(passed_over, 0);
}

// Every walk of a saved record takes a list of MAX_RECORD_LIST elements and refuses one more on
// its count, as reading does: the read, the scan on a reader, the scan on the bytes and the skip.
TEST(SavedRecordScan, EveryWalkBoundsARecordsListsAsReadingDoes) {
  const auto with_list = [](bool related) {
    CausalRecord r;
    if (related) {
      r.related.assign(MAX_RECORD_LIST, SubjectRef{SubjectKind::Tile, 1});
    } else {
      r.causes.assign(MAX_RECORD_LIST, 0);
    }
    return r;
  };
  const struct {
    const char* what;
    bool related;
    Bytes element;  // one more element of the list, in its encoding
  } cases[] = {{"causes", false, {0x00}}, {"related", true, {0x00, 0x01}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes at_bound = sim::to_compact_bytes(with_list(c.related));
    // The list's count, 65,536, is the three bytes 80 80 04; 65,537 is 81 80 04, as long.
    const Bytes count = {0x80, 0x80, 0x04};
    const auto found = std::search(at_bound.begin(), at_bound.end(), count.begin(), count.end());
    ASSERT_NE(found, at_bound.end());
    Bytes past = at_bound;
    const auto at = static_cast<std::ptrdiff_t>(found - at_bound.begin());
    past[static_cast<size_t>(at)] = 0x81;
    past.insert(past.begin() + at + 3, c.element.begin(), c.element.end());

    for (const bool over : {false, true}) {
      SCOPED_TRACE(over ? "one past the bound" : "at the bound");
      const Bytes& bytes = over ? past : at_bound;
      const std::optional<sim::EncodingError> want =
          over ? std::optional(sim::EncodingError::DecodeRejected) : std::nullopt;
      sim::CompactReader read(bytes);
      CausalRecord record;
      sim::compact_read(read, record);
      EXPECT_EQ(read.finish(), want);
      sim::CompactReader scanned(bytes);
      SavedRecordScan scan;
      scan_saved_record(scanned, scan);
      EXPECT_EQ(scanned.finish(), want);
      size_t end = 0;
      EXPECT_EQ(scan_encoded_record(bytes, 0, scan, end), !over);
      sim::CompactReader skipped(bytes);
      sim::compact_skip<CausalRecord>(skipped);
      EXPECT_EQ(skipped.finish(), want);
      if (!over) {
        EXPECT_EQ(read.position(), bytes.size());
        EXPECT_EQ(end, bytes.size());
        EXPECT_EQ(skipped.position(), bytes.size());
      }
    }
  }
}

}  // namespace
}  // namespace velmora::causality
