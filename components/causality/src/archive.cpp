#include "archive.h"

#include <algorithm>
#include <cassert>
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

uint64_t encoded_record_seq(std::span<const uint8_t> encoding) {
  sim::CompactReader reader(encoding);
  const auto seq = reader.read_unsigned<uint64_t>();
  if (reader.failed()) fatal("causal archive bytes were produced from a validated record");
  return seq;
}

std::span<const uint8_t> load_archive_block(std::span<const ArchiveBlock> blocks, size_t position,
                                            ArchiveCache& cache) {
  if (position >= blocks.size()) fatal("causal archive index must be below the archived count");
  const ArchiveBlock& block = blocks[position];
  if (!cache.bytes || cache.block != position) {
    // Inflated straight into room left uninitialised: a block holds up to 4,096 records of any
    // length, and filling its room with zeros first cost as much as inflating it. The block was
    // compressed here and never left memory, so its checksum is not worked out again.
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

std::span<const uint8_t> load_archived_encoding(std::span<const ArchiveBlock> blocks,
                                                uint64_t index, ArchiveCache& cache) {
  const auto first_of = [&](size_t position) {
    return position == 0 ? uint64_t{0} : blocks[position - 1].cumulative_count;
  };
  size_t position = 0;
  if (cache.bytes && cache.block < blocks.size() && first_of(cache.block) <= index &&
      index < blocks[cache.block].cumulative_count) {
    // A walk through consecutive records stays in the block it has inflated.
    position = cache.block;
  } else {
    // Cumulative counts ascend strictly: the first block whose count passes the index holds it.
    const auto it = std::upper_bound(
        blocks.begin(), blocks.end(), index,
        [](uint64_t i, const ArchiveBlock& block) { return i < block.cumulative_count; });
    if (it == blocks.end()) fatal("causal archive index must be below the archived count");
    position = static_cast<size_t>(it - blocks.begin());
  }
  const ArchiveBlock& block = blocks[position];
  const std::span<const uint8_t> bytes = load_archive_block(blocks, position, cache);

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

void compress_archive_block(std::vector<ArchiveBlock>& blocks, uint64_t& archived_count,
                            std::span<const uint8_t> raw, std::vector<uint32_t> end_offsets,
                            ArchiveScratch& scratch) {
  compress_archive_block(blocks, archived_count, raw, std::move(end_offsets), scratch,
                         KnownArchiveHead());
}

void compress_archive_block(std::vector<ArchiveBlock>& blocks, uint64_t& archived_count,
                            std::span<const uint8_t> raw, std::vector<uint32_t> end_offsets,
                            ArchiveScratch& scratch, const KnownArchiveHead& known) {
  assert(!end_offsets.empty() && end_offsets.back() == raw.size());
  if (scratch.deflater) {
    if (!scratch.deflater->reset()) fatal("in-memory causal archive compression must reset");
  } else {
    auto deflater = Deflater::open(ARCHIVE_LEVEL);
    if (!deflater) fatal("in-memory causal archive compression must accept bytes");
    scratch.deflater.emplace(std::move(*deflater));
  }
  std::vector<uint8_t>& compressed = scratch.compressed;
  compressed.clear();
  if (!scratch.deflater->write(raw, compressed)) {
    fatal("in-memory causal archive compression must accept bytes");
  }
  if (!scratch.deflater->finish(compressed)) {
    fatal("in-memory causal archive compression must finish");
  }

  ArchiveBlock block;
  size_t begin = 0;
  for (size_t k = 0; k < end_offsets.size(); ++k) {
    const uint32_t end = end_offsets[k];
    if (end < begin || end > raw.size()) {
      fatal("causal archive end offsets must lie within their block");
    }
    if (!known || !known(k, scratch.head)) {
      read_record_head(raw.subspan(begin, end - begin), scratch.head);
    }
    scratch.summary.add(scratch.head);
    const uint64_t seq = scratch.head.seq;
    if (begin == 0) {
      block.first_seq = seq;
    } else if (seq < block.last_seq) {
      block.seqs_ascend = false;
    }
    block.last_seq = seq;
    begin = end;
  }

  archived_count += end_offsets.size();
  // A copy of exactly the compressed length: the scratch keeps the room it grew to.
  block.compressed.assign(compressed.begin(), compressed.end());
  block.raw_len = raw.size();
  block.end_offsets = std::move(end_offsets);
  block.cumulative_count = archived_count;
  block.summary = scratch.summary.take();
  blocks.push_back(std::move(block));
}

void compress_archive_block(std::vector<ArchiveBlock>& blocks, uint64_t& archived_count,
                            std::vector<uint8_t>&& raw, std::vector<uint32_t> end_offsets) {
  ArchiveScratch scratch;
  compress_archive_block(blocks, archived_count, raw, std::move(end_offsets), scratch);
  std::vector<uint8_t>().swap(raw);
}

CausalRecord load_archived_record(std::span<const ArchiveBlock> blocks, uint64_t index,
                                  ArchiveCache& cache) {
  auto record = decode_causal_record(load_archived_encoding(blocks, index, cache));
  if (!record) fatal("causal archive bytes were produced from a validated record");
  return std::move(*record);
}

uint64_t load_archived_seq(std::span<const ArchiveBlock> blocks, uint64_t index,
                           ArchiveCache& cache) {
  return encoded_record_seq(load_archived_encoding(blocks, index, cache));
}

}  // namespace velmora::causality
