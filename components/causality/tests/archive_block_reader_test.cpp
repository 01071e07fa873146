#include "archive_block_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "archive.h"
#include "encoding/compact_codec.h"

namespace velmora::causality {
namespace {

using Bytes = std::vector<uint8_t>;

// One block of 4,096 records of about 2.5 KB, 10 MB in all, its seqs ascending with gaps: large
// enough for a reader keeping less than it to go back through its noted points.
struct LargeBlock {
  std::vector<ArchiveBlock> blocks;
  std::vector<Bytes> encodings;
  std::vector<uint64_t> seqs;

  LargeBlock() {
    sim::CompactWriter w;
    std::vector<uint32_t> ends;
    for (uint64_t k = 0; k < 4096; ++k) {
      CausalRecord r;
      r.seq = 3 * k + 5;
      r.tick = k;
      r.subject = {SubjectKind::Ant, k % 13};
      r.event_name = std::string(2000 + k % 1000, static_cast<char>('a' + k % 26));
      const size_t begin = w.bytes().size();
      sim::compact_write(w, r);
      encodings.emplace_back(w.bytes().begin() + static_cast<std::ptrdiff_t>(begin),
                             w.bytes().end());
      ends.push_back(static_cast<uint32_t>(w.bytes().size()));
      seqs.push_back(r.seq);
    }
    uint64_t archived = 0;
    compress_archive_block(blocks, archived, std::move(w).take(), std::move(ends));
  }
};

const LargeBlock& large_block() {
  static const LargeBlock block;
  return block;
}

// Whatever it keeps, a reader gives each record's encoding and seq in any order: forwards,
// backwards, and jumping about. Keeping the whole block, or read forwards, it inflates the block
// once; keeping less, it goes back from the last point it noted before the record.
TEST(ArchiveBlockReader, ReadsRecordsInAnyOrderWhateverItKeeps) {
  const LargeBlock& b = large_block();
  const size_t count = b.encodings.size();
  std::vector<size_t> forwards, backwards, jumping;
  for (size_t k = 0; k < count; ++k) {
    forwards.push_back(k);
    backwards.push_back(count - 1 - k);
    jumping.push_back(k * 2741 % count);
  }
  const struct {
    const char* what;
    size_t kept_bytes;
  } keeps[] = {
      {"the whole block", size_t{64} << 20}, {"a megabyte", size_t{1} << 20}, {"nothing", 0}};
  const struct {
    const char* what;
    const std::vector<size_t>& order;
  } orders[] = {{"forwards", forwards}, {"backwards", backwards}, {"jumping", jumping}};
  for (const auto& keep : keeps) {
    for (const auto& order : orders) {
      SCOPED_TRACE(testing::Message() << keep.what << ", " << order.what);
      ArchiveBlockReader reader(b.blocks, 0, keep.kept_bytes);
      for (size_t k : order.order) {
        const std::span<const uint8_t> encoding = reader.encoding(k);
        ASSERT_EQ(Bytes(encoding.begin(), encoding.end()), b.encodings[k]) << "record " << k;
        ASSERT_EQ(reader.seq(k), b.seqs[k]);
      }
      // Only a record before the first noted point is inflated again from the front.
      if (keep.kept_bytes >= b.blocks[0].raw_len || order.order == forwards) {
        EXPECT_EQ(reader.inflations(), 1u);
      }
      EXPECT_LE(reader.held_bytes(), keep.kept_bytes + (size_t{1} << 20));
    }
  }
}

// The first record reaching a seq, found through the seqs known from the front and by reading on
// past them: seqs held, seqs in the gaps, and seqs before and past every record, in an order that
// goes back and forth.
TEST(ArchiveBlockReader, FindsTheFirstRecordReachingASeq) {
  const LargeBlock& b = large_block();
  const uint64_t last = b.seqs.back();
  const struct {
    uint64_t seq;
    size_t record;
  } cases[] = {{5, 0},      {last, 4095}, {0, 0},           {6, 1}, {8, 1},
               {3000, 999}, {2999, 998},  {last + 1, 4096}, {7, 1}, {12000, 3999}};
  for (const size_t kept : {size_t{64} << 20, size_t{0}}) {
    ArchiveBlockReader reader(b.blocks, 0, kept);
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "kept " << kept << ", seq " << c.seq);
      EXPECT_EQ(reader.first_reaching(c.seq), c.record);
    }
    EXPECT_EQ(reader.inflations(), 1u);
  }
}

}  // namespace
}  // namespace velmora::causality
