#include "causal_store.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "encoding/compact_codec.h"
#include "fatal.h"
#include "numeric.h"
#include "record_codec.h"
#include "record_head.h"
#include "saved_record_scan.h"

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

  const uint64_t seq = next_seq_;
  next_seq_ = sat_inc(next_seq_);

  // A ring record is written into the store's one staged record, which keeps it after its ring
  // has encoded it; a durable one ends up at the back of its queue, as compaction keeps the
  // newest.
  const CausalRecord* stored = nullptr;
  if (draft.tier != RecordTier::Durable && !ring_staged_.record) {
    ring_staged_.record = std::make_unique<CausalRecord>();
  }
  switch (draft.tier) {
    case RecordTier::Frame:
      write_record_slot<Copy, Exchange>(*ring_staged_.record, seq, draft);
      frame_.push(*ring_staged_.record);
      evict_over_capacity(frame_, frame_capacity_, frame_evicted_);
      stored = ring_staged_.record.get();
      break;
    case RecordTier::Diagnostic:
      write_record_slot<Copy, Exchange>(*ring_staged_.record, seq, draft);
      diagnostic_.push(*ring_staged_.record);
      evict_over_capacity(diagnostic_, diagnostic_capacity_, diagnostic_evicted_);
      stored = ring_staged_.record.get();
      break;
    case RecordTier::Durable:
      // Room for as many records as compaction lets the queue hold, taken at once: the slots
      // then never move, and memory the queue does not reach is never touched.
      if (durable_.capacity() == 0) durable_.reserve(MAX_DURABLE_RECORDS + 1);
      write_record_slot<Copy, Exchange>(durable_.push_slot(), seq, draft);
      compact();
      stored = &durable_.back();
      break;
  }
  subject_index_.set(stored->subject, seq);
  for (const SubjectRef& s : stored->related) subject_index_.set(s, seq);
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

struct CausalStore::ArchivedSubjects {
  std::vector<uint64_t> seqs;
  std::vector<size_t> subject_ends;  // per record: where its subjects end in `subjects`
  std::vector<SubjectRef> subjects;  // per record: its subject, then its related subjects

  void note(uint64_t seq, const SubjectRef& subject, std::span<const SubjectRef> related) {
    seqs.push_back(seq);
    subjects.push_back(subject);
    subjects.insert(subjects.end(), related.begin(), related.end());
    subject_ends.push_back(subjects.size());
  }
  void note(const CausalRecord& r) { note(r.seq, r.subject, r.related); }
};

// An archive block filled from saved records. While its records lie next to each other in the
// input as their own encodings, the block is that stretch of the input; from the first record
// that does not, its bytes are copied into room taken at once and left unfilled until written.
struct CausalStore::SavedBlock {
  std::span<const uint8_t> input;  // all the input, or empty when it is not known
  bool in_place = false;
  size_t begin = 0;  // in place: where the block starts in the input
  size_t size = 0;   // the block's bytes so far
  std::unique_ptr<uint8_t[]> room;
  size_t room_size = 0;
  // The length of the stretch of input from the block's first record to the end of its last:
  // the block's bytes never exceed it.
  size_t bound = 0;
  std::vector<uint32_t> end_offsets;

  // Starts a block whose records lie in the `stretch` bytes of input from `first` on.
  void open(size_t first, size_t stretch) {
    bound = stretch;
    size = 0;
    end_offsets.clear();
    end_offsets.reserve(ARCHIVE_BLOCK_RECORDS);
    in_place = !input.empty();
    begin = first;
    if (!in_place) make_room();
  }
  void make_room() {
    if (room_size >= bound) return;
    room = std::make_unique_for_overwrite<uint8_t[]>(bound);
    room_size = bound;
  }
  // Copies what the block holds so far out of the input, to go on in its own room.
  void leave_input() {
    make_room();
    std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(begin), size, room.get());
    in_place = false;
  }
  std::span<const uint8_t> bytes() const {
    return in_place ? input.subspan(begin, size) : std::span<const uint8_t>(room.get(), size);
  }
};

void CausalStore::archive_saved_record(sim::CompactReader& reader, SavedRecordScan& scan,
                                       SavedBlock& block, ArchivedSubjects& noted) {
  const size_t start = reader.position();
  scan_saved_record(reader, scan);
  if (reader.failed()) return;
  const size_t length = reader.position() - start;
  // In place, the block goes on only with a record that starts where the one before ended.
  if (!block.in_place || !scan.canonical || start != block.begin + block.size) {
    if (block.in_place) block.leave_input();
    reader.rewind(start);
    if (scan.canonical) {
      // The bytes as they lie are the record's encoding: checked by the scan, copied once.
      reader.read_raw(std::span<uint8_t>(block.room.get() + block.size, length));
      block.size += length;
    } else {
      // A longer form than needed of some number: the block holds the record's own encoding,
      // as compaction would write it, which is shorter than the saved one.
      CausalRecord record;
      sim::compact_read(reader, record);
      const std::vector<uint8_t> encoded = sim::to_compact_bytes(record);
      if (encoded.size() > length) fatal("a record's encoding is never longer than its saved form");
      std::copy(encoded.begin(), encoded.end(), block.room.get() + block.size);
      block.size += encoded.size();
    }
  } else {
    block.size += length;
  }
  // End offsets are 32-bit.
  if (block.size > std::numeric_limits<uint32_t>::max()) {
    fatal("one causal archive block must remain smaller than 4 GiB");
  }
  noted.note(scan.seq, scan.subject, scan.related);
  block.end_offsets.push_back(static_cast<uint32_t>(block.size));
  if (block.end_offsets.size() == ARCHIVE_BLOCK_RECORDS) close_saved_block(block);
}

bool CausalStore::push_saved_ring_record(sim::CompactReader& reader, std::span<const uint8_t> input,
                                         SavedRecordScan& scan) {
  const size_t start = reader.position();
  size_t end = 0;
  if (input.empty() || !scan_encoded_record(input, start, scan, end)) {
    scan_saved_record(reader, scan);
    if (reader.failed()) return true;
    end = reader.position();
    reader.rewind(start);
  }
  if (scan.tier == RecordTier::Durable || !scan.canonical) return false;
  const size_t length = end - start;
  // The bytes as they lie are the record's encoding: checked by the scan, copied once.
  EncodedRecordRing& ring = scan.tier == RecordTier::Frame ? frame_ : diagnostic_;
  reader.read_raw(ring.push_room(length));
  trim_rings();
  return true;
}

void CausalStore::close_saved_block(SavedBlock& block) {
  if (block.end_offsets.empty()) return;
  compress_archive_block(blocks_, archived_count_, block.bytes(), std::move(block.end_offsets),
                         archive_scratch_);
  block.end_offsets = {};
  block.size = 0;
}

void CausalStore::archive_oldest(size_t count, ArchivedSubjects* noted) {
  // A first block is given room for records of a typical size up front rather than growing by
  // doubling, which would copy what it held each time; memory it does not reach is not touched.
  if (archive_scratch_.raw.capacity() == 0) {
    archive_scratch_.raw.reserve(std::min(count, ARCHIVE_BLOCK_RECORDS) * TYPICAL_RECORD_BYTES);
  }
  sim::CompactWriter block(std::move(archive_scratch_.raw));
  std::vector<uint32_t> end_offsets;
  end_offsets.reserve(ARCHIVE_BLOCK_RECORDS);
  for (size_t i = 0; i < count; ++i) {
    const CausalRecord& oldest = durable_.pop_front();
    if (noted != nullptr) noted->note(oldest);
    sim::compact_write(block, oldest);
    // End offsets are 32-bit.
    if (block.bytes().size() > std::numeric_limits<uint32_t>::max()) {
      fatal("one causal archive block must remain smaller than 4 GiB");
    }
    end_offsets.push_back(static_cast<uint32_t>(block.bytes().size()));
    if (end_offsets.size() == ARCHIVE_BLOCK_RECORDS) {
      compress_archive_block(blocks_, archived_count_, block.bytes(), std::move(end_offsets),
                             archive_scratch_);
      block = sim::CompactWriter(std::move(block).take());
      end_offsets = {};
      end_offsets.reserve(ARCHIVE_BLOCK_RECORDS);
    }
  }
  if (!end_offsets.empty()) {
    compress_archive_block(blocks_, archived_count_, block.bytes(), std::move(end_offsets),
                           archive_scratch_);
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

void CausalStore::index_all(const ArchivedSubjects& archived) {
  // The merge of CausalRecordIter::next over the same four sources, with the archived side read
  // from `archived`: the index keeps, for each subject, the seq of the last record naming it in
  // that order, which is not the greatest seq when saved records came out of order.
  SubjectIndex index;
  const size_t archived_count = archived.seqs.size();
  size_t archive = 0;
  size_t durable = 0;
  size_t diagnostic = 0;
  size_t frame = 0;
  // The seq of the ring record at each *_seq_at, while it waits for its turn.
  constexpr size_t NONE = std::numeric_limits<size_t>::max();
  size_t diagnostic_seq_at = NONE;
  size_t frame_seq_at = NONE;
  uint64_t diagnostic_seq = 0;
  uint64_t frame_seq = 0;
  SubjectRef subject;
  std::vector<SubjectRef> related;
  for (;;) {
    enum class From { None, Archive, Durable, Diagnostic, Frame } from = From::None;
    uint64_t best = 0;
    if (archive < archived_count) {
      best = archived.seqs[archive];
      from = From::Archive;
    } else if (durable < durable_.size()) {
      best = durable_[durable].seq;
      from = From::Durable;
    }
    // Strictly smaller only, as the iterator does. A ring's next seq is read once per record.
    if (diagnostic < diagnostic_.size()) {
      if (diagnostic_seq_at != diagnostic) {
        diagnostic_seq = diagnostic_.seq(diagnostic);
        diagnostic_seq_at = diagnostic;
      }
      if (from == From::None || diagnostic_seq < best) {
        best = diagnostic_seq;
        from = From::Diagnostic;
      }
    }
    if (frame < frame_.size()) {
      if (frame_seq_at != frame) {
        frame_seq = frame_.seq(frame);
        frame_seq_at = frame;
      }
      if (from == From::None || frame_seq < best) {
        best = frame_seq;
        from = From::Frame;
      }
    }
    const CausalRecord* r = nullptr;
    switch (from) {
      case From::None:
        subject_index_ = std::move(index);
        return;
      case From::Archive: {
        const size_t begin = archive == 0 ? 0 : archived.subject_ends[archive - 1];
        const size_t end = archived.subject_ends[archive];
        for (size_t i = begin; i < end; ++i) index.set(archived.subjects[i], best);
        ++archive;
        continue;
      }
      case From::Durable:
        r = &durable_[durable++];
        break;
      case From::Diagnostic:
      case From::Frame: {
        const EncodedRecordRing& ring = from == From::Frame ? frame_ : diagnostic_;
        size_t& at = from == From::Frame ? frame : diagnostic;
        ring.read_subjects(at++, subject, related);
        index.set(subject, best);
        for (const SubjectRef& s : related) index.set(s, best);
        continue;
      }
    }
    index.set(r->subject, r->seq);
    for (const SubjectRef& s : r->related) index.set(s, r->seq);
  }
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
  if (archive_front_ < archive_back_) {
    if (!ahead_) ahead_ = load_archived_record(s.blocks_, archive_front_, ahead_cache_);
    best = &*ahead_;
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
    enum class From { None, Archive, Passed, Durable, Diagnostic, Frame } from = From::None;
    uint64_t best_seq = 0;
    // Going backwards the frame ring wins ties, then the diagnostic ring, then the archive side.
    if (frame_front_ < frame_back_) {
      best_seq = s.frame_.seq(frame_back_ - 1);
      from = From::Frame;
    }
    if (diagnostic_front_ < diagnostic_back_) {
      const uint64_t tail = s.diagnostic_.seq(diagnostic_back_ - 1);
      if (from == From::None || tail > best_seq) {
        best_seq = tail;
        from = From::Diagnostic;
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

namespace {

// Moves past one saved record with the refusals of a skip, keeping only its seq, tick and tier
// in the record it visits. The event name is passed over by its length alone: the read that
// follows checks it.
class TierPeek {
 public:
  explicit TierPeek(sim::CompactReader& r) : r_(r), skip_(r) {}
  template <class T>
  void operator()(T& field) {
    if constexpr (std::is_same_v<T, std::string>) {
      if (!r_.failed()) r_.skip_byte_string();
    } else if constexpr (std::is_same_v<T, uint64_t>) {
      if (!r_.failed()) field = r_.read_unsigned<uint64_t>();
    } else {
      skip_(field);
    }
  }
  template <class T, class Form>
  void operator()(T& field, const Form& form) {
    if constexpr (std::is_same_v<T, RecordTier>) {
      if (!r_.failed()) sim::compact_read(r_, field, form);
    } else {
      skip_(field, form);
    }
  }

 private:
  sim::CompactReader& r_;
  sim::CompactFieldSkipper skip_;
};

// The saved form's head, in wire order.
struct SavedStoreHead {
  uint64_t diagnostic_capacity = 0;
  uint64_t frame_capacity = 0;
  uint64_t diagnostic_evicted = 0;
  uint64_t frame_evicted = 0;
  uint64_t next_seq = 0;
  uint64_t record_count = 0;

  template <class V>
  void visit(V& v) {
    v(diagnostic_capacity);
    v(frame_capacity);
    v(diagnostic_evicted);
    v(frame_evicted);
    v(next_seq);
    v(record_count);
  }
};

}  // namespace

void write_causal_store_head(sim::CompactWriter& writer, const CausalStore& store) {
  const SavedStoreHead head{
      store.diagnostic_capacity(), store.frame_capacity(), store.diagnostic_evicted(),
      store.frame_evicted(),       store.next_seq(),       store.record_count()};
  sim::compact_write(writer, head);
}

void write_causal_store(sim::CompactWriter& writer, const CausalStore& store) {
  write_causal_store(writer, store, [] { return true; });
}

void read_causal_store(sim::CompactReader& reader, CausalStore& store) {
  CausalStore::read_saved(reader, {}, store);
}

void CausalStore::read_saved(sim::CompactReader& reader, std::span<const uint8_t> input,
                             CausalStore& store) {
  SavedStoreHead head;
  sim::compact_read(reader, head);
  CausalStore restored;
  restored.diagnostic_capacity_ = std::max<uint64_t>(head.diagnostic_capacity, 1);
  restored.frame_capacity_ = std::max<uint64_t>(head.frame_capacity, 1);
  restored.diagnostic_evicted_ = head.diagnostic_evicted;
  restored.frame_evicted_ = head.frame_evicted;
  restored.next_seq_ = head.next_seq;
  // Where each durable record starts, in input order: the oldest of them, all but the newest
  // KEPT_DURABLE_RECORDS once there are more than MAX_DURABLE_RECORDS, are the ones compaction
  // archives, and they go into their blocks as their bytes lie. The others are read whole; the
  // records between them go into their rings as their bytes lie.
  std::vector<size_t> durable_at;
  size_t to_archive = 0;
  // Each queue is given room at once for the records of its tier that the input holds, as many
  // as it can come to hold, and a ring for their saved bytes, which their encodings never
  // exceed: grown step by step, a ring holds its records twice while it moves them. The room
  // comes from a pass over the records themselves, never from the declared count alone.
  SavedRecordScan scan;
  // When the saved records come in seq order and the rings drop none of them, the index that
  // a merged read of the store builds names, for each subject, the greatest seq of a record
  // naming it, as a read in input order does: the index is then built as the records arrive,
  // with no second read of the rings.
  bool index_as_read = false;
  {
    sim::CompactReader ahead = reader;
    uint64_t held[3] = {0, 0, 0};
    size_t held_bytes[3] = {0, 0, 0};
    bool ascending = true;
    uint64_t last_seq = 0;
    CausalRecord scratch;
    // A record that lies in memory as its own encoding, the commonest, is scanned on its bytes,
    // its texts passed over by their length (the read checks them); any other by the reader.
    size_t position = reader.position();
    bool walked = !reader.failed();
    for (uint64_t i = 0; i < head.record_count && walked; ++i) {
      const size_t start = position;
      size_t end = 0;
      if (!input.empty() && scan_encoded_record(input, start, scan, end, false)) {
        scratch.seq = scan.seq;
        scratch.tier = scan.tier;
        position = end;
      } else if (input.empty()) {
        TierPeek peek(ahead);
        scratch.visit(peek);
        walked = !ahead.failed();
        position = ahead.position();
      } else {
        sim::CompactReader rest(input.subspan(start));
        TierPeek peek(rest);
        scratch.visit(peek);
        walked = !rest.failed();
        position = start + rest.position();
      }
      if (!walked) break;
      if (scratch.seq < last_seq) ascending = false;
      last_seq = scratch.seq;
      ++held[static_cast<size_t>(scratch.tier)];
      held_bytes[static_cast<size_t>(scratch.tier)] += position - start;
      if (scratch.tier == RecordTier::Durable) durable_at.push_back(start);
    }
    if (walked) {
      const auto room = [&](RecordTier tier, uint64_t most) {
        return static_cast<size_t>(std::min(held[static_cast<size_t>(tier)], most));
      };
      if (durable_at.size() > MAX_DURABLE_RECORDS) {
        to_archive = durable_at.size() - KEPT_DURABLE_RECORDS;
      }
      restored.durable_.reserve(static_cast<size_t>(std::min<uint64_t>(
          durable_at.size() - to_archive, MAX_DURABLE_RECORDS + ARCHIVE_BLOCK_RECORDS)));
      // A ring holds one record past its capacity between a push and its trim.
      restored.diagnostic_.reserve(
          room(RecordTier::Diagnostic, sat_inc(restored.diagnostic_capacity_)),
          held_bytes[static_cast<size_t>(RecordTier::Diagnostic)]);
      restored.frame_.reserve(room(RecordTier::Frame, sat_inc(restored.frame_capacity_)),
                              held_bytes[static_cast<size_t>(RecordTier::Frame)]);
      index_as_read =
          ascending &&
          held[static_cast<size_t>(RecordTier::Diagnostic)] <= restored.diagnostic_capacity_ &&
          held[static_cast<size_t>(RecordTier::Frame)] <= restored.frame_capacity_;
    }
  }
  SubjectIndex index;
  const auto index_read = [&](uint64_t seq, const SubjectRef& subject,
                              std::span<const SubjectRef> related) {
    if (!index_as_read) return;
    index.set(subject, seq);
    for (const SubjectRef& s : related) index.set(s, seq);
  };
  CausalStore::ArchivedSubjects archived;
  CausalStore::SavedBlock block;
  block.input = input;
  size_t archived_read = 0;
  size_t durable_read = 0;
  // Nothing is reserved on the strength of the count: records are kept only as they arrive, so
  // a count the input cannot back runs out of input first.
  for (uint64_t i = 0; i < head.record_count && !reader.failed(); ++i) {
    const size_t start = reader.position();
    const bool durable = durable_read < durable_at.size() && start == durable_at[durable_read];
    if (durable) ++durable_read;
    if (durable && archived_read < to_archive) {
      if (archived_read % ARCHIVE_BLOCK_RECORDS == 0) {
        // The block's last record ends before the next durable record starts, and one always
        // follows: the newest durable records are kept.
        const size_t next = std::min(archived_read + ARCHIVE_BLOCK_RECORDS, to_archive);
        block.open(durable_at[archived_read], durable_at[next] - durable_at[archived_read]);
      }
      restored.archive_saved_record(reader, scan, block, archived);
      if (!reader.failed()) index_read(scan.seq, scan.subject, scan.related);
      if (++archived_read == to_archive) restored.close_saved_block(block);
      continue;
    }
    if (!durable && restored.push_saved_ring_record(reader, input, scan)) {
      if (!reader.failed()) index_read(scan.seq, scan.subject, scan.related);
      continue;
    }
    CausalRecord record;
    sim::compact_read(reader, record);
    if (reader.failed()) break;
    index_read(record.seq, record.subject, record.related);
    // Routing and trimming as the records arrive gives the rings and eviction counts that
    // routing all and trimming at the end would. Durable records beyond those known to be
    // archived are archived a whole block at a time once that block is certain to be, so a long
    // history is never held decoded all at once; the blocks come out as one compaction at the
    // end would cut them.
    restored.route_by_tier(std::move(record));
    restored.trim_rings();
    if (restored.durable_.size() == MAX_DURABLE_RECORDS + ARCHIVE_BLOCK_RECORDS) {
      restored.archive_oldest(ARCHIVE_BLOCK_RECORDS, &archived);
    }
  }
  if (reader.failed()) return;
  // What rebuild() would do now, without its work that the reading above has already done: the
  // records are routed and the rings trimmed, and the archived records were read just before
  // they were encoded, so the index takes their subjects from there rather than inflating every
  // block again.
  const size_t durable = restored.durable_.size();
  if ((restored.archived_count_ > 0 && durable > KEPT_DURABLE_RECORDS) ||
      durable > MAX_DURABLE_RECORDS) {
    restored.archive_oldest(durable - KEPT_DURABLE_RECORDS, &archived);
    // The archived records stay in the ring's slots for reuse; a restored store starts without
    // them, as a freshly routed one would.
    RecordRing live;
    live.reserve(restored.durable_.size());
    while (!restored.durable_.empty()) live.push_back(restored.durable_.take_front());
    restored.durable_ = std::move(live);
  }
  if (index_as_read) {
    restored.subject_index_ = std::move(index);
  } else {
    restored.index_all(archived);
  }
  store = std::move(restored);
}

void skip_causal_store(sim::CompactReader& reader) {
  SavedStoreHead head;
  sim::compact_read(reader, head);
  // One scratch record for all of them: a skip writes only its scalar fields, and building and
  // freeing a record for each of millions of records costs more than skipping it.
  CausalRecord scratch;
  for (uint64_t i = 0; i < head.record_count && !reader.failed(); ++i) {
    sim::CompactSkip<CausalRecord>::skip(reader, scratch);
  }
}

std::vector<uint8_t> encode_causal_store(const CausalStore& store) {
  sim::CompactWriter writer;
  write_causal_store(writer, store);
  return std::move(writer).take();
}

Result<CausalStore, sim::EncodingError> decode_causal_store(std::span<const uint8_t> bytes) {
  sim::CompactReader reader(bytes);
  CausalStore store;
  CausalStore::read_saved(reader, bytes, store);
  if (auto e = reader.finish()) return Fail{*e};
  return store;
}

}  // namespace velmora::causality
