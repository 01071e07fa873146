#include "causal_store.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "causal_store_restore.h"
#include "encoding/compact_codec.h"
#include "fatal.h"
#include "numeric.h"
#include "record_codec.h"
#include "record_head.h"

namespace velmora::causality {

namespace {

// About what a simulation record takes encoded: the room a first archive block is given per
// record.
constexpr size_t TYPICAL_RECORD_BYTES = 192;

// Heaviest first in the total order of floats, so NaN weights sort without breaking the sort;
// equal weights by label bytes, so which of two equal factors survives the cut is fixed.
// Lists at most this long are sorted in place by insertion; a record's lists almost always are,
// and std::stable_sort would take a scratch buffer from the heap for each of them.
constexpr size_t INSERTION_SORTED_LENGTH = 32;

// A stable sort: a stable order under a strict weak order is unique, so both ways give the same
// list.
template <class T, class Less>
void stable_sort_small_first(std::vector<T>& items, Less less) {
  if (items.size() > INSERTION_SORTED_LENGTH) {
    std::stable_sort(items.begin(), items.end(), less);
    return;
  }
  for (size_t i = 1; i < items.size(); ++i) {
    if (!less(items[i], items[i - 1])) continue;
    T moving = std::move(items[i]);
    size_t j = i;
    // Strictly less only, so an equal item stays after the ones it followed.
    for (; j > 0 && less(moving, items[j - 1]); --j) items[j] = std::move(items[j - 1]);
    items[j] = std::move(moving);
  }
}

void order_factors(std::vector<CausalFactor>& factors) {
  stable_sort_small_first(factors, [](const CausalFactor& a, const CausalFactor& b) {
    const auto by_weight = float_total_order(a.weight, b.weight);
    if (by_weight != 0) return by_weight > 0;
    return std::string_view(a.label) < std::string_view(b.label);
  });
  if (factors.size() > MAX_RECORD_FACTORS) factors.resize(MAX_RECORD_FACTORS);
}

void normalise_related(std::vector<SubjectRef>& related, const SubjectRef& subject) {
  std::erase(related, subject);
  if (related.size() > 1) {
    stable_sort_small_first(related, std::less<SubjectRef>());
    related.erase(std::unique(related.begin(), related.end()), related.end());
  }
}

void normalise_origins(std::vector<CauseOrigin>& origins) {
  if (origins.size() <= 1) return;
  std::vector<std::pair<std::string, CauseOrigin>> keyed;
  keyed.reserve(origins.size());
  for (CauseOrigin& o : origins) {
    std::string text = origin_text(o);
    keyed.emplace_back(std::move(text), std::move(o));
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    return std::string_view(a.first) < std::string_view(b.first);
  });
  origins.clear();
  for (auto& [text, origin] : keyed) {
    if (origins.empty() || !(origins.back() == origin)) origins.push_back(std::move(origin));
  }
}

// Below 0 gives 0 and above 1 gives 1; NaN fails both tests and is kept, as is -0.0.
float clamp_confidence(float c) {
  if (c < 0.0f) return 0.0f;
  if (c > 1.0f) return 1.0f;
  return c;
}

}  // namespace

CausalStore CausalStore::create(std::vector<CausalRecord> records, uint64_t diagnostic_capacity,
                                uint64_t next_seq) {
  uint64_t floor = 1;
  if (!records.empty()) {
    uint64_t greatest = 0;
    for (const CausalRecord& r : records) greatest = std::max(greatest, r.seq);
    floor = sat_inc(greatest);
  }
  CausalStore store;
  store.diagnostic_capacity_ = std::max<uint64_t>(diagnostic_capacity, 1);
  store.next_seq_ = std::max(next_seq, floor);
  for (CausalRecord& r : records) store.durable_.push_back(std::move(r));
  store.rebuild();
  return store;
}

namespace {

// The draft's fields into a record slot: with Copy the slot's texts and lists are assigned, so
// they keep their buffers; with Exchange the slot and the draft swap each one whose buffer in the
// slot has room for the draft's, and the others are assigned (a slot not yet filled would hand the
// draft empty lists, which it would then grow step by step); else the slot takes the draft's.
template <bool Copy, bool Exchange>
void write_record_slot(CausalRecord& slot, uint64_t seq, CausalRecordDraft& draft) {
  const auto put = [](auto& to, auto& from) {
    if constexpr (Copy) {
      to = from;
    } else if constexpr (Exchange) {
      if (to.capacity() >= from.size()) {
        std::swap(to, from);
      } else {
        to = from;
      }
    } else {
      to = std::move(from);
    }
  };
  slot.seq = seq;
  slot.tick = draft.tick;
  slot.subject = draft.subject;
  slot.outcome = draft.outcome;
  put(slot.factors, draft.factors);
  put(slot.causes, draft.causes);
  slot.confidence = clamp_confidence(draft.confidence);
  put(slot.related, draft.related);
  put(slot.origins, draft.origins);
  slot.source = draft.source;
  slot.stage = draft.stage;
  slot.severity = draft.severity;
  slot.tier = draft.tier;
  put(slot.event_name, draft.event_name);
  put(slot.facts, draft.facts);
  slot.wall_clock_ms = draft.wall_clock_ms;
}

}  // namespace

uint64_t CausalStore::append(CausalRecordDraft draft) {
  return store_draft<SlotWrite::Move>(draft);
}

uint64_t CausalStore::append_copy(CausalRecordDraft& draft) {
  return store_draft<SlotWrite::Copy>(draft);
}

uint64_t CausalStore::append_exchange(CausalRecordDraft& draft) {
  return store_draft<SlotWrite::Exchange>(draft);
}

template <CausalStore::SlotWrite How>
uint64_t CausalStore::store_draft(CausalRecordDraft& draft) {
  constexpr bool Copy = How == SlotWrite::Copy;
  constexpr bool Exchange = How == SlotWrite::Exchange;
  lookup_index_.reset();
  order_factors(draft.factors);
  normalise_related(draft.related, draft.subject);
  normalise_origins(draft.origins);

  // Room first, then the record: memory running out before the record is in its tier leaves
  // the store as it was, and once it is there the index takes it without allocating.
  subject_index_.reserve_more(draft.related.size() + 1);
  const uint64_t seq = next_seq_;
  const auto index_stored = [this](const CausalRecord& stored, uint64_t at) {
    subject_index_.set(stored.subject, at);
    for (const SubjectRef& s : stored.related) subject_index_.set(s, at);
  };

  // A ring record is written into the store's one staged record, which keeps it after its ring
  // has encoded it; a durable one ends up at the back of its queue, as compaction keeps the
  // newest.
  if (draft.tier != RecordTier::Durable && !ring_staged_.record) {
    ring_staged_.record = std::make_unique<CausalRecord>();
  }
  switch (draft.tier) {
    case RecordTier::Frame:
    case RecordTier::Diagnostic: {
      const bool frame = draft.tier == RecordTier::Frame;
      EncodedRecordRing& ring = frame ? frame_ : diagnostic_;
      CausalRecord& staged = *ring_staged_.record;
      write_record_slot<Copy, Exchange>(staged, seq, draft);
      ring.push(staged);
      next_seq_ = sat_inc(next_seq_);
      if (frame) {
        evict_over_capacity(frame_, frame_capacity_, frame_evicted_);
      } else {
        evict_over_capacity(diagnostic_, diagnostic_capacity_, diagnostic_evicted_);
      }
      index_stored(staged, seq);
      return seq;
    }
    case RecordTier::Durable:
      break;
  }
  // Room for as many records as compaction lets the queue hold, taken at once: the slots then
  // never move, and memory the queue does not reach is never touched.
  if (durable_.capacity() == 0) durable_.reserve(MAX_DURABLE_RECORDS + 1);
  CausalRecord& slot = durable_.next_slot();
  write_record_slot<Copy, Exchange>(slot, seq, draft);
  durable_.count_next_slot();
  next_seq_ = sat_inc(next_seq_);
  // Indexed before compaction, which archives whole blocks or none and leaves the newest record
  // where it is: memory running out there leaves the record stored and indexed.
  index_stored(slot, seq);
  compact();
  return seq;
}

void CausalStore::evict_over_capacity(EncodedRecordRing& ring, uint64_t capacity,
                                      uint64_t& evicted) {
  if (ring.size() <= capacity) return;
  const uint64_t seq = ring.seq(0);
  SubjectRef subject;
  ring.read_subjects(0, subject, evicted_related_);
  ring.pop_front();
  evicted = sat_inc(evicted);
  unindex_evicted(seq, subject, evicted_related_);
}

void CausalStore::unindex_evicted(uint64_t evicted_seq, const SubjectRef& subject,
                                  std::span<const SubjectRef> related) {
  // The subjects whose entry named the evicted record, sorted so that one newest-first read of
  // the store repairs them all; it stops as soon as each has found its newest record.
  std::vector<SubjectRef> pending;
  const auto consider = [&](const SubjectRef& s) {
    if (subject_index_.find(s) == evicted_seq) pending.push_back(s);
  };
  consider(subject);
  for (const SubjectRef& s : related) consider(s);
  if (pending.empty()) return;
  std::sort(pending.begin(), pending.end());
  pending.erase(std::unique(pending.begin(), pending.end()), pending.end());

  const auto settle = [&](const SubjectRef& s, uint64_t seq) {
    const auto it = std::lower_bound(pending.begin(), pending.end(), s);
    if (it == pending.end() || !(*it == s)) return;
    subject_index_.set(s, seq);
    pending.erase(it);
  };
  CausalRecordIter it = iter();
  while (!pending.empty()) {
    const CausalRecord* r = it.next_back();
    if (r == nullptr) break;
    settle(r->subject, r->seq);
    for (const SubjectRef& s : r->related) settle(s, r->seq);
  }
  for (const SubjectRef& s : pending) subject_index_.erase(s);
}

void CausalStore::compact() {
  if (durable_.size() <= MAX_DURABLE_RECORDS) return;
  archive_oldest(durable_.size() - KEPT_DURABLE_RECORDS);
}

void CausalStore::archive_oldest(size_t count, ArchivedSubjects* noted) {
  // A first block is given room for records of a typical size up front rather than growing by
  // doubling, which would copy what it held each time; memory it does not reach is not touched.
  if (archive_scratch_.raw.capacity() == 0) {
    archive_scratch_.raw.reserve(std::min(count, ARCHIVE_BLOCK_RECORDS) * TYPICAL_RECORD_BYTES);
  }
  sim::CompactWriter block(std::move(archive_scratch_.raw));
  std::vector<uint32_t> end_offsets;
  end_offsets.reserve(std::min(count, ARCHIVE_BLOCK_RECORDS));
  // A record leaves the durable list only once the block holding it is archived: memory running
  // out midway leaves every record in the store, in one list or the other.
  for (size_t left = count; left > 0;) {
    const size_t records = std::min(left, ARCHIVE_BLOCK_RECORDS);
    for (size_t i = 0; i < records; ++i) {
      const CausalRecord& oldest = durable_[i];
      if (noted != nullptr) noted->note(oldest);
      sim::compact_write(block, oldest);
      // End offsets are 32-bit.
      if (block.bytes().size() > std::numeric_limits<uint32_t>::max()) {
        fatal("one causal archive block must remain smaller than 4 GiB");
      }
      end_offsets.push_back(static_cast<uint32_t>(block.bytes().size()));
    }
    compress_archive_block(blocks_, archived_count_, block.bytes(), std::move(end_offsets),
                           archive_scratch_);
    for (size_t i = 0; i < records; ++i) (void)durable_.pop_front();
    left -= records;
    block = sim::CompactWriter(std::move(block).take());
    end_offsets = {};
    if (left > 0) end_offsets.reserve(std::min(left, ARCHIVE_BLOCK_RECORDS));
  }
  archive_scratch_.raw = std::move(block).take();
  archive_scratch_.raw.clear();
}

void CausalStore::route_by_tier(CausalRecord record) {
  switch (record.tier) {
    case RecordTier::Frame:
      frame_.push(record);
      return;
    case RecordTier::Diagnostic:
      diagnostic_.push(record);
      return;
    case RecordTier::Durable:
      break;
  }
  durable_.push_back(std::move(record));
}

void CausalStore::trim_rings() {
  // The index is rebuilt afterwards, so dropped records need no unindexing.
  while (diagnostic_.size() > diagnostic_capacity_) {
    diagnostic_.pop_front();
    diagnostic_evicted_ = sat_inc(diagnostic_evicted_);
  }
  while (frame_.size() > frame_capacity_) {
    frame_.pop_front();
    frame_evicted_ = sat_inc(frame_evicted_);
  }
}

void CausalStore::index_all() {
  SubjectIndex index;
  CausalRecordIter it = iter();
  while (const CausalRecord* r = it.next()) {
    index.set(r->subject, r->seq);
    for (const SubjectRef& s : r->related) index.set(s, r->seq);
  }
  subject_index_ = std::move(index);
}

void CausalStore::rebuild() {
  lookup_index_.reset();
  RecordRing taken = std::move(durable_);
  while (!taken.empty()) route_by_tier(taken.take_front());
  trim_rings();
  compact();
  index_all();
}

std::optional<uint64_t> CausalStore::indexed_seq(const SubjectRef& subject) const {
  return subject_index_.find(subject);
}

CausalRecordIter CausalStore::iter() const { return CausalRecordIter(*this); }

CausalRecordIter::CausalRecordIter(const CausalStore& store)
    : store_(&store),
      archive_back_(store.archived_count_),
      durable_back_(store.durable_.size()),
      diagnostic_back_(store.diagnostic_.size()),
      frame_back_(store.frame_.size()) {}

void CausalRecordIter::drop_archive_slots_when_met() {
  // Once the two ends meet, a slot may still hold the record the other end just took.
  if (archive_front_ == archive_back_) {
    ahead_.reset();
    behind_.reset();
  }
}

ArchiveBlockReader* CausalRecordIter::streamed_block(uint64_t index, size_t& k) {
  const std::vector<ArchiveBlock>& blocks = store_->blocks_;
  if (index < write_block_first_ || index >= write_block_end_) {
    const size_t position = archive_block_holding(blocks, index);
    write_block_first_ = position == 0 ? 0 : blocks[position - 1].cumulative_count;
    write_block_end_ = blocks[position].cumulative_count;
    streamed_.reset();
    if (blocks[position].raw_len > SAVE_STREAMED_BLOCK_BYTES) {
      // Only the records being copied stay inflated, and the stretch read ahead of them.
      streamed_.emplace(blocks, position, 0);
    }
  }
  k = static_cast<size_t>(index - write_block_first_);
  return streamed_ ? &*streamed_ : nullptr;
}

uint64_t CausalRecordIter::archived_seq_to_write(uint64_t index) {
  size_t k = 0;
  if (ArchiveBlockReader* reader = streamed_block(index, k)) return reader->seq(k);
  return load_archived_seq(store_->blocks_, index, ahead_cache_);
}

std::span<const uint8_t> CausalRecordIter::archived_encoding_to_write(uint64_t index) {
  size_t k = 0;
  if (ArchiveBlockReader* reader = streamed_block(index, k)) return reader->encoding(k);
  return load_archived_encoding(store_->blocks_, index, ahead_cache_);
}

const CausalRecord* CausalRecordIter::next() { return take_front(nullptr); }

bool CausalRecordIter::write_next(sim::CompactWriter& writer) {
  std::span<const uint8_t> encoded;
  if (const CausalRecord* r = take_front(&encoded)) {
    sim::compact_write(writer, *r);
    return true;
  }
  if (encoded.empty()) return false;
  writer.write_raw(encoded);
  return true;
}

const CausalRecord* CausalRecordIter::take_front(std::span<const uint8_t>* encoded) {
  const CausalStore& s = *store_;
  enum class From { None, Archive, Durable, Diagnostic, Frame } from = From::None;
  const CausalRecord* best = nullptr;
  uint64_t best_seq = 0;
  // Asked for encodings, an archived record takes its turn by its seq alone and is yielded as
  // the encoding it is kept as.
  const bool archive_encoded = encoded != nullptr && !ahead_;
  if (archive_front_ < archive_back_) {
    if (archive_encoded) {
      best_seq = archived_seq_to_write(archive_front_);
    } else {
      if (!ahead_) ahead_ = load_archived_record(s.blocks_, archive_front_, ahead_cache_);
      best = &*ahead_;
    }
    from = From::Archive;
  } else if (durable_front_ < durable_back_) {
    best = &s.durable_[durable_front_];
    from = From::Durable;
  }
  if (best != nullptr) best_seq = best->seq;
  // Strictly smaller only: on equal seqs the earlier source keeps its turn.
  if (diagnostic_front_ < diagnostic_back_) {
    const uint64_t head = s.diagnostic_.seq(diagnostic_front_);
    if (from == From::None || head < best_seq) {
      best_seq = head;
      from = From::Diagnostic;
    }
  }
  if (frame_front_ < frame_back_) {
    const uint64_t head = s.frame_.seq(frame_front_);
    if (from == From::None || head < best_seq) {
      best_seq = head;
      from = From::Frame;
    }
  }
  switch (from) {
    case From::None:
      return nullptr;
    case From::Archive:
      if (archive_encoded) {
        *encoded = archived_encoding_to_write(archive_front_);
        ++archive_front_;
        drop_archive_slots_when_met();
        return nullptr;
      }
      yielded_ = std::move(*ahead_);
      ahead_.reset();
      ++archive_front_;
      drop_archive_slots_when_met();
      return &yielded_;
    case From::Durable:
      ++durable_front_;
      return best;
    case From::Diagnostic:
    case From::Frame: {
      const EncodedRecordRing& ring = from == From::Frame ? s.frame_ : s.diagnostic_;
      const size_t at = from == From::Frame ? frame_front_++ : diagnostic_front_++;
      if (encoded != nullptr) {
        *encoded = ring.encoded(at);
        return nullptr;
      }
      ring.read(at, yielded_);
      return &yielded_;
    }
  }
  return nullptr;
}

const CausalRecord* CausalRecordIter::next_back() { return take_back(nullptr); }

const CausalRecord* CausalRecordIter::next_back_for(const WhyQuery& query) {
  return take_back(&query);
}

const CausalRecord* CausalRecordIter::take_back(const WhyQuery* query) {
  const CausalStore& s = *store_;
  for (;;) {
    enum class From {
      None,
      Archive,
      Passed,
      Durable,
      Diagnostic,
      DiagnosticPassed,
      Frame,
      FramePassed
    } from = From::None;
    uint64_t best_seq = 0;
    if (query != nullptr) {
      pass_runs_ruled_out(s.frame_, frame_front_, frame_back_, frame_pass_, *query);
      pass_runs_ruled_out(s.diagnostic_, diagnostic_front_, diagnostic_back_, diagnostic_pass_,
                          *query);
    }
    // Going backwards the frame ring wins ties, then the diagnostic ring, then the archive side.
    // A ring's records passed over unread wait at its back by their least seq, as archived ones
    // do.
    if (frame_pass_.passed_min) {
      best_seq = *frame_pass_.passed_min;
      from = From::FramePassed;
    } else if (frame_front_ < frame_back_) {
      best_seq = s.frame_.seq(frame_back_ - 1);
      from = From::Frame;
    }
    const bool diagnostic_passed = diagnostic_pass_.passed_min.has_value();
    if (diagnostic_passed || diagnostic_front_ < diagnostic_back_) {
      const uint64_t tail = diagnostic_passed ? *diagnostic_pass_.passed_min
                                              : s.diagnostic_.seq(diagnostic_back_ - 1);
      if (from == From::None || tail > best_seq) {
        best_seq = tail;
        from = diagnostic_passed ? From::DiagnosticPassed : From::Diagnostic;
      }
    }
    From tail_from = From::None;
    uint64_t tail_seq = 0;
    if (durable_front_ < durable_back_) {
      tail_seq = s.durable_[durable_back_ - 1].seq;
      tail_from = From::Durable;
    } else {
      if (query != nullptr) pass_blocks_ruled_out(*query);
      if (passed_min_) {
        tail_seq = *passed_min_;
        tail_from = From::Passed;
      } else if (archive_front_ < archive_back_) {
        // A query judges an archived record by its leading fields before decoding it whole.
        if (!behind_ && query == nullptr) {
          behind_ = load_archived_record(s.blocks_, archive_back_ - 1, behind_cache_);
        }
        tail_seq =
            behind_ ? behind_->seq : load_archived_seq(s.blocks_, archive_back_ - 1, behind_cache_);
        tail_from = From::Archive;
      }
    }
    if (tail_from != From::None && (from == From::None || tail_seq > best_seq)) from = tail_from;
    switch (from) {
      case From::None:
        return nullptr;
      case From::Passed:
        passed_min_.reset();
        continue;
      case From::DiagnosticPassed:
        diagnostic_pass_.passed_min.reset();
        continue;
      case From::FramePassed:
        frame_pass_.passed_min.reset();
        continue;
      case From::Archive: {
        --archive_back_;
        if (behind_) {
          yielded_ = std::move(*behind_);
          behind_.reset();
          drop_archive_slots_when_met();
          if (query != nullptr && !may_answer(yielded_, *query)) continue;
          return &yielded_;
        }
        const std::span<const uint8_t> encoding =
            load_archived_encoding(s.blocks_, archive_back_, behind_cache_);
        read_record_head(encoding, ring_head_);
        drop_archive_slots_when_met();
        if (!may_answer(ring_head_, *query)) continue;
        auto record = decode_causal_record(encoding);
        if (!record) fatal("causal archive bytes were produced from a validated record");
        yielded_ = std::move(*record);
        return &yielded_;
      }
      case From::Durable:
        --durable_back_;
        return &s.durable_[durable_back_];
      case From::Diagnostic:
      case From::Frame: {
        const EncodedRecordRing& ring = from == From::Frame ? s.frame_ : s.diagnostic_;
        const size_t at = from == From::Frame ? --frame_back_ : --diagnostic_back_;
        if (query != nullptr) {
          ring.read_head(at, ring_head_);
          if (!may_answer(ring_head_, *query)) continue;
        }
        ring.read(at, yielded_);
        return &yielded_;
      }
    }
    return nullptr;
  }
}

void CausalRecordIter::pass_blocks_ruled_out(const WhyQuery& query) {
  const std::vector<ArchiveBlock>& blocks = store_->blocks_;
  while (archive_front_ < archive_back_ && archive_back_ <= judged_from_ && !behind_) {
    // Cumulative counts ascend strictly: the first block whose count passes the index holds it.
    const auto block =
        std::upper_bound(blocks.begin(), blocks.end(), archive_back_ - 1,
                         [](uint64_t i, const ArchiveBlock& b) { return i < b.cumulative_count; });
    const uint64_t first = block == blocks.begin() ? 0 : std::prev(block)->cumulative_count;
    // Only a whole block neither end has begun is passed over.
    if (block->cumulative_count != archive_back_ || first < archive_front_ ||
        block->summary.may_answer(query)) {
      judged_from_ = first;
      return;
    }
    passed_min_ = std::min(passed_min_.value_or(UINT64_MAX), block->summary.min_seq());
    archive_back_ = first;
    drop_archive_slots_when_met();
  }
}

void CausalRecordIter::pass_runs_ruled_out(const EncodedRecordRing& ring, size_t front,
                                           size_t& back, RingPass& pass, const WhyQuery& query) {
  while (front < back && back <= pass.judged_from) {
    const auto run = ring.run_ending_at(back);
    // Only a whole run neither end has begun is passed over; a record no summary covers yet is
    // read on its own.
    if (!run) {
      pass.judged_from = back - 1;
      return;
    }
    if (run->first < front || run->summary->may_answer(query)) {
      pass.judged_from = run->first;
      return;
    }
    pass.passed_min = std::min(pass.passed_min.value_or(UINT64_MAX), run->summary->min_seq());
    back = run->first;
  }
}

void write_causal_store_head(sim::CompactWriter& writer, const CausalStore& store) {
  const SavedStoreHead head{
      store.diagnostic_capacity(), store.frame_capacity(), store.diagnostic_evicted(),
      store.frame_evicted(),       store.next_seq(),       store.record_count()};
  sim::compact_write(writer, head);
}

void write_causal_store(sim::CompactWriter& writer, const CausalStore& store) {
  write_causal_store(writer, store, [] { return true; });
}

std::vector<uint8_t> encode_causal_store(const CausalStore& store) {
  sim::CompactWriter writer;
  write_causal_store(writer, store);
  return std::move(writer).take();
}

}  // namespace velmora::causality
