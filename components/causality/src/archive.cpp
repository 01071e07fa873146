/*
 * Packs encoded causal records into compressed blocks held in memory and reads single records back
 * out of them. On the way in, a builder deflates the bytes into a reusable scratch while the
 * record heads are gathered beside them, and finishing checks both against the end offsets before
 * a block is appended. On the way out, an archive index is mapped to a block by its cumulative
 * count, the block is inflated into a one-block cache, and the end offsets cut out the record. A
 * broken invariant ends in fatal, not in an error for the caller.
 */
#include "archive.h"

#include <algorithm>
#include <string>

#include "encoding/compact.h"
#include "fatal.h"
#include "record_codec.h"
#include "record_head.h"
#include "zlib_stream.h"

namespace velmora::causality {

namespace {

// Level 1: compaction follows an append, so speed matters more than size.
constexpr int ARCHIVE_LEVEL = 1;

}  // namespace

// Reads only the leading field, so the rest of the record is not decoded.
uint64_t encoded_record_seq(std::span<const uint8_t> encoding) {
  sim::CompactReader reader(encoding);
  const auto seq = reader.read_unsigned<uint64_t>();
  if (reader.failed()) fatal("causal archive bytes were produced from a validated record");
  return seq;
}

// The span points into the cache's buffer and can dangle once the cache loads another block. The
// cache knows a block by its position alone, so one cache must not serve two different block
// lists.
std::span<const uint8_t> load_archive_block(std::span<const ArchiveBlock> blocks, size_t position,
                                            ArchiveCache& cache) {
  if (position >= blocks.size()) fatal("causal archive index must be below the archived count");
  const ArchiveBlock& block = blocks[position];
  if (!cache.bytes || cache.block != position) {
    // Inflated straight into room left uninitialised: a block holds up to 4,096 records of any
    // length, and filling its room with zeros first cost as much as inflating it.
    size_t produced = 0;
    auto inflated = inflate_kept(block.compressed, block.raw_len, block.raw_len, produced);
    if (!inflated) {
      if (inflated.error() != ZlibError::TooLong) {
        fatal("causal archive bytes were compressed in memory");
      }
      // The inflater stops one byte past the recorded length.
      fatal("causal archive block must decode to its recorded length (decoded " +
            std::to_string(block.raw_len + 1) + ", recorded " + std::to_string(block.raw_len) +
            ")");
    }
    // TooLong covers only output past the recorded length; a block that inflates to fewer bytes is
    // caught here.
    if (inflated->size() != block.raw_len) {
      fatal("causal archive block must decode to its recorded length (decoded " +
            std::to_string(inflated->size()) + ", recorded " + std::to_string(block.raw_len) + ")");
    }
    cache.bytes = std::make_shared<const InflatedBytes>(std::move(*inflated));
    cache.block = position;
    ++cache.inflations;
  }
  return *cache.bytes;
}

// With cumulative counts 3 and 7, index 2 falls in block 0, index 3 in block 1, and index 7 is
// fatal.
size_t archive_block_holding(std::span<const ArchiveBlock> blocks, uint64_t index) {
  // Cumulative counts ascend strictly: the first block whose count passes the index holds it.
  const auto it = std::upper_bound(
      blocks.begin(), blocks.end(), index,
      [](uint64_t i, const ArchiveBlock& block) { return i < block.cumulative_count; });
  if (it == blocks.end()) fatal("causal archive index must be below the archived count");
  return static_cast<size_t>(it - blocks.begin());
}

std::span<const uint8_t> load_archived_encoding(std::span<const ArchiveBlock> blocks,
                                                uint64_t index, ArchiveCache& cache) {
  const auto first_of = [&](size_t position) {
    return position == 0 ? uint64_t{0} : blocks[position - 1].cumulative_count;
  };
  size_t position = 0;
  // The size check must come first, because the cached position is then used to index the list.
  if (cache.bytes && cache.block < blocks.size() && first_of(cache.block) <= index &&
      index < blocks[cache.block].cumulative_count) {
    // A walk through consecutive records stays in the block it has inflated.
    position = cache.block;
  } else {
    position = archive_block_holding(blocks, index);
  }
  const ArchiveBlock& block = blocks[position];
  const std::span<const uint8_t> bytes = load_archive_block(blocks, position, cache);

  // With cumulative counts 3 and 7, index 5 is record 2 of block 1, and its bytes run from
  // end_offsets[1] to end_offsets[2].
  const uint64_t k = index - first_of(position);
  if (k >= block.end_offsets.size())
    fatal("causal archive end offsets must lie within their block");
  const size_t begin = k == 0 ? 0 : block.end_offsets[k - 1];
  const size_t end = block.end_offsets[k];
  if (end < begin || end > bytes.size()) {
    fatal("causal archive end offsets must lie within their block");
  }
  return bytes.subspan(begin, end - begin);
}

// The deflater is opened once per scratch and reset for later blocks. Two builders must not share
// a scratch at the same time, since constructing one resets the stream and clears the output of
// the other.
ArchiveBlockBuilder::ArchiveBlockBuilder(ArchiveScratch& scratch) : scratch_(scratch) {
  if (scratch_.deflater) {
    if (!scratch_.deflater->reset()) fatal("in-memory causal archive compression must reset");
  } else {
    auto deflater = Deflater::open_kept(ARCHIVE_LEVEL);
    if (!deflater) fatal("in-memory causal archive compression must accept bytes");
    scratch_.deflater.emplace(std::move(*deflater));
  }
  scratch_.compressed.clear();
}

// A builder abandoned before finish drops its heads, so the next block built on this scratch does
// not count them.
ArchiveBlockBuilder::~ArchiveBlockBuilder() noexcept {
  if (!finished_) scratch_.heads.drop();
}

// Chunks may be split anywhere: record boundaries come only from the end offsets given to finish.
void ArchiveBlockBuilder::write(std::span<const uint8_t> bytes) {
  if (!scratch_.deflater->write(bytes, scratch_.compressed)) {
    fatal("in-memory causal archive compression must accept bytes");
  }
  written_ += bytes.size();
}

void ArchiveBlockBuilder::add_head(const CausalRecord& head) { scratch_.heads.add(head); }

void ArchiveBlockBuilder::finish(std::vector<ArchiveBlock>& blocks, uint64_t& archived_count,
                                 std::vector<uint32_t> end_offsets) {
  finish(blocks, archived_count, std::move(end_offsets), scratch_.heads);
}

void ArchiveBlockBuilder::finish(std::vector<ArchiveBlock>& blocks, uint64_t& archived_count,
                                 std::vector<uint32_t> end_offsets, BlockHeads& heads) {
  if (!scratch_.deflater->finish(scratch_.compressed)) {
    fatal("in-memory causal archive compression must finish");
  }
  // Records of 4, 3 and 5 bytes need offsets 4, 7 and 12, three heads and 12 bytes written.
  // Refusing an empty block keeps the cumulative counts strictly ascending, as the search by index
  // requires.
  if (end_offsets.empty() || end_offsets.size() != heads.count() ||
      end_offsets.back() != written_ || !std::is_sorted(end_offsets.begin(), end_offsets.end())) {
    fatal("causal archive end offsets must lie within their block");
  }
  // Everything that allocates comes first, so that memory running out leaves `blocks` and
  // `archived_count` as they were.
  // A copy of exactly the compressed length: the scratch keeps the room it grew to.
  block_.compressed.assign(scratch_.compressed.begin(), scratch_.compressed.end());
  heads.take_into(block_);
  // Doubling keeps appends cheap on average, and the push_back below then has its room already.
  if (blocks.size() == blocks.capacity()) blocks.reserve(std::max<size_t>(1, 2 * blocks.size()));
  block_.raw_len = written_;
  block_.cumulative_count = archived_count + end_offsets.size();
  block_.end_offsets = std::move(end_offsets);
  blocks.push_back(std::move(block_));
  archived_count = blocks.back().cumulative_count;
  finished_ = true;
}

// Sets the count back to zero, so finish has to compare it with the offsets before calling this.
void BlockHeads::take_into(ArchiveBlock& block) {
  block.first_seq = first_seq_;
  block.last_seq = last_seq_;
  block.seqs_ascend = ascend_;
  block.summary = summary_.take();
  count_ = 0;
}

void BlockHeads::drop() noexcept {
  summary_.drop();
  count_ = 0;
}

void compress_archive_block(std::vector<ArchiveBlock>& blocks, uint64_t& archived_count,
                            std::span<const uint8_t> raw, std::vector<uint32_t> end_offsets,
                            ArchiveScratch& scratch) {
  ArchiveBlockBuilder builder(scratch);
  builder.write(raw);
  size_t begin = 0;
  for (const uint32_t end : end_offsets) {
    // Checked before the slice is taken, since subspan does not check its bounds.
    if (end < begin || end > raw.size()) {
      fatal("causal archive end offsets must lie within their block");
    }
    read_record_head(raw.subspan(begin, end - begin), scratch.head);
    builder.add_head(scratch.head);
    begin = end;
  }
  builder.finish(blocks, archived_count, std::move(end_offsets));
}

void compress_archive_block(std::vector<ArchiveBlock>& blocks, uint64_t& archived_count,
                            std::vector<uint8_t>&& raw, std::vector<uint32_t> end_offsets) {
  ArchiveScratch scratch;
  compress_archive_block(blocks, archived_count, raw, std::move(end_offsets), scratch);
  // Swapping with an empty vector releases the caller's buffer, where clear would keep its
  // capacity.
  std::vector<uint8_t>().swap(raw);
}

CausalRecord load_archived_record(std::span<const ArchiveBlock> blocks, uint64_t index,
                                  ArchiveCache& cache) {
  auto record = decode_causal_record(load_archived_encoding(blocks, index, cache));
  if (!record) fatal("causal archive bytes were produced from a validated record");
  return std::move(*record);
}

// A block outside the cache is still inflated whole; only the decoding of the record is spared.
uint64_t load_archived_seq(std::span<const ArchiveBlock> blocks, uint64_t index,
                           ArchiveCache& cache) {
  return encoded_record_seq(load_archived_encoding(blocks, index, cache));
}

}  // namespace velmora::causality
