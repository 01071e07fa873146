#include "record_lookup.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <span>
#include <utility>
#include <vector>

#include "causal_store.h"
#include "fatal.h"
#include "record_codec.h"

namespace velmora::causality {

namespace {

// In the order the ascending read prefers them on equal seqs.
constexpr LookupSource LOOKUP_SOURCES[] = {LookupSource::Kept, LookupSource::Diagnostic,
                                           LookupSource::Frame};

// The seqs an indexing pass has met: open addressing with linear probing over a power of two of
// slots kept at most half full, each holding a seq plus one, so that 0 marks an empty slot; the
// greatest seq, which has no such form, is held apart.
class SeenSeqs {
 public:
  // True the first time `seq` is given.
  bool insert(uint64_t seq) {
    if (seq == UINT64_MAX) {
      const bool first = !greatest_seen_;
      greatest_seen_ = true;
      return first;
    }
    if (2 * (size_ + 1) > slots_.size()) grow();
    for (size_t i = home_of(seq);; i = (i + 1) & mask_) {
      if (slots_[i] == 0) {
        slots_[i] = seq + 1;
        ++size_;
        return true;
      }
      if (slots_[i] == seq + 1) return false;
    }
  }

 private:
  size_t home_of(uint64_t seq) const {
    // Fibonacci hashing: neighbouring seqs land far apart.
    return static_cast<size_t>((seq * 0x9E3779B97F4A7C15ull) >> 32) & mask_;
  }
  void grow() {
    std::vector<uint64_t> old = std::move(slots_);
    slots_.assign(old.empty() ? 16 : 2 * old.size(), 0);
    mask_ = slots_.size() - 1;
    for (const uint64_t slot : old) {
      if (slot == 0) continue;
      size_t i = home_of(slot - 1);
      while (slots_[i] != 0) i = (i + 1) & mask_;
      slots_[i] = slot;
    }
  }

  std::vector<uint64_t> slots_;
  size_t mask_ = 0;
  size_t size_ = 0;
  bool greatest_seen_ = false;
};

}  // namespace

std::optional<CausalRecord> find_record_by_walk(const CausalStore& store, uint64_t seq) {
  CausalRecordIter it = store.iter();
  while (const CausalRecord* r = it.next()) {
    if (r->seq == seq) return r->clone();
  }
  return std::nullopt;
}

RecordLookup::RecordLookup(const CausalStore& store, size_t inflated_bytes)
    : store_(&store), inflated_bytes_(inflated_bytes) {
  if (store.lookup_index_) {
    index_ = store.lookup_index_;
    return;
  }
  auto made = std::make_shared<LookupIndex>();
  for (LookupSource source : LOOKUP_SOURCES) {
    LookupIndex::Source& state = made->sources[static_cast<size_t>(source)];
    state.ascending = check_ascending(source);
    if (!state.ascending) state.firsts = index_firsts(source);
  }
  index_ = made;
  store.lookup_index_ = std::move(made);
}

uint64_t RecordLookup::length(LookupSource source) const {
  switch (source) {
    case LookupSource::Kept:
      return store_->archived_count() + store_->durable().size();
    case LookupSource::Diagnostic:
      return store_->diagnostic().size();
    case LookupSource::Frame:
      return store_->frame().size();
  }
  fatal("record lookup source outside its enumeration");
}

uint64_t RecordLookup::seq_at(LookupSource source, uint64_t position) {
  switch (source) {
    case LookupSource::Kept: {
      const uint64_t archived = store_->archived_count();
      if (position < archived) {
        const auto [reader, k] = reader_for(position);
        return reader->seq(k);
      }
      return store_->durable()[static_cast<size_t>(position - archived)].seq;
    }
    case LookupSource::Diagnostic:
      return store_->diagnostic().seq(static_cast<size_t>(position));
    case LookupSource::Frame:
      return store_->frame().seq(static_cast<size_t>(position));
  }
  fatal("record lookup source outside its enumeration");
}

bool RecordLookup::check_ascending(LookupSource source) {
  uint64_t previous = 0;
  uint64_t position = 0;
  if (source == LookupSource::Kept) {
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

std::vector<LookupIndex::FirstOfSeq> RecordLookup::index_firsts(LookupSource source) {
  // Only the first record of each seq is kept, as the records are met: a crafted source of
  // millions of records may repeat a few seqs, and its index is then as small.
  std::vector<FirstOfSeq> firsts;
  SeenSeqs seen;
  uint64_t key = 0;
  const auto note = [&](uint64_t seq, uint64_t position) {
    key = std::max(key, seq);
    if (seen.insert(seq)) firsts.push_back({seq, position, key});
  };
  uint64_t position = 0;
  if (source == LookupSource::Kept) {
    // Block by block, each inflated once as it is read and kept no longer, its seqs read where
    // its records start.
    const std::vector<ArchiveBlock>& blocks = store_->blocks();
    for (size_t b = 0; b < blocks.size(); ++b) {
      ArchiveBlockReader reader(blocks, b, 0);
      for (size_t k = 0; k < reader.record_count(); ++k) note(reader.seq(k), position++);
      dropped_inflations_ += reader.inflations();
    }
  }
  for (const uint64_t end = length(source); position < end; ++position) {
    note(seq_at(source, position), position);
  }
  // Seqs are distinct: the order is total.
  std::sort(firsts.begin(), firsts.end(),
            [](const FirstOfSeq& a, const FirstOfSeq& b) { return a.seq < b.seq; });
  return firsts;
}

std::optional<uint64_t> RecordLookup::search_ascending(LookupSource source, uint64_t seq) {
  uint64_t low = 0;
  uint64_t high = length(source);
  if (source == LookupSource::Kept) {
    // Narrowed to one block or to the durable queue first, so at most one block is inflated,
    // and within the block only as far as the record.
    const std::vector<ArchiveBlock>& blocks = store_->blocks();
    if (!blocks.empty() && seq <= blocks.back().last_seq) {
      const auto block = ascending_block_of(seq);
      if (!block) return std::nullopt;
      ArchiveBlockReader& reader = reader_of_block(*block);
      const size_t k = reader.first_reaching(seq);
      if (k == reader.record_count() || reader.seq(k) != seq) return std::nullopt;
      return (*block == 0 ? 0 : blocks[*block - 1].cumulative_count) + k;
    }
    low = store_->archived_count();
  }
  const uint64_t end = high;
  while (low < high) {
    const uint64_t middle = low + (high - low) / 2;
    if (seq_at(source, middle) < seq) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  if (low == end || seq_at(source, low) != seq) return std::nullopt;
  return low;
}

std::optional<size_t> RecordLookup::ascending_block_of(uint64_t seq) const {
  const std::vector<ArchiveBlock>& blocks = store_->blocks();
  if (blocks.empty() || seq > blocks.back().last_seq) return std::nullopt;
  // The first block reaching the seq holds its first record, if any record has it.
  const auto block = std::partition_point(blocks.begin(), blocks.end(),
                                          [&](const ArchiveBlock& b) { return b.last_seq < seq; });
  if (block->first_seq > seq) return std::nullopt;
  return static_cast<size_t>(block - blocks.begin());
}

std::optional<size_t> RecordLookup::archive_block_of(uint64_t seq) const {
  const auto place = archive_place_of(seq);
  if (!place) return std::nullopt;
  return place->first;
}

std::optional<std::pair<size_t, uint64_t>> RecordLookup::archive_place_of(uint64_t seq) const {
  const LookupIndex::Source& kept = state_of(LookupSource::Kept);
  if (kept.ascending) {
    // Within a block whose seqs ascend, records lie in the order of their seqs.
    const auto block = ascending_block_of(seq);
    if (!block) return std::nullopt;
    return std::pair{*block, seq};
  }
  // Only the kept source's own first record of the seq is ever read from the archive.
  const auto it = std::lower_bound(kept.firsts.begin(), kept.firsts.end(), seq,
                                   [](const FirstOfSeq& f, uint64_t s) { return f.seq < s; });
  if (it == kept.firsts.end() || it->seq != seq || it->position >= store_->archived_count()) {
    return std::nullopt;
  }
  // Cumulative counts ascend strictly: the first block whose count passes the position holds it.
  const std::vector<ArchiveBlock>& blocks = store_->blocks();
  const auto block = std::upper_bound(
      blocks.begin(), blocks.end(), it->position,
      [](uint64_t position, const ArchiveBlock& b) { return position < b.cumulative_count; });
  return std::pair{static_cast<size_t>(block - blocks.begin()), it->position};
}

std::optional<RecordLookup::Hit> RecordLookup::first_in(LookupSource source, uint64_t seq) {
  const LookupIndex::Source& state = state_of(source);
  if (state.ascending) {
    // In an ascending source a record's key is its own seq.
    const auto position = search_ascending(source, seq);
    if (!position) return std::nullopt;
    return Hit{source, *position, seq};
  }
  const auto it = std::lower_bound(state.firsts.begin(), state.firsts.end(), seq,
                                   [](const FirstOfSeq& f, uint64_t s) { return f.seq < s; });
  if (it == state.firsts.end() || it->seq != seq) return std::nullopt;
  return Hit{source, it->position, it->key};
}

std::shared_ptr<const CausalRecord> RecordLookup::record_at(const Hit& hit) {
  switch (hit.source) {
    case LookupSource::Kept: {
      const uint64_t archived = store_->archived_count();
      if (hit.position < archived) {
        const auto [reader, k] = reader_for(hit.position);
        auto record = decode_causal_record(reader->encoding(k));
        if (!record) fatal("causal archive bytes were produced from a validated record");
        return std::make_shared<const CausalRecord>(std::move(*record));
      }
      // Borrowed, not copied: the pointer shares no ownership.
      return std::shared_ptr<const CausalRecord>(
          std::shared_ptr<const CausalRecord>(),
          &store_->durable()[static_cast<size_t>(hit.position - archived)]);
    }
    case LookupSource::Diagnostic:
      return std::make_shared<const CausalRecord>(
          store_->diagnostic().record(static_cast<size_t>(hit.position)));
    case LookupSource::Frame:
      return std::make_shared<const CausalRecord>(
          store_->frame().record(static_cast<size_t>(hit.position)));
  }
  fatal("record lookup source outside its enumeration");
}

uint64_t RecordLookup::archive_inflations() const {
  uint64_t total = dropped_inflations_;
  for (const ArchiveBlockReader& reader : readers_) total += reader.inflations();
  return total;
}

std::pair<ArchiveBlockReader*, size_t> RecordLookup::reader_for(uint64_t index) {
  const std::vector<ArchiveBlock>& blocks = store_->blocks();
  // Cumulative counts ascend strictly: the first block whose count passes the index holds it.
  const auto block =
      std::upper_bound(blocks.begin(), blocks.end(), index,
                       [](uint64_t i, const ArchiveBlock& b) { return i < b.cumulative_count; });
  if (block == blocks.end()) fatal("causal archive index must be below the archived count");
  const uint64_t first = block == blocks.begin() ? 0 : std::prev(block)->cumulative_count;
  ArchiveBlockReader& reader = reader_of_block(static_cast<size_t>(block - blocks.begin()));
  return {&reader, static_cast<size_t>(index - first)};
}

ArchiveBlockReader& RecordLookup::reader_of_block(size_t position) {
  const auto held =
      std::find_if(readers_.begin(), readers_.end(),
                   [&](const ArchiveBlockReader& r) { return r.block() == position; });
  if (held != readers_.end()) {
    // Now the most recently used.
    std::rotate(held, held + 1, readers_.end());
    return readers_.back();
  }
  size_t kept = 0;
  for (const ArchiveBlockReader& r : readers_) kept += r.held_bytes();
  size_t dropped = 0;
  while (dropped < readers_.size() && kept > inflated_bytes_) {
    const ArchiveBlockReader& oldest = readers_[dropped++];
    kept -= oldest.held_bytes();
    dropped_inflations_ += oldest.inflations();
  }
  readers_.erase(readers_.begin(), readers_.begin() + static_cast<std::ptrdiff_t>(dropped));
  return readers_.emplace_back(store_->blocks(), position, inflated_bytes_);
}

std::shared_ptr<const CausalRecord> RecordLookup::find(uint64_t seq) {
  std::optional<Hit> best;
  for (LookupSource source : LOOKUP_SOURCES) {
    const auto hit = first_in(source, seq);
    // Strictly less: on equal keys the earlier source is read first.
    if (hit && (!best || hit->key < best->key)) best = hit;
  }
  if (!best) return nullptr;
  return record_at(*best);
}

std::vector<std::shared_ptr<const CausalRecord>> RecordLookup::find_each(
    std::span<const uint64_t> seqs) {
  // (block, place in it, index into seqs): a total order, blocks ascending and each read from
  // its front on, seqs reading no block last.
  struct Order {
    size_t block;
    uint64_t place;
    size_t i;
    auto operator<=>(const Order&) const = default;
  };
  std::vector<Order> order;
  order.reserve(seqs.size());
  for (size_t i = 0; i < seqs.size(); ++i) {
    const auto place = archive_place_of(seqs[i]);
    order.push_back(place ? Order{place->first, place->second, i} : Order{SIZE_MAX, 0, i});
  }
  std::sort(order.begin(), order.end());
  std::vector<std::shared_ptr<const CausalRecord>> found(seqs.size());
  for (const Order& o : order) found[o.i] = find(seqs[o.i]);
  return found;
}

}  // namespace velmora::causality
