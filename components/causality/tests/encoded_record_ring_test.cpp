#include "encoded_record_ring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "encoding/compact_codec.h"
#include "support/allocation_counter.h"
#include "why_query.h"

namespace velmora::causality {
namespace {

using Bytes = std::vector<uint8_t>;

// A record whose every field depends on its seq, with lengths that vary enough for the ring to
// leave ends of its bytes unused when it wraps: NaN and -0.0 confidences, names past the small
// string buffer, and factors, causes, related subjects, origins, facts and wall clocks of every
// kind.
CausalRecord varied_record(uint64_t seq) {
  CausalRecord r;
  r.seq = seq;
  r.tick = seq * 1000;
  r.subject = {seq % 3 == 0 ? SubjectKind::Tile : SubjectKind::Ant, seq % 11};
  r.outcome = static_cast<CausalOutcome>(seq % sim::enum_count<CausalOutcome>);
  r.factors.assign(seq % 4, CausalFactor{std::string(seq % 23, 'f'), 1.5f,
                                         seq % 2 ? std::optional<float>(0.25f) : std::nullopt,
                                         seq % 5 == 0 ? NAN : 1.0f});
  r.causes.assign(seq % 3, seq / 2);
  r.confidence = seq % 7 == 0 ? NAN : seq % 7 == 1 ? -0.0f : 0.5f;
  for (uint64_t k = 0; k < seq % 4; ++k) r.related.push_back({SubjectKind::Tile, 100 + k});
  if (seq % 5 == 1) r.origins.push_back(CauseOrigin::command(seq));
  if (seq % 5 == 2) r.origins.push_back(CauseOrigin::subsystem(std::string(seq % 31, 'o')));
  if (seq % 5 == 3) r.origins.push_back(CauseOrigin::ui_control("button \"go\""));
  r.source = static_cast<RecordSource>(seq % RECORD_SOURCE_COUNT);
  r.stage = AuditStage::Observed;
  r.severity = AuditSeverity::Warning;
  r.tier = seq % 2 ? RecordTier::Frame : RecordTier::Diagnostic;
  r.event_name = std::string(seq % 7 == 4 ? 300 + seq % 50 : seq % 37, 'e');
  switch (seq % 6) {
    case 0:
      r.facts.push_back({"flag", true});
      break;
    case 1:
      r.facts.push_back({"signed", int64_t{-5} * static_cast<int64_t>(seq)});
      break;
    case 2:
      r.facts.push_back({"unsigned", seq});
      break;
    case 3:
      r.facts.push_back({"float", seq % 4 == 3 ? std::nan("") : 0.125});
      break;
    case 4:
      r.facts.push_back({"text", std::string(seq % 90, 't')});
      break;
    default:
      break;
  }
  if (seq % 2) r.wall_clock_ms = seq * 17;
  return r;
}

Bytes encoding_of(const CausalRecord& r) { return sim::to_compact_bytes(r); }

// The ring against a deque of the same records: every record reads back with the bytes it was
// pushed as (so a NaN keeps its bits), its seq and its subjects.
void expect_holds(const EncodedRecordRing& ring, const std::deque<CausalRecord>& model) {
  ASSERT_EQ(ring.size(), model.size());
  ASSERT_EQ(ring.empty(), model.empty());
  CausalRecord read;
  SubjectRef subject;
  std::vector<SubjectRef> related;
  for (size_t i = 0; i < model.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "at " << i << " seq " << model[i].seq);
    const Bytes expected = encoding_of(model[i]);
    ASSERT_EQ(Bytes(ring.encoded(i).begin(), ring.encoded(i).end()), expected);
    ring.read(i, read);
    EXPECT_EQ(encoding_of(read), expected);
    EXPECT_EQ(encoding_of(ring.record(i)), expected);
    EXPECT_EQ(ring.seq(i), model[i].seq);
    ring.read_subjects(i, subject, related);
    EXPECT_EQ(subject, model[i].subject);
    EXPECT_EQ(related, model[i].related);
    // The leading fields as they are, the lists before the tier other than related empty, and
    // the fields after it left as they were.
    CausalRecord head = varied_record(i + 1000);
    ring.read_head(i, head);
    CausalRecord expected_head = model[i];
    expected_head.factors.clear();
    expected_head.causes.clear();
    expected_head.origins.clear();
    const CausalRecord later = varied_record(i + 1000);
    expected_head.event_name = later.event_name;
    expected_head.facts = later.facts;
    expected_head.wall_clock_ms = later.wall_clock_ms;
    EXPECT_EQ(encoding_of(head), encoding_of(expected_head));
  }
}

// The ways a record goes into a ring: decoded, as its encoding, into room written afterwards
// (summarised at the ring's next change), or into room given with its leading fields.
enum class Push { Record, Encoded, Room, KeyedRoom };

void push_by(EncodedRecordRing& ring, const CausalRecord& r, Push how) {
  if (how == Push::Record) {
    ring.push(r);
  } else if (how == Push::Encoded) {
    ring.push_encoded(encoding_of(r));
  } else {
    const Bytes bytes = encoding_of(r);
    const std::span<uint8_t> room = how == Push::Room
                                        ? ring.push_room(bytes.size())
                                        : ring.push_room(bytes.size(), SummaryKeys::of(r));
    ASSERT_EQ(room.size(), bytes.size());
    std::copy(bytes.begin(), bytes.end(), room.begin());
  }
}

// Pushes and pops in runs of different lengths, so that the ring wraps, leaves the end of its
// bytes unused, grows while wrapped and grows from its first byte, and empties and starts again;
// each way of pushing a record must hold the same.
TEST(EncodedRecordRing, KeepsArrivalOrderThroughWrapsAndGrowth) {
  const struct {
    int push;
    int pop;
  } runs[] = {{1, 1},  {5, 2},  {20, 19}, {3, 0},  {40, 10}, {7, 30},  {0, 4},   {64, 1},
              {1, 50}, {90, 0}, {2, 100}, {33, 3}, {9, 9},   {80, 60}, {60, 80}, {200, 190}};
  const struct {
    const char* what;
    Push how;
  } ways[] = {{"record", Push::Record}, {"encoding", Push::Encoded}, {"room", Push::Room}};
  for (const auto& way : ways) {
    SCOPED_TRACE(way.what);
    EncodedRecordRing ring;
    std::deque<CausalRecord> model;
    uint64_t next = 1;
    for (const auto& run : runs) {
      SCOPED_TRACE(testing::Message() << "push " << run.push << " pop " << run.pop);
      for (int i = 0; i < run.push; ++i, ++next) {
        const CausalRecord r = varied_record(next);
        push_by(ring, r, way.how);
        model.push_back(r);
      }
      for (int i = 0; i < run.pop && !model.empty(); ++i) {
        ring.pop_front();
        model.pop_front();
      }
      expect_holds(ring, model);
    }
  }
}

// A record longer than all the room a wrapped ring has: the ring grows around it and keeps the
// order.
TEST(EncodedRecordRing, GrowsWhileWrappedForALongRecord) {
  EncodedRecordRing ring;
  std::deque<CausalRecord> model;
  const auto push = [&](CausalRecord r) {
    ring.push(r);
    model.push_back(std::move(r));
  };
  for (uint64_t seq = 1; seq <= 30; ++seq) push(varied_record(seq));
  for (int i = 0; i < 20; ++i) {
    ring.pop_front();
    model.pop_front();
  }
  for (uint64_t seq = 31; seq <= 45; ++seq) push(varied_record(seq));  // wraps
  CausalRecord long_one = varied_record(46);
  long_one.event_name.assign(100'000, 'n');
  push(long_one);
  push(varied_record(47));
  expect_holds(ring, model);
}

TEST(EncodedRecordRing, CopiesHoldTheLiveRecordsAndMovesLeaveNone) {
  EncodedRecordRing ring;
  std::deque<CausalRecord> live;
  for (uint64_t seq = 1; seq <= 20; ++seq) ring.push(varied_record(seq));
  for (int i = 0; i < 15; ++i) ring.pop_front();
  for (uint64_t seq = 16; seq <= 30; ++seq) {
    if (seq > 20) ring.push(varied_record(seq));  // wraps
    live.push_back(varied_record(seq));
  }
  expect_holds(ring, live);

  const EncodedRecordRing copy = ring;
  expect_holds(copy, live);
  EncodedRecordRing assigned;
  assigned.push(varied_record(99));
  assigned = ring;
  expect_holds(assigned, live);
  // A copy goes on as the source would.
  EncodedRecordRing grown = copy;
  grown.push(varied_record(31));
  grown.pop_front();
  std::deque<CausalRecord> moved_on = live;
  moved_on.push_back(varied_record(31));
  moved_on.pop_front();
  expect_holds(grown, moved_on);

  EncodedRecordRing moved = std::move(ring);
  expect_holds(moved, live);
  EXPECT_TRUE(ring.empty());  // NOLINT(bugprone-use-after-move): a moved-from ring is empty
  ring.push(varied_record(31));
  expect_holds(ring, {varied_record(31)});
  EncodedRecordRing move_assigned;
  move_assigned = std::move(moved);
  expect_holds(move_assigned, live);
  EXPECT_TRUE(moved.empty());  // NOLINT(bugprone-use-after-move)

  const EncodedRecordRing empty_copy = EncodedRecordRing();
  expect_holds(empty_copy, {});
}

// The runs a ring summarises tile its records from the newest back to the oldest, less a newest
// record pushed as room and not yet summarised, and a run's summary never rules out a record it
// covers: through pops within and across runs, each way of pushing, copies, and emptying.
TEST(EncodedRecordRing, SummarisesEveryRecordItHoldsInRuns) {
  const auto expect_runs = [](const EncodedRecordRing& ring, bool newest_pending) {
    size_t end = ring.size();
    if (newest_pending && end > 0) {
      EXPECT_FALSE(ring.run_ending_at(end));
      --end;
    }
    while (end > 0) {
      SCOPED_TRACE(testing::Message() << "run ending at " << end);
      const auto run = ring.run_ending_at(end);
      ASSERT_TRUE(run);
      ASSERT_LT(run->first, end);
      EXPECT_LE(end - run->first, RING_SUMMARY_RECORDS);
      for (size_t i = run->first; i < end; ++i) {
        const CausalRecord r = ring.record(i);
        EXPECT_LE(run->summary->min_seq(), r.seq);
        const WhyQuery asked_for_outcome{r.subject, r.tick, r.outcome};
        ASSERT_TRUE(run->summary->may_answer(asked_for_outcome)) << "seq " << r.seq;
        for (const SubjectRef& s : r.related) {
          ASSERT_TRUE(run->summary->may_answer({s, UINT64_MAX, r.outcome})) << "seq " << r.seq;
        }
      }
      end = run->first;
    }
  };
  const struct {
    size_t push;
    size_t pop;
  } steps[] = {{1, 0},     {4095, 0}, {1, 1},    {5000, 3000}, {4096, 4096},
               {10, 2000}, {0, 1},    {3000, 0}, {0, 6104},    {2, 0}};
  for (const Push how : {Push::Record, Push::Encoded, Push::Room}) {
    SCOPED_TRACE(testing::Message() << "way " << static_cast<int>(how));
    EncodedRecordRing ring;
    uint64_t next = 1;
    for (const auto& step : steps) {
      SCOPED_TRACE(testing::Message() << "push " << step.push << " pop " << step.pop);
      for (size_t i = 0; i < step.push; ++i, ++next) push_by(ring, varied_record(next), how);
      for (size_t i = 0; i < step.pop && !ring.empty(); ++i) ring.pop_front();
      const bool pending = how == Push::Room && step.pop == 0 && step.push > 0;
      expect_runs(ring, pending);
      expect_runs(EncodedRecordRing(ring), pending);
    }
  }
}

// Runs of one subject's records, a record after one alike taking only its seq and tick, are
// summarised as each record added alone would be: a change of subject, outcome, source or tick
// band, or related subjects, is keyed, whichever way the records are pushed.
TEST(EncodedRecordRing, SummarisesRunsOfOneSubjectAsEachRecordAlone) {
  std::vector<CausalRecord> records;
  for (uint64_t seq = 1; seq <= 2 * RING_SUMMARY_RECORDS + 100; ++seq) {
    CausalRecord r;
    r.seq = 5000 - seq % 97;  // some seqs lower than the one before
    r.tick = seq < 3000 ? 40 : 4000 + seq;
    r.subject = {SubjectKind::Ant, seq / 500};
    r.outcome = seq % 211 == 7 ? CausalOutcome::Death : CausalOutcome::TaskChanged;
    r.source = seq % 307 == 11 ? RecordSource::Backend : RecordSource::Simulation;
    if (seq % 401 == 13) r.related = {{SubjectKind::Tile, seq}};
    r.tier = RecordTier::Frame;
    records.push_back(r);
  }
  for (const Push how : {Push::Record, Push::Encoded, Push::KeyedRoom}) {
    SCOPED_TRACE(testing::Message() << "way " << static_cast<int>(how));
    EncodedRecordRing ring;
    for (const CausalRecord& r : records) push_by(ring, r, how);
    for (size_t first = 0; first < records.size(); first += RING_SUMMARY_RECORDS) {
      const size_t end = std::min(first + RING_SUMMARY_RECORDS, records.size());
      const auto run = ring.run_ending_at(end);
      ASSERT_TRUE(run);
      ASSERT_EQ(run->first, first);
      BlockSummary alone = BlockSummary::open(RING_SUMMARY_FILTER_BITS);
      for (size_t i = first; i < end; ++i) alone.add(records[i]);
      EXPECT_TRUE(*run->summary == alone) << "run from " << first;
    }
  }
}

// Once a ring has grown to what it holds at most, taking a record and dropping the oldest takes
// no memory, and neither does filling a ring given its room up front.
TEST(EncodedRecordRing, SteadyPushesTakeNoMemory) {
  std::vector<CausalRecord> shapes;
  for (uint64_t seq = 1; seq <= 40; ++seq) shapes.push_back(varied_record(seq));
  EncodedRecordRing steady;
  const auto push_and_drop = [&](uint64_t i) {
    steady.push(shapes[i % shapes.size()]);
    if (steady.size() > 100) steady.pop_front();
  };
  for (uint64_t i = 0; i < 2000; ++i) push_and_drop(i);
  const Bytes encoded = encoding_of(shapes[3]);
  EncodedRecordRing reserved;
  reserved.reserve(50, 50 * encoded.size());

  velmora::test::AllocationCounter allocated;
  for (uint64_t i = 2000; i < 3000; ++i) push_and_drop(i);
  for (int i = 0; i < 50; ++i) reserved.push_encoded(encoded);
  EXPECT_EQ(allocated.bytes(), 0u);
  EXPECT_EQ(reserved.size(), 50u);
}

}  // namespace
}  // namespace velmora::causality
