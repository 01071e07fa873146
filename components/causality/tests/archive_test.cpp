#include "archive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "record_codec.h"
#include "zlib_stream.h"

namespace velmora::causality {
namespace {

using Bytes = std::vector<uint8_t>;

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
  auto inflated = inflate_bytes(a.blocks[1].compressed, a.blocks[1].raw_len);
  ASSERT_TRUE(inflated);
  EXPECT_EQ(*inflated, last);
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
