#include "archive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "record_codec.h"
#include "record_head.h"
#include "support/allocation_counter.h"
#include "zlib_stream.h"

namespace velmora::causality {
namespace {

using Bytes = std::vector<uint8_t>;

// What runs while an exception unwinds through a block in the making, or moves a block or its
// scratch, must not throw: a throw there ends the process.
static_assert(std::is_nothrow_destructible_v<ArchiveBlockBuilder>);
static_assert(noexcept(std::declval<BlockHeads&>().drop()));
static_assert(noexcept(std::declval<BlockSummaryBuilder&>().drop()));
static_assert(std::is_nothrow_move_constructible_v<ArchiveBlock> &&
              std::is_nothrow_move_assignable_v<ArchiveBlock>);
static_assert(std::is_nothrow_move_constructible_v<ArchiveScratch> &&
              std::is_nothrow_move_assignable_v<ArchiveScratch>);
static_assert(std::is_nothrow_move_constructible_v<ArchiveCache> &&
              std::is_nothrow_move_assignable_v<ArchiveCache>);
static_assert(std::is_nothrow_move_constructible_v<Deflater> &&
              std::is_nothrow_move_assignable_v<Deflater>);
static_assert(std::is_nothrow_move_constructible_v<Inflater> &&
              std::is_nothrow_move_assignable_v<Inflater>);

CausalRecord numbered_record(uint64_t seq) {
  CausalRecord r;
  r.seq = seq;
  r.tick = seq * 3;
  r.subject = {SubjectKind::Ant, seq % 17};
  r.outcome = CausalOutcome::TaskChanged;
  r.factors = {{"energy", 0.25f, std::nullopt, 1.0f}};
  r.confidence = 1.0f;
  r.origins = {CauseOrigin::subsystem("simulation")};
  r.source = RecordSource::Simulation;
  r.stage = AuditStage::Changed;
  // Names of varying length, so that records differ in size and offsets matter.
  r.event_name = "simulation.ant." + std::string(seq % 5, 'x');
  return r;
}

// Appends one block holding the records numbered first..first+count-1.
void add_block(std::vector<ArchiveBlock>& blocks, uint64_t& archived, uint64_t first,
               uint64_t count) {
  sim::CompactWriter w;
  std::vector<uint32_t> ends;
  for (uint64_t seq = first; seq < first + count; ++seq) {
    sim::compact_write(w, numbered_record(seq));
    ends.push_back(static_cast<uint32_t>(w.bytes().size()));
  }
  compress_archive_block(blocks, archived, std::move(w).take(), std::move(ends));
}

// Two blocks of 4,096 and 1 records: seqs 1..4096 and 4097.
struct TwoBlocks {
  std::vector<ArchiveBlock> blocks;
  uint64_t archived = 0;
  TwoBlocks() {
    add_block(blocks, archived, 1, 4096);
    add_block(blocks, archived, 4097, 1);
  }
};

TEST(ArchiveBlocks, CompressionRecordsCountsAndLengths) {
  const TwoBlocks a;
  ASSERT_EQ(a.blocks.size(), 2u);
  EXPECT_EQ(a.archived, 4097u);
  EXPECT_EQ(a.blocks[0].cumulative_count, 4096u);
  EXPECT_EQ(a.blocks[1].cumulative_count, 4097u);
  EXPECT_EQ(a.blocks[0].end_offsets.size(), 4096u);
  const Bytes last = encode_causal_record(numbered_record(4097));
  EXPECT_EQ(a.blocks[1].raw_len, last.size());
  EXPECT_EQ(a.blocks[1].end_offsets, std::vector<uint32_t>{static_cast<uint32_t>(last.size())});
  size_t produced = 0;
  auto inflated =
      inflate_kept(a.blocks[1].compressed, a.blocks[1].raw_len, a.blocks[1].raw_len, produced);
  ASSERT_TRUE(inflated);
  EXPECT_TRUE(std::equal(inflated->begin(), inflated->end(), last.begin(), last.end()));
}

// A compressor reset between blocks writes what a new one writes, block after block.
TEST(ArchiveBlocks, AReusedScratchCompressesAsANewCompressor) {
  const struct {
    uint64_t first;
    uint64_t count;
  } blocks_in_turn[] = {{1, 4096}, {4097, 1}, {4098, 300}, {4398, 4096}};
  std::vector<ArchiveBlock> reused_blocks;
  uint64_t reused_count = 0;
  ArchiveScratch scratch;
  std::vector<ArchiveBlock> fresh_blocks;
  uint64_t fresh_count = 0;
  for (const auto& b : blocks_in_turn) {
    SCOPED_TRACE(testing::Message() << "block from " << b.first);
    sim::CompactWriter w;
    std::vector<uint32_t> ends;
    for (uint64_t seq = b.first; seq < b.first + b.count; ++seq) {
      sim::compact_write(w, numbered_record(seq));
      ends.push_back(static_cast<uint32_t>(w.bytes().size()));
    }
    compress_archive_block(reused_blocks, reused_count, w.bytes(), ends, scratch);
    add_block(fresh_blocks, fresh_count, b.first, b.count);
    EXPECT_EQ(reused_blocks.back().compressed, fresh_blocks.back().compressed);
    EXPECT_EQ(reused_blocks.back().end_offsets, fresh_blocks.back().end_offsets);
    EXPECT_EQ(reused_count, fresh_count);
  }
}

// Memory running out at each request of archiving a block in turn, the summary's among them:
// the failure unwinds without asking for memory again, leaves the blocks and their count as they
// were, and the same scratch then makes the block a scratch that never failed makes.
TEST(ArchiveBlocks, MemoryRunningOutLeavesTheBlocksAndAScratchThatServes) {
  const auto raw_of = [](uint64_t first, uint64_t count, std::vector<uint32_t>& ends) {
    sim::CompactWriter w;
    for (uint64_t seq = first; seq < first + count; ++seq) {
      sim::compact_write(w, numbered_record(seq));
      ends.push_back(static_cast<uint32_t>(w.bytes().size()));
    }
    return std::move(w).take();
  };
  std::vector<uint32_t> first_ends;
  const Bytes first_raw = raw_of(1, 100, first_ends);
  std::vector<uint32_t> ends;
  const Bytes raw = raw_of(101, 300, ends);
  std::vector<ArchiveBlock> expected;
  uint64_t expected_count = 0;
  compress_archive_block(expected, expected_count, Bytes(first_raw), first_ends);
  compress_archive_block(expected, expected_count, Bytes(raw), ends);

  size_t failures = 0;
  for (size_t nth = 1;; ++nth) {
    SCOPED_TRACE(testing::Message() << "request " << nth);
    ArchiveScratch scratch;
    std::vector<ArchiveBlock> blocks;
    uint64_t count = 0;
    compress_archive_block(blocks, count, first_raw, first_ends, scratch);
    const auto [failed, requests] = velmora::test::run_with_fault(
        nth, [&] { compress_archive_block(blocks, count, raw, ends, scratch); });
    if (failed) {
      ++failures;
      EXPECT_EQ(requests, nth) << "asked for memory while unwinding";
      ASSERT_EQ(blocks.size(), 1u);
      EXPECT_EQ(count, 100u);
      compress_archive_block(blocks, count, raw, ends, scratch);
    }
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(count, expected_count);
    const ArchiveBlock& made = blocks.back();
    const ArchiveBlock& want = expected.back();
    EXPECT_EQ(made.compressed, want.compressed);
    EXPECT_EQ(made.end_offsets, want.end_offsets);
    EXPECT_EQ(std::tie(made.raw_len, made.cumulative_count, made.first_seq, made.last_seq,
                       made.seqs_ascend),
              std::tie(want.raw_len, want.cumulative_count, want.first_seq, want.last_seq,
                       want.seqs_ascend));
    EXPECT_TRUE(made.summary == want.summary);
    if (!failed) break;
  }
  // The block's copy, its summary's filter and its place in the list, at least.
  EXPECT_GE(failures, 3u);
}

// The compressor takes a block's bytes in the pieces its caller holds them in: whatever the cut,
// the block is the one its bytes written at once make.
TEST(ArchiveBlocks, ABlockIsTheSameHoweverItsBytesAreCut) {
  sim::CompactWriter w;
  std::vector<uint32_t> ends;
  for (uint64_t seq = 1; seq <= 4096; ++seq) {
    // Seqs falling now and then, so the block's bounds are not those of its ends.
    sim::compact_write(w, numbered_record(seq % 100 == 0 ? seq / 2 : seq));
    ends.push_back(static_cast<uint32_t>(w.bytes().size()));
  }
  const Bytes raw = std::move(w).take();
  std::vector<ArchiveBlock> whole;
  uint64_t whole_count = 0;
  ArchiveScratch whole_scratch;
  compress_archive_block(whole, whole_count, raw, ends, whole_scratch);

  const auto cuts_every = [&](size_t step) {
    std::vector<size_t> cuts;
    for (size_t at = step; at < raw.size(); at += step) cuts.push_back(at);
    return cuts;
  };
  std::vector<size_t> tiny_then_whole;
  for (size_t at = 1; at < 1000; ++at) tiny_then_whole.push_back(at);
  const struct {
    const char* what;
    std::vector<size_t> cuts;
  } cases[] = {
      {"one piece", {}},
      {"a piece per record", std::vector<size_t>(ends.begin(), ends.end() - 1)},
      {"single bytes, then the rest", tiny_then_whole},
      {"pieces of 7,919 bytes", cuts_every(7919)},
      {"pieces past the compressor's window", cuts_every(70'001)},
  };
  ArchiveScratch scratch;  // reused from case to case
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<ArchiveBlock> blocks;
    uint64_t count = 0;
    {
      ArchiveBlockBuilder builder(scratch);
      size_t from = 0;
      for (size_t cut : c.cuts) {
        builder.write(std::span(raw).subspan(from, cut - from));
        from = cut;
      }
      builder.write(std::span(raw).subspan(from));
      size_t begin = 0;
      for (uint32_t end : ends) {
        CausalRecord head;
        read_record_head(std::span(raw).subspan(begin, end - begin), head);
        builder.add_head(head);
        begin = end;
      }
      builder.finish(blocks, count, ends);
    }
    ASSERT_EQ(blocks.size(), 1u);
    const ArchiveBlock& x = blocks[0];
    const ArchiveBlock& y = whole[0];
    EXPECT_EQ(x.compressed, y.compressed);
    EXPECT_EQ(x.end_offsets, y.end_offsets);
    EXPECT_EQ(std::tie(x.raw_len, x.cumulative_count, x.first_seq, x.last_seq, x.seqs_ascend),
              std::tie(y.raw_len, y.cumulative_count, y.first_seq, y.last_seq, y.seqs_ascend));
    EXPECT_TRUE(x.summary == y.summary);
    EXPECT_EQ(count, whole_count);
  }
}

TEST(ArchiveBlocks, LoadsEachRecordFromItsBlock) {
  const TwoBlocks a;
  ArchiveCache cache;
  for (uint64_t index : {0ull, 1ull, 2ull, 4094ull, 4095ull, 4096ull}) {
    SCOPED_TRACE(testing::Message() << "index=" << index);
    EXPECT_EQ(load_archived_record(a.blocks, index, cache), numbered_record(index + 1));
  }
  EXPECT_EQ(cache.block, 1u);
}

TEST(ArchiveBlocks, CacheInflatesABlockOnlyWhenItChanges) {
  const TwoBlocks a;
  const struct {
    const char* what;
    std::vector<uint64_t> reads;
    uint64_t inflations;
  } cases[] = {
      {"same record twice", {0, 0}, 1},
      {"through the first block", {0, 1, 2, 4095}, 1},
      {"away and back", {0, 4096, 1}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ArchiveCache cache;
    for (uint64_t index : c.reads) {
      EXPECT_EQ(load_archived_record(a.blocks, index, cache).seq, index + 1);
    }
    EXPECT_EQ(cache.inflations, c.inflations);
  }
}

using ArchiveBlocksDeathTest = testing::Test;

// Blocks come only from the store's own encodings; each kind of damage is a broken invariant.
TEST(ArchiveBlocksDeathTest, BrokenBlocksStopTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const TwoBlocks good;

  const std::vector<ArchiveBlock> none;

  std::vector<ArchiveBlock> bad_stream = good.blocks;
  bad_stream[0].compressed[0] = 0x00;

  std::vector<ArchiveBlock> short_len = good.blocks;
  const uint64_t real_len = short_len[1].raw_len;
  short_len[1].raw_len = real_len - 1;
  short_len[1].end_offsets = {static_cast<uint32_t>(real_len - 1)};

  std::vector<ArchiveBlock> long_len = good.blocks;
  long_len[1].raw_len = real_len + 5;

  // Bytes that are no record past its leading fields, which a block's summary reads: an event
  // name that is not UTF-8.
  std::vector<ArchiveBlock> not_a_record;
  uint64_t count = 0;
  CausalRecord named = numbered_record(1);
  named.event_name = "~";
  Bytes broken = encode_causal_record(named);
  // The name's one byte, followed by an empty facts list and no wall clock.
  broken[broken.size() - 3] = 0xFF;
  const auto broken_len = static_cast<uint32_t>(broken.size());
  compress_archive_block(not_a_record, count, std::move(broken), {broken_len});

  const auto describe_len = [](uint64_t decoded, uint64_t recorded) {
    return "causal archive block must decode to its recorded length \\(decoded " +
           std::to_string(decoded) + ", recorded " + std::to_string(recorded) + "\\)";
  };
  const struct {
    const char* what;
    const std::vector<ArchiveBlock>* blocks;
    uint64_t index;
    std::string message;
  } cases[] = {
      {"index past the archive", &good.blocks, 4097, "causal archive index must be below"},
      {"no blocks at all", &none, 0, "causal archive index must be below"},
      {"damaged stream", &bad_stream, 0, "causal archive bytes were compressed in memory"},
      {"stream longer than recorded", &short_len, 4096, describe_len(real_len, real_len - 1)},
      {"stream shorter than recorded", &long_len, 4096, describe_len(real_len, real_len + 5)},
      {"bytes that are no record", &not_a_record, 0,
       "causal archive bytes were produced from a validated record"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ArchiveCache cache;
    EXPECT_DEATH(load_archived_record(*c.blocks, c.index, cache), c.message);
  }
}

}  // namespace
}  // namespace velmora::causality
