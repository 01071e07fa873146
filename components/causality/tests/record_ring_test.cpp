#include "record_ring.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace velmora::causality {
namespace {

// A record whose texts and lists all depend on its seq, so a slot that keeps any part of an
// earlier record shows.
CausalRecord record_numbered(uint64_t seq) {
  CausalRecord r;
  r.seq = seq;
  r.factors.assign(seq % 4, CausalFactor{std::string(seq % 23, 'f'), 1.0f, std::nullopt, 1.0f});
  r.causes.assign(seq % 3, seq);
  r.event_name = std::string(seq % 37, 'e');
  return r;
}

std::vector<uint64_t> seqs_of(const RecordRing& ring) {
  std::vector<uint64_t> seqs;
  for (const CausalRecord& r : ring) seqs.push_back(r.seq);
  return seqs;
}

// Pushes and pops in runs of different lengths, so the ring wraps, grows while wrapped and
// grows from its first slot, and checks it against a deque after every run.
TEST(RecordRing, KeepsArrivalOrderThroughWrapsAndGrowth) {
  const struct {
    int push;
    int pop;
  } runs[] = {{1, 1}, {5, 2},  {20, 19}, {3, 0},  {40, 10}, {7, 30},
              {0, 4}, {64, 1}, {1, 50},  {90, 0}, {2, 100}, {33, 3}};
  RecordRing ring;
  std::deque<CausalRecord> model;
  uint64_t next = 1;
  for (const auto& run : runs) {
    SCOPED_TRACE(testing::Message() << "push " << run.push << " pop " << run.pop);
    for (int i = 0; i < run.push; ++i, ++next) {
      ring.push_slot() = record_numbered(next);
      model.push_back(record_numbered(next));
    }
    for (int i = 0; i < run.pop && !model.empty(); ++i) {
      EXPECT_EQ(ring.pop_front(), model.front());
      model.pop_front();
    }
    ASSERT_EQ(ring.size(), model.size());
    for (size_t i = 0; i < model.size(); ++i) ASSERT_EQ(ring[i], model[i]) << "at " << i;
    if (!model.empty()) {
      EXPECT_EQ(ring.front(), model.front());
      EXPECT_EQ(ring.back(), model.back());
      EXPECT_EQ(ring.rbegin()->seq, model.back().seq);
    }
    EXPECT_EQ(std::distance(ring.rbegin(), ring.rend()), std::ssize(model));
  }
}

TEST(RecordRing, CopiesHoldTheLiveRecordsAndMovesLeaveNone) {
  RecordRing ring;
  for (uint64_t seq = 1; seq <= 20; ++seq) ring.push_back(record_numbered(seq));
  for (int i = 0; i < 15; ++i) ring.pop_front();
  for (uint64_t seq = 21; seq <= 30; ++seq) ring.push_back(record_numbered(seq));  // wraps
  const std::vector<uint64_t> live = seqs_of(ring);
  ASSERT_EQ(live.front(), 16u);
  ASSERT_EQ(live.size(), 15u);

  RecordRing copy = ring;
  EXPECT_EQ(seqs_of(copy), live);
  RecordRing assigned;
  assigned.push_back(record_numbered(99));
  assigned = ring;
  EXPECT_EQ(seqs_of(assigned), live);

  RecordRing moved = std::move(ring);
  EXPECT_EQ(seqs_of(moved), live);
  EXPECT_TRUE(ring.empty());  // NOLINT(bugprone-use-after-move): a moved-from ring is empty
  ring.push_back(record_numbered(31));
  EXPECT_EQ(seqs_of(ring), std::vector<uint64_t>{31});
}

TEST(RecordRing, TakeFrontMovesTheOldestOut) {
  RecordRing ring;
  for (uint64_t seq = 1; seq <= 3; ++seq) ring.push_back(record_numbered(seq));
  EXPECT_EQ(ring.take_front(), record_numbered(1));
  EXPECT_EQ(seqs_of(ring), (std::vector<uint64_t>{2, 3}));
}

}  // namespace
}  // namespace velmora::causality
