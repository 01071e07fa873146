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
#include <vector>

#include "archive.h"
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
  // take turns between a few large blocks, level after level, then inflates each once.
  static constexpr size_t DEFAULT_INFLATED_BYTES = size_t{1} << 30;

  // Keeps the archive blocks it inflates while they take at most `inflated_bytes` together, the
  // least recently used let go first, and always the last one used.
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

  // The cache holding, or to hold, the block of archived record `index`.
  ArchiveCache& cache_for(uint64_t index);

  const CausalStore* store_;
  size_t inflated_bytes_;
  std::vector<ArchiveCache> caches_;  // least recently used first, each holding one block
  uint64_t dropped_inflations_ = 0;   // of caches let go, and of building the index
  std::shared_ptr<const LookupIndex> index_;
};

}  // namespace velmora::causality
