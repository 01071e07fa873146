#pragma once
// Finding a store's record by its seq, as explain does for the nodes of a cause tree.
//
// The record meant by a seq is the first one an ascending read of the store (CausalRecordIter)
// yields with that seq. That read merges three sources, each in its stored order: the kept
// durable records (archive blocks, then the durable queue), the diagnostic ring and the frame
// ring. A store that only ever appended keeps each source ascending, and a binary search finds
// the record; a restored store may hold a source out of order, and such a source is indexed
// instead, once for as long as the store is unchanged (the store keeps the index).
//
// Why one rule serves both: the merge yields a source's record once no other source's next
// record is smaller, so a record waits behind the greatest seq before it in its source. The merge
// therefore yields records in the order of that greatest seq (the record's "key"), ties going to
// the earlier source, and within a source in stored order. The first record with seq S is thus,
// of the first record with seq S in each source, the one with the least key, the earlier source
// on a tie. In an ascending source a record's key is its own seq.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "archive.h"
#include "archive_block_reader.h"
#include "causal_record.h"

namespace velmora::causality {

class CausalStore;

// The record an ascending read of `store` yields first with seq `seq`, found by that read. Every
// record before it is read, archived ones decoded: the reference RecordLookup must agree with.
std::optional<CausalRecord> find_record_by_walk(const CausalStore& store, uint64_t seq);

// The three sources of a store, in the order the ascending read prefers them on equal seqs.
enum class LookupSource : uint8_t { Kept = 0, Diagnostic = 1, Frame = 2 };

// What a lookup learns of a store before its first find: whether each source is ascending and,
// for one that is not, where the first record of each seq lies. Positions count from a source's
// oldest record; the kept source's run through the archive, then the durable queue.
struct LookupIndex {
  // The first record with one seq in an out-of-order source: its position and its key.
  struct FirstOfSeq {
    uint64_t seq;
    uint64_t position;
    uint64_t key;
  };
  struct Source {
    bool ascending = true;
    std::vector<FirstOfSeq> firsts;  // out of order only: by seq, one entry per seq
  };
  std::array<Source, 3> sources;
};

// Lookups by seq in one store, which must not change while this is in use. Gives the answer of
// find_record_by_walk: in logarithmic time over ascending sources (one archive block inflated at
// most per lookup, none when the seq lies in no block's bounds), and over each source found out
// of order through its index, made by one pass over the source when the first lookup after the
// store last changed is built and kept in the store for the lookups after it.
class RecordLookup {
 public:
  // How many bytes of inflated archive blocks a lookup keeps by default: a tree whose causes
  // take turns between blocks, level after level, then inflates each once while what it reads
  // of them fits. A block is inflated only as far as the records read from it reach
  // (archive_block_reader.h), so records near the front of huge blocks take little of it.
  static constexpr size_t DEFAULT_INFLATED_BYTES = size_t{64} << 20;

  // Keeps what it inflates of archive blocks while that takes at most `inflated_bytes`
  // together, the blocks least recently used let go first, and always the last one used; a
  // block read further than that keeps only the stretch from its record last read on.
  explicit RecordLookup(const CausalStore& store, size_t inflated_bytes = DEFAULT_INFLATED_BYTES);

  // The record, or null. A durable record the store keeps decoded is not copied: the pointer
  // then owns nothing and is valid only while the store is unchanged. Any other is decoded into
  // memory the pointer owns.
  std::shared_ptr<const CausalRecord> find(uint64_t seq);

  // The answers of find for each of `seqs`, in the same order. The lookups run grouped by the
  // archive block each one reads, so that seqs alternating between blocks, or rotating over more
  // blocks than the cache keeps, inflate each block once rather than once per seq.
  std::vector<std::shared_ptr<const CausalRecord>> find_each(std::span<const uint64_t> seqs);

  // The position among the store's blocks of the one archive block find(seq) may inflate, or
  // none when it reads no block; told from the blocks' bounds or this lookup's index, inflating
  // nothing.
  std::optional<size_t> archive_block_of(uint64_t seq) const;

  // Whether `source` was found in ascending seq order (and so is searched, not indexed).
  bool ascending(LookupSource source) const { return state_of(source).ascending; }
  // How many times an archive block was inflated, over every lookup so far.
  uint64_t archive_inflations() const;

 private:
  using FirstOfSeq = LookupIndex::FirstOfSeq;
  struct Hit {
    LookupSource source;
    uint64_t position;
    uint64_t key;
  };

  // Positions count from a source's oldest record; the kept source's run through the archive,
  // then the durable queue.
  uint64_t length(LookupSource source) const;
  uint64_t seq_at(LookupSource source, uint64_t position);
  bool check_ascending(LookupSource source);
  std::vector<FirstOfSeq> index_firsts(LookupSource source);
  std::optional<uint64_t> search_ascending(LookupSource source, uint64_t seq);
  // The block a binary search for `seq` in the ascending kept source narrows to: the first block
  // reaching the seq, or none when the seq lies past every block or before that block's first.
  std::optional<size_t> ascending_block_of(uint64_t seq) const;
  std::optional<Hit> first_in(LookupSource source, uint64_t seq);
  std::shared_ptr<const CausalRecord> record_at(const Hit& hit);
  const LookupIndex::Source& state_of(LookupSource source) const {
    return index_->sources[static_cast<size_t>(source)];
  }

  // The reader of the block at `position`, made or reused, now the most recently used.
  ArchiveBlockReader& reader_of_block(size_t position);
  // The reader of the block of archived record `index`, and the record's place in it.
  std::pair<ArchiveBlockReader*, size_t> reader_for(uint64_t index);
  // Where a lookup of `seq` reads the archive: the block, and an order among the lookups of that
  // block that follows the records' places in it. None when it reads no block.
  std::optional<std::pair<size_t, uint64_t>> archive_place_of(uint64_t seq) const;

  const CausalStore* store_;
  size_t inflated_bytes_;
  std::vector<ArchiveBlockReader> readers_;  // least recently used first, one per block
  uint64_t dropped_inflations_ = 0;          // of readers let go, and of building the index
  std::shared_ptr<const LookupIndex> index_;
};

}  // namespace velmora::causality
