#include "archive.h"

#include <algorithm>
#include <cassert>
#include <string>

#include "fatal.h"
#include "record_codec.h"
#include "zlib_stream.h"

namespace velmora::causality {

namespace {

// Level 1: compaction follows an append, so speed matters more than size.
constexpr int ARCHIVE_LEVEL = 1;

}  // namespace

void compress_archive_block(std::vector<ArchiveBlock>& blocks, uint64_t& archived_count,
                            std::vector<uint8_t>&& raw, std::vector<uint32_t> end_offsets) {
  assert(!end_offsets.empty() && end_offsets.back() == raw.size());
  auto deflater = Deflater::open(ARCHIVE_LEVEL);
  if (!deflater) fatal("in-memory causal archive compression must accept bytes");
  std::vector<uint8_t> compressed;
  if (!deflater->write(raw, compressed)) {
    fatal("in-memory causal archive compression must accept bytes");
  }
  if (!deflater->finish(compressed)) fatal("in-memory causal archive compression must finish");

  archived_count += end_offsets.size();
  compressed.shrink_to_fit();
  blocks.push_back(
      ArchiveBlock{std::move(compressed), std::move(end_offsets), raw.size(), archived_count});
  std::vector<uint8_t>().swap(raw);
}

CausalRecord load_archived_record(std::span<const ArchiveBlock> blocks, uint64_t index,
                                  ArchiveCache& cache) {
  // Cumulative counts ascend strictly: the first block whose count passes the index holds it.
  const auto it = std::upper_bound(
      blocks.begin(), blocks.end(), index,
      [](uint64_t i, const ArchiveBlock& block) { return i < block.cumulative_count; });
  if (it == blocks.end()) fatal("causal archive index must be below the archived count");
  const auto position = static_cast<size_t>(it - blocks.begin());
  const ArchiveBlock& block = *it;

  if (!cache.bytes || cache.block != position) {
    auto inflated = inflate_bytes(block.compressed, block.raw_len, block.raw_len);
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
    cache.bytes = std::make_shared<const std::vector<uint8_t>>(std::move(*inflated));
    cache.block = position;
    ++cache.inflations;
  }

  const uint64_t first = position == 0 ? 0 : blocks[position - 1].cumulative_count;
  const uint64_t k = index - first;
  const std::vector<uint8_t>& bytes = *cache.bytes;
  if (k >= block.end_offsets.size())
    fatal("causal archive end offsets must lie within their block");
  const size_t begin = k == 0 ? 0 : block.end_offsets[k - 1];
  const size_t end = block.end_offsets[k];
  if (end < begin || end > bytes.size()) {
    fatal("causal archive end offsets must lie within their block");
  }
  auto record = decode_causal_record(std::span<const uint8_t>(bytes).subspan(begin, end - begin));
  if (!record) fatal("causal archive bytes were produced from a validated record");
  return std::move(*record);
}

}  // namespace velmora::causality
