#include "record_lookup.h"

#include <algorithm>
#include <iterator>

#include "causal_store.h"

namespace velmora::causality {

namespace {

constexpr size_t KEPT_SOURCE = static_cast<size_t>(LookupSource::Kept);
constexpr size_t DIAGNOSTIC_SOURCE = static_cast<size_t>(LookupSource::Diagnostic);

}  // namespace

std::optional<CausalRecord> find_record_by_walk(const CausalStore& store, uint64_t seq) {
  CausalRecordIter it = store.iter();
  while (const CausalRecord* r = it.next()) {
    if (r->seq == seq) return r->clone();
  }
  return std::nullopt;
}

RecordLookup::RecordLookup(const CausalStore& store) : store_(&store) {
  for (size_t source = 0; source < sources_.size(); ++source) {
    sources_[source].ascending = check_ascending(source);
    if (!sources_[source].ascending) index_firsts(source);
  }
}

uint64_t RecordLookup::length(size_t source) const {
  switch (source) {
    case KEPT_SOURCE:
      return store_->archived_count() + store_->durable().size();
    case DIAGNOSTIC_SOURCE:
      return store_->diagnostic().size();
    default:
      return store_->frame().size();
  }
}

// Kept positions run through the archive first, then the durable queue.
uint64_t RecordLookup::seq_at(size_t source, uint64_t position) {
  switch (source) {
    case KEPT_SOURCE: {
      const uint64_t archived = store_->archived_count();
      if (position < archived) return load_archived_seq(store_->blocks(), position, cache_);
      return store_->durable()[static_cast<size_t>(position - archived)].seq;
    }
    case DIAGNOSTIC_SOURCE:
      return store_->diagnostic()[static_cast<size_t>(position)].seq;
    default:
      return store_->frame()[static_cast<size_t>(position)].seq;
  }
}

bool RecordLookup::check_ascending(size_t source) {
  uint64_t previous = 0;
  uint64_t position = 0;
  if (source == KEPT_SOURCE) {
    // The blocks' bounds and flags answer for the archive without inflating it.
    for (const ArchiveBlock& block : store_->blocks()) {
      if (!block.seqs_ascend || block.first_seq < previous) return false;
      previous = block.last_seq;
    }
    position = store_->archived_count();
  }
  const uint64_t end = length(source);
  for (; position < end; ++position) {
    const uint64_t seq = seq_at(source, position);
    if (seq < previous) return false;
    previous = seq;
  }
  return true;
}

void RecordLookup::index_firsts(size_t source) {
  std::vector<FirstOfSeq> firsts;
  const uint64_t end = length(source);
  firsts.reserve(static_cast<size_t>(end));
  uint64_t key = 0;
  // In position order, so the archive's blocks are inflated once each.
  for (uint64_t position = 0; position < end; ++position) {
    const uint64_t seq = seq_at(source, position);
    key = std::max(key, seq);
    firsts.push_back({seq, position, key});
  }
  // Positions are distinct, so (seq, position) is a total order; the first of each seq stays.
  std::sort(firsts.begin(), firsts.end(), [](const FirstOfSeq& a, const FirstOfSeq& b) {
    return a.seq != b.seq ? a.seq < b.seq : a.position < b.position;
  });
  firsts.erase(std::unique(firsts.begin(), firsts.end(),
                           [](const FirstOfSeq& a, const FirstOfSeq& b) { return a.seq == b.seq; }),
               firsts.end());
  sources_[source].firsts = std::move(firsts);
}

std::optional<uint64_t> RecordLookup::search_ascending(size_t source, uint64_t seq) {
  uint64_t low = 0;
  uint64_t high = length(source);
  if (source == KEPT_SOURCE) {
    const std::vector<ArchiveBlock>& blocks = store_->blocks();
    if (!blocks.empty() && seq <= blocks.back().last_seq) {
      // The first block reaching the seq holds its first record, if any record has it.
      const auto block = std::partition_point(
          blocks.begin(), blocks.end(), [&](const ArchiveBlock& b) { return b.last_seq < seq; });
      if (block->first_seq > seq) return std::nullopt;
      low = block == blocks.begin() ? 0 : std::prev(block)->cumulative_count;
      high = block->cumulative_count;
    } else {
      low = store_->archived_count();
    }
  }
  while (low < high) {
    const uint64_t middle = low + (high - low) / 2;
    if (seq_at(source, middle) < seq) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  if (low == length(source) || seq_at(source, low) != seq) return std::nullopt;
  return low;
}

std::optional<RecordLookup::Hit> RecordLookup::first_in(size_t source, uint64_t seq) {
  if (sources_[source].ascending) {
    const auto position = search_ascending(source, seq);
    if (!position) return std::nullopt;
    return Hit{source, *position, seq};
  }
  const std::vector<FirstOfSeq>& firsts = sources_[source].firsts;
  const auto it = std::lower_bound(firsts.begin(), firsts.end(), seq,
                                   [](const FirstOfSeq& f, uint64_t s) { return f.seq < s; });
  if (it == firsts.end() || it->seq != seq) return std::nullopt;
  return Hit{source, it->position, it->key};
}

CausalRecord RecordLookup::record_at(const Hit& hit) {
  const auto position = static_cast<size_t>(hit.position);
  switch (hit.source) {
    case KEPT_SOURCE: {
      const uint64_t archived = store_->archived_count();
      if (hit.position < archived) {
        return load_archived_record(store_->blocks(), hit.position, cache_);
      }
      return store_->durable()[static_cast<size_t>(hit.position - archived)].clone();
    }
    case DIAGNOSTIC_SOURCE:
      return store_->diagnostic()[position].clone();
    default:
      return store_->frame()[position].clone();
  }
}

std::optional<CausalRecord> RecordLookup::find(uint64_t seq) {
  std::optional<Hit> best;
  for (size_t source = 0; source < sources_.size(); ++source) {
    const auto hit = first_in(source, seq);
    // Strictly less: on equal keys the earlier source is read first.
    if (hit && (!best || hit->key < best->key)) best = hit;
  }
  if (!best) return std::nullopt;
  return record_at(*best);
}

}  // namespace velmora::causality
