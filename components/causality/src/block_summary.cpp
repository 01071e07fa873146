#include "block_summary.h"

#include <algorithm>
#include <bit>

namespace velmora::causality {

namespace {

// 8 bits per key and 3 probes make about 3 in 100 keys a block does not hold look held.
constexpr size_t BITS_PER_KEY = 8;
constexpr uint32_t PROBES = 3;
constexpr size_t MIN_FILTER_BITS = 64;
constexpr size_t MAX_FILTER_BITS = 32768;
constexpr size_t MAX_FILTER_WORDS = MAX_FILTER_BITS / 64;

static_assert(sim::enum_count<CausalOutcome> <= 64, "one bit per outcome");
// The key tag of a record that passes the filter of no outcome; outcome filters use the
// outcome's index.
constexpr uint64_t UNFILTERED_TAG = 64;

// A subject with the outcome filter it is asked with and the tick band of its record, mixed (the
// finaliser of SplitMix64) so that neighbouring ids spread over the whole filter.
uint64_t key_of(const SubjectRef& subject, uint64_t tag, uint64_t band) {
  uint64_t z = subject.id + 0x9E3779B97F4A7C15ull *
                                ((static_cast<uint64_t>(subject.kind) * 128 + tag) * 64 + band + 1);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Probe `i` of a key in a filter of `bits` bits. Every size is a power of two and a probe is
// taken modulo it, so a filter folded in half (its halves ORed) holds the probes of the smaller
// size.
size_t probe(uint64_t key, uint32_t i, size_t bits) {
  const auto low = static_cast<uint32_t>(key);
  const auto high = static_cast<uint32_t>(key >> 32) | 1u;
  return static_cast<size_t>(low + i * high) & (bits - 1);
}

}  // namespace

bool BlockSummary::may_answer(const WhyQuery& query) const {
  if (min_tick_ > query.at_tick) return false;
  uint64_t tag = UNFILTERED_TAG;
  if (query.outcome) {
    tag = static_cast<uint64_t>(*query.outcome);
    if (((outcomes_ >> tag) & 1) == 0) return false;
  } else if (!any_unfiltered_) {
    return false;
  }
  if (filter_.empty()) return true;
  const size_t bits = filter_.size() * 64;
  // The bands the block's records lie in, up to the query's.
  const uint64_t last = tick_band(query.at_tick);
  uint64_t bands = tick_bands_ & (last == 63 ? ~uint64_t{0} : (uint64_t{1} << (last + 1)) - 1);
  for (; bands != 0; bands &= bands - 1) {
    const uint64_t key = key_of(query.subject, tag, static_cast<uint64_t>(std::countr_zero(bands)));
    bool held = true;
    for (uint32_t i = 0; i < PROBES && held; ++i) {
      const size_t at = probe(key, i, bits);
      held = ((filter_[at / 64] >> (at % 64)) & 1) != 0;
    }
    if (held) return true;
  }
  return false;
}

BlockSummary BlockSummary::open(size_t filter_bits) {
  BlockSummary summary;
  summary.filter_.assign(filter_bits / 64, 0);
  summary.clear();
  return summary;
}

void BlockSummary::clear() noexcept {
  min_seq_ = std::numeric_limits<uint64_t>::max();
  min_tick_ = std::numeric_limits<uint64_t>::max();
  outcomes_ = 0;
  tick_bands_ = 0;
  any_unfiltered_ = false;
  std::fill(filter_.begin(), filter_.end(), 0);
}

bool BlockSummary::add_key(uint64_t key) {
  const size_t bits = filter_.size() * 64;
  bool fresh = false;
  for (uint32_t i = 0; i < PROBES; ++i) {
    const size_t at = probe(key, i, bits);
    const uint64_t bit = uint64_t{1} << (at % 64);
    fresh = fresh || (filter_[at / 64] & bit) == 0;
    filter_[at / 64] |= bit;
  }
  return fresh;
}

size_t BlockSummary::add_keys(const SummaryKeys& keys) {
  const CausalRecord& head = keys.leading;
  min_seq_ = std::min(min_seq_, head.seq);
  min_tick_ = std::min(min_tick_, head.tick);
  const auto outcome = static_cast<uint64_t>(head.outcome);
  outcomes_ |= uint64_t{1} << outcome;
  const uint64_t band = tick_band(head.tick);
  tick_bands_ |= uint64_t{1} << band;
  const bool unfiltered = passes_outcome_filter(head, std::nullopt);
  any_unfiltered_ = any_unfiltered_ || unfiltered;
  size_t fresh = 0;
  const auto note = [&](const SubjectRef& s) {
    fresh += add_key(key_of(s, outcome, band));
    if (unfiltered) fresh += add_key(key_of(s, UNFILTERED_TAG, band));
  };
  note(head.subject);
  for (const SubjectRef& s : keys.related) note(s);
  return fresh;
}

size_t LastLoneKeys::add_new(BlockSummary& summary, const SummaryKeys& keys) {
  const size_t fresh = summary.add_keys(keys);
  last_.reset();
  const CausalRecord& head = keys.leading;
  if (keys.related.empty()) {
    last_ = LoneKeys{head.subject, head.outcome, head.source, tick_band(head.tick)};
  }
  return fresh;
}

BlockSummary& BlockSummaryBuilder::open_first() {
  open_ = BlockSummary::open(MAX_FILTER_BITS);
  return *open_;
}

BlockSummary BlockSummaryBuilder::take() {
  if (!open_) return BlockSummary::open(MIN_FILTER_BITS);
  const size_t wanted =
      std::clamp(std::bit_ceil(distinct_ * BITS_PER_KEY), MIN_FILTER_BITS, MAX_FILTER_BITS);
  // Folded in half until it has the wanted size, in the open summary's room, which is cleared
  // for the next block afterwards.
  std::vector<uint64_t>& filter = open_->filter_;
  for (size_t words = MAX_FILTER_WORDS; words * 64 > wanted; words /= 2) {
    for (size_t w = 0; w < words / 2; ++w) filter[w] |= filter[w + words / 2];
  }
  BlockSummary summary;
  summary.min_seq_ = open_->min_seq_;
  summary.min_tick_ = open_->min_tick_;
  summary.outcomes_ = open_->outcomes_;
  summary.tick_bands_ = open_->tick_bands_;
  summary.any_unfiltered_ = open_->any_unfiltered_;
  summary.filter_.assign(filter.begin(), filter.begin() + static_cast<std::ptrdiff_t>(wanted / 64));
  drop();
  return summary;
}

void BlockSummaryBuilder::drop() noexcept {
  // A take that failed may have left the open filter folded: clearing it undoes that too.
  if (open_) open_->clear();
  distinct_ = 0;
  last_.reset();
}

}  // namespace velmora::causality
