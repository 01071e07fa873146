#pragma once
// What a why can learn of an archive block without inflating it: the least seq and tick of its
// records, which outcomes and tick bands (ticks by bit width) they have, and a Bloom filter of the
// subjects they name, each keyed with the outcome filters its record passes and its record's tick
// band. A why passes over a block whose summary rules out every record, and a read that goes on
// past such a block counts it by its least seq alone.
//
// A summary is made as its block is, from the same records, and like the block lives only in
// memory. Its filter takes 8 bits per distinct key, between 8 bytes and 4 KiB, so the filters of
// a store take at most a byte per archived record. A ring keeps one open summary per stretch of
// its records, added to as records arrive (encoded_record_ring.h).

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "causal_record.h"
#include "why_query.h"

namespace velmora::causality {

// Ticks by their bit width, 0 for tick 0 up to 63 for every tick from 2^62 on: the records of a
// block lie in one or two bands, and a why asked before a band passes over its records.
inline uint64_t tick_band(uint64_t tick) {
  return std::min<uint64_t>(static_cast<uint64_t>(std::bit_width(tick)), 63);
}

// The fields of a record that a summary takes: the leading scalar fields of `leading` (seq, tick,
// subject, outcome and source) and the related subjects, which a saved record's scan keeps apart
// from the record it fills. The fields are read where they lie, with no copy between.
struct SummaryKeys {
  const CausalRecord& leading;
  std::span<const SubjectRef> related;

  static SummaryKeys of(const CausalRecord& head) { return {head, head.related}; }
};

class BlockSummary {
 public:
  // Answers "may" to every query: a summary its block did not build rules nothing out.
  BlockSummary() = default;
  // A summary of no record yet, which rules out every query until records are added; its filter
  // has `filter_bits` bits (a power of two from 64 to 32,768) and keeps that size.
  static BlockSummary open(size_t filter_bits);

  // Adds a record by its leading fields (read_record_head). Only an open summary takes records.
  void add(const CausalRecord& head) { (void)add_keys(SummaryKeys::of(head)); }
  void add(const SummaryKeys& keys) { (void)add_keys(keys); }
  // Back to an open summary of no record, keeping the room of its filter.
  void clear() noexcept;

  // False only when no record of the block can answer `query` (may_answer is false for each);
  // true may still be said of a block none of whose records answers.
  bool may_answer(const WhyQuery& query) const;

  // The least seq of the block's records.
  uint64_t min_seq() const { return min_seq_; }
  // The bytes the filter takes.
  size_t filter_bytes() const { return filter_.size() * sizeof(uint64_t); }

  friend bool operator==(const BlockSummary&, const BlockSummary&) = default;

 private:
  friend class BlockSummaryBuilder;
  friend class LastLoneKeys;

  // add(), telling how many of the record's keys set a bit no key before them had set.
  size_t add_keys(const SummaryKeys& keys);
  bool add_key(uint64_t key);

  uint64_t min_seq_ = 0;
  uint64_t min_tick_ = 0;
  uint64_t outcomes_ = ~uint64_t{0};    // bit i: some record has outcome index i
  uint64_t tick_bands_ = ~uint64_t{0};  // bit b: some record's tick band is b
  bool any_unfiltered_ = true;          // some record passes the filter of no outcome
  std::vector<uint64_t> filter_;        // a power of two of bits; empty says "may" to every key
};

// The keys of the record a summary took last, when it named its subject alone: a record after it
// with the same keys sets no bit, so only its seq and tick are taken. Runs of one subject's
// records are common, and a history of one record copied many times is nothing else.
class LastLoneKeys {
 public:
  // Adds `keys` to `summary`, the summary that took the record noted last; tells how many of its
  // keys set a bit no key before them had set.
  size_t add(BlockSummary& summary, const SummaryKeys& keys) {
    const CausalRecord& leading = keys.leading;
    if (last_ && keys.related.empty() && last_->subject == leading.subject &&
        last_->outcome == leading.outcome && last_->source == leading.source &&
        last_->band == tick_band(leading.tick)) {
      summary.min_seq_ = std::min(summary.min_seq_, leading.seq);
      summary.min_tick_ = std::min(summary.min_tick_, leading.tick);
      return 0;
    }
    return add_new(summary, keys);
  }
  // Notes no record: the next is added whole, as to a summary opened anew.
  void reset() noexcept { last_.reset(); }

 private:
  size_t add_new(BlockSummary& summary, const SummaryKeys& keys);
  struct LoneKeys {
    SubjectRef subject;
    CausalOutcome outcome;
    RecordSource source;  // with the outcome, whether the keys include the unfiltered one
    uint64_t band;
    friend bool operator==(const LoneKeys&, const LoneKeys&) = default;
  };
  std::optional<LoneKeys> last_;
};

// Makes one block's summary from its records' leading fields (read_record_head), taken in any
// order. Its working room, a filter of the largest size, is kept from one block to the next.
class BlockSummaryBuilder {
 public:
  void add(const CausalRecord& head) { add(SummaryKeys::of(head)); }
  void add(const SummaryKeys& keys) { distinct_ += last_.add(open_ ? *open_ : open_first(), keys); }
  // The summary of the records added since the last take, which starts the next.
  BlockSummary take();
  // Starts the next summary as take() does, leaving the records added since the last take to
  // none. It allocates nothing, so that a block given up while an exception unwinds, a take that
  // ran out of memory among them, can start over.
  void drop() noexcept;

 private:
  // An open summary with the largest filter, made by the first add (most stores never archive)
  // and folded down to the size its keys need by take().
  BlockSummary& open_first();
  std::optional<BlockSummary> open_;
  size_t distinct_ = 0;  // keys that set a bit no key before them had set
  LastLoneKeys last_;
};

}  // namespace velmora::causality
