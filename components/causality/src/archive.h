#pragma once
// Archive blocks: older durable records packed into kept streams (zlib_stream.h), from which
// single records are read back on demand. Blocks are built only by the store from records it
// encoded itself and live only in memory, so every failure here is a broken invariant and stops
// the program.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "block_summary.h"
#include "causal_record.h"
#include "zlib_stream.h"

namespace velmora::causality {

// 1 to 4,096 records, oldest first, whose encodings lie back to back in the uncompressed bytes.
struct ArchiveBlock {
  std::vector<uint8_t> compressed;    // the uncompressed bytes as one kept stream
  std::vector<uint32_t> end_offsets;  // per record: the offset just past its encoding
  uint64_t raw_len = 0;               // length of the uncompressed bytes (below 4 GiB)
  uint64_t cumulative_count = 0;      // records in this block and all earlier ones of its list
  // The seqs of the block's first and last records, and whether its seqs never fall from one
  // record to the next: a lookup by seq narrows to one block without inflating any.
  uint64_t first_seq = 0;
  uint64_t last_seq = 0;
  bool seqs_ascend = true;
  // What a why can learn of the block's records without inflating it.
  BlockSummary summary;
};

// The uncompressed bytes of one block, shared and read-only, and that block's position in its
// list; empty when `bytes` is null. A walk through consecutive archived records inflates each
// block once.
struct ArchiveCache {
  std::shared_ptr<const InflatedBytes> bytes;
  size_t block = 0;
  // How many times a block was inflated into this cache; tests read it to see the cache work.
  uint64_t inflations = 0;
};

// What an archive block keeps of its records' leading fields, added in record order: the seqs of
// its first and last records, whether they never fall, and its summary. Its room is kept from one
// block to the next.
class BlockHeads {
 public:
  void add(const SummaryKeys& keys) {
    summary_.add(keys);
    const uint64_t seq = keys.leading.seq;
    if (count_ == 0) {
      first_seq_ = seq;
      ascend_ = true;
    } else if (seq < last_seq_) {
      ascend_ = false;
    }
    last_seq_ = seq;
    ++count_;
  }
  void add(const CausalRecord& head) { add(SummaryKeys::of(head)); }
  size_t count() const { return count_; }
  // Writes the block's seqs and summary, and starts over for the next block.
  void take_into(ArchiveBlock& block);
  // Starts over, leaving no block anything. It allocates nothing: an unfinished block calls it
  // while an exception unwinds.
  void drop() noexcept;

 private:
  BlockSummaryBuilder summary_;
  uint64_t first_seq_ = 0;
  uint64_t last_seq_ = 0;
  bool ascend_ = true;
  size_t count_ = 0;
};

// What compaction keeps from one archive block to the next, so that a store archiving at a
// steady pace neither sets up a compressor nor takes fresh memory for a block's bytes each time:
// the compressor, reset between blocks, the buffers of the raw and the compressed bytes, and the
// heads a block gathers its seqs and summary in. A copy starts with none of them.
struct ArchiveScratch {
  std::optional<Deflater> deflater;
  std::vector<uint8_t> raw;
  std::vector<uint8_t> compressed;
  BlockHeads heads;
  CausalRecord head;  // the leading fields of the record being summarised

  ArchiveScratch() = default;
  ArchiveScratch(const ArchiveScratch&) {}
  ArchiveScratch& operator=(const ArchiveScratch&) { return *this; }
  ArchiveScratch(ArchiveScratch&&) noexcept = default;
  ArchiveScratch& operator=(ArchiveScratch&&) noexcept = default;
  ~ArchiveScratch() = default;
};

// One archive block in the making. Its records' encodings are compressed at level 1 as they are
// written, in as many pieces as the caller holds them; each record's leading fields are added as
// the caller knows them or reads them. The block is the same however its bytes are cut, and
// whether or not the scratch has made a block before.
class ArchiveBlockBuilder {
 public:
  // Starts a block with the scratch's compressor and room.
  explicit ArchiveBlockBuilder(ArchiveScratch& scratch);
  // A block left unfinished, its finish never reached or stopped by memory running out, leaves
  // nothing of its records in the scratch, and allocates nothing to leave it so.
  ~ArchiveBlockBuilder() noexcept;
  ArchiveBlockBuilder(const ArchiveBlockBuilder&) = delete;
  ArchiveBlockBuilder& operator=(const ArchiveBlockBuilder&) = delete;

  // Appends `bytes` to the block's uncompressed bytes.
  void write(std::span<const uint8_t> bytes);
  // Adds the block's next record by its leading fields (read_record_head) to the block's seq
  // bounds and its summary.
  void add_head(const CausalRecord& head);
  // Appends the block to `blocks` and raises `archived_count` by the number of its records, which
  // end at `end_offsets`: one per record added, ascending, the last at the end of what was
  // written.
  void finish(std::vector<ArchiveBlock>& blocks, uint64_t& archived_count,
              std::vector<uint32_t> end_offsets);
  // The same for a block whose records' leading fields were gathered apart, in `heads`, as they
  // were read, rather than added: the builder then takes none, and `heads` starts over.
  void finish(std::vector<ArchiveBlock>& blocks, uint64_t& archived_count,
              std::vector<uint32_t> end_offsets, BlockHeads& heads);

 private:
  ArchiveScratch& scratch_;
  ArchiveBlock block_;
  uint64_t written_ = 0;
  bool finished_ = false;
};

// Compresses `raw` (the encodings of the new block's records) into a block as ArchiveBlockBuilder
// does, appends it to `blocks` and raises `archived_count` by the number of records. Each
// record's leading fields are read from its encoding.
void compress_archive_block(std::vector<ArchiveBlock>& blocks, uint64_t& archived_count,
                            std::span<const uint8_t> raw, std::vector<uint32_t> end_offsets,
                            ArchiveScratch& scratch);
// The same with a scratch of its own; `raw` is consumed.
void compress_archive_block(std::vector<ArchiveBlock>& blocks, uint64_t& archived_count,
                            std::vector<uint8_t>&& raw, std::vector<uint32_t> end_offsets);

// Archived record `index` (0 for the oldest, below the archived count), as a new record. Reuses
// the cache when it holds the record's block and refills it otherwise.
CausalRecord load_archived_record(std::span<const ArchiveBlock> blocks, uint64_t index,
                                  ArchiveCache& cache);

// The uncompressed bytes of the block at `position` in `blocks`, inside the cache's bytes (valid
// while the cache holds the block). Reuses the cache when it holds the block and refills it
// otherwise.
std::span<const uint8_t> load_archive_block(std::span<const ArchiveBlock> blocks, size_t position,
                                            ArchiveCache& cache);

// The position in `blocks` of the block holding archived record `index`, which must be below the
// archived count.
size_t archive_block_holding(std::span<const ArchiveBlock> blocks, uint64_t index);

// The seq an archived record's encoding starts with: the seq is its first field, a varint.
uint64_t encoded_record_seq(std::span<const uint8_t> encoding);

// The encoding of archived record `index`, inside the cache's bytes (valid while the cache holds
// its block). Uses the cache as load_archived_record does.
std::span<const uint8_t> load_archived_encoding(std::span<const ArchiveBlock> blocks,
                                                uint64_t index, ArchiveCache& cache);

// The seq of archived record `index`, read from the front of its encoding with nothing else
// decoded. Uses the cache as load_archived_record does.
uint64_t load_archived_seq(std::span<const ArchiveBlock> blocks, uint64_t index,
                           ArchiveCache& cache);

}  // namespace velmora::causality
