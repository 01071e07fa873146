/*
 * Keeps causal records in encoded form in one byte buffer used as a ring, with a second ring of
 * start offsets and a third of summaries, one per run of RING_SUMMARY_RECORDS records. A push
 * finds an unbroken stretch for the encoding, notes its start and adds its keys to the newest
 * run's summary; a pop drops the oldest start and frees its bytes for later pushes. Live bytes lie
 * in one stretch, or in two once writing has started again at the front. The newest record may
 * wait for its summary, which is settled before the next push or pop.
 */
#include "encoded_record_ring.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <optional>
#include <utility>

#include "encoding/compact_codec.h"
#include "fatal.h"
#include "numeric.h"
#include "record_head.h"

namespace velmora::causality {

EncodedRecordRing::EncodedRecordRing(const EncodedRecordRing& other) : count_(other.count_) {
  // An empty source passes on neither its spare room nor its expected record count.
  if (count_ == 0) return;
  // The live stretch, then what wrapped to the front, packed from the first byte.
  const size_t front = other.start_of(0);
  const size_t first_end = other.wrapped_ ? other.wrap_end_ : other.end_;
  const size_t first = first_end - front;
  const size_t live = other.live_bytes();
  bytes_ = std::make_unique_for_overwrite<uint8_t[]>(live);
  byte_capacity_ = live;
  std::copy(other.bytes_.get() + front, other.bytes_.get() + first_end, bytes_.get());
  if (other.wrapped_) {
    std::copy(other.bytes_.get(), other.bytes_.get() + other.end_, bytes_.get() + first);
  }
  starts_.resize(count_);
  for (size_t i = 0; i < count_; ++i) {
    const size_t s = other.start_of(i);
    // A start before the oldest one belongs to the wrapped part and now follows the first stretch.
    // With the oldest at 60 and the first stretch ending at 100, start 70 becomes 10 and start 0
    // becomes 40.
    starts_[i] = other.wrapped_ && s < front ? s + first : s - front;
  }
  end_ = live;
  summaries_.reserve(other.summary_count_);
  for (size_t run = 0; run < other.summary_count_; ++run) {
    summaries_.push_back(other.summaries_[other.summary_slot(run)]);
  }
  summary_count_ = other.summary_count_;
  // The oldest run keeps its count of dropped records, so run boundaries fall on the same records
  // as in the source.
  run_lead_ = other.run_lead_;
  newest_run_keys_ = other.newest_run_keys_;
  expected_records_ = other.expected_records_;
  newest_unsummarised_ = other.newest_unsummarised_;
}

EncodedRecordRing& EncodedRecordRing::operator=(const EncodedRecordRing& other) {
  // The copy is finished before anything here is replaced, so a failed allocation leaves this ring
  // as it was.
  if (this != &other) *this = EncodedRecordRing(other);
  return *this;
}

EncodedRecordRing::EncodedRecordRing(EncodedRecordRing&& other) noexcept
    : bytes_(std::move(other.bytes_)),
      byte_capacity_(other.byte_capacity_),
      starts_(std::move(other.starts_)),
      head_(other.head_),
      count_(other.count_),
      end_(other.end_),
      wrapped_(other.wrapped_),
      wrap_end_(other.wrap_end_),
      summaries_(std::move(other.summaries_)),
      summary_head_(other.summary_head_),
      summary_count_(other.summary_count_),
      run_lead_(other.run_lead_),
      newest_run_keys_(other.newest_run_keys_),
      newest_unsummarised_(other.newest_unsummarised_),
      expected_records_(other.expected_records_) {
  // Moving leaves the source's counts and offsets in place, and they would describe bytes it no
  // longer owns; clearing makes it a valid empty ring.
  other.clear();
}

EncodedRecordRing& EncodedRecordRing::operator=(EncodedRecordRing&& other) noexcept {
  // Without this test a self-move would end by clearing the ring itself.
  if (this != &other) {
    bytes_ = std::move(other.bytes_);
    byte_capacity_ = other.byte_capacity_;
    starts_ = std::move(other.starts_);
    head_ = other.head_;
    count_ = other.count_;
    end_ = other.end_;
    wrapped_ = other.wrapped_;
    wrap_end_ = other.wrap_end_;
    summaries_ = std::move(other.summaries_);
    summary_head_ = other.summary_head_;
    summary_count_ = other.summary_count_;
    run_lead_ = other.run_lead_;
    newest_run_keys_ = other.newest_run_keys_;
    expected_records_ = other.expected_records_;
    newest_unsummarised_ = other.newest_unsummarised_;
    other.clear();
  }
  return *this;
}

uint64_t EncodedRecordRing::seq(size_t i) const {
  // The seq is the first field of a record's encoding.
  const size_t start = start_of(i);
  // The reader may span later records too: only the first field is read, so the next record's
  // start need not be looked up.
  sim::CompactReader r(std::span<const uint8_t>(bytes_.get() + start, stretch_end(start) - start));
  const auto seq = r.read_unsigned<uint64_t>();
  if (r.failed()) fatal("a ring record's encoding must read back");
  return seq;
}

// The result is a view into the ring's buffer, so it must not be kept across a call that repacks,
// clears or reuses those bytes.
std::span<const uint8_t> EncodedRecordRing::encoded(size_t i) const {
  const size_t start = start_of(i);
  // The next record starts where this one ends, unless it starts again at the front.
  size_t end = stretch_end(start);
  if (i + 1 < count_) {
    const size_t next = start_of(i + 1);
    if (next > start) end = next;
  }
  return {bytes_.get() + start, end - start};
}

void EncodedRecordRing::read(size_t i, CausalRecord& out) const {
  sim::CompactReader r(encoded(i));
  sim::compact_read(r, out);
  if (r.failed()) fatal("a ring record's encoding must read back");
}

CausalRecord EncodedRecordRing::record(size_t i) const {
  CausalRecord r;
  read(i, r);
  return r;
}

void EncodedRecordRing::read_head(size_t i, CausalRecord& head) const {
  read_record_head(encoded(i), head);
}

void EncodedRecordRing::read_subjects(size_t i, SubjectRef& subject,
                                      std::vector<SubjectRef>& related) const {
  // A record with no texts or lists of its own, its related list the caller's.
  CausalRecord head;
  head.related = std::move(related);
  read_head(i, head);
  subject = head.subject;
  // The caller's list was moved from above and has to be handed back.
  related = std::move(head.related);
}

// Finds the run whose last summarised record is just before `end`, for walking backwards run by
// run. If runs held 4 records, with 1 dropped from the oldest and 6 summarised, `end` 3 gives the
// run from 0, `end` 6 the one from 3, and `end` 5 gives nothing. The summary pointer refers into
// the ring and lasts only until its summaries change.
std::optional<EncodedRecordRing::SummarisedRun> EncodedRecordRing::run_ending_at(size_t end) const {
  const size_t summarised = newest_unsummarised_ ? count_ - 1 : count_;
  if (end == 0 || end > summarised) return std::nullopt;
  // Runs count from the first record of the oldest, dropped or not.
  const size_t run = (run_lead_ + end - 1) / RING_SUMMARY_RECORDS;
  const size_t run_end = std::min((run + 1) * RING_SUMMARY_RECORDS - run_lead_, summarised);
  if (run_end != end) return std::nullopt;
  const size_t first = run == 0 ? 0 : run * RING_SUMMARY_RECORDS - run_lead_;
  return SummarisedRun{first, &summaries_[summary_slot(run)]};
}

// Takes the summary keys from the record at hand, so the flag push_room sets is cleared without
// decoding the head again. The encoding buffer is moved through the writer and back for use by the
// next push.
void EncodedRecordRing::push(const CausalRecord& record) {
  settle_summary();
  sim::CompactWriter w(std::move(encoding_));
  sim::compact_write(w, record);
  encoding_ = std::move(w).take();
  const std::span<uint8_t> room = push_room(encoding_.size());
  std::copy(encoding_.begin(), encoding_.end(), room.begin());
  newest_unsummarised_ = false;
  summarise_newest(SummaryKeys::of(record));
}

void EncodedRecordRing::push_encoded(std::span<const uint8_t> encoding) {
  const std::span<uint8_t> room = push_room(encoding.size());
  std::copy(encoding.begin(), encoding.end(), room.begin());
  // Has to follow the copy, because the keys are read back from the bytes just written.
  settle_summary();
}

// Returns uninitialised room that the caller must fill with one whole encoding before the record
// is read or the next push or pop settles its summary. The room is lost when the buffer is
// repacked.
std::span<uint8_t> EncodedRecordRing::push_room(size_t length) {
  // Comes before the new record is counted, since settling reads whichever record is newest.
  settle_summary();
  const size_t at = place(length);
  add_start(at);
  end_ = at + length;
  newest_unsummarised_ = true;
  return {bytes_.get() + at, length};
}

// For a caller that already knows the keys: the summary is complete before the bytes are written,
// so no later call decodes the head for it.
std::span<uint8_t> EncodedRecordRing::push_room(size_t length, const SummaryKeys& keys) {
  const std::span<uint8_t> room = push_room(length);
  newest_unsummarised_ = false;
  summarise_newest(keys);
  return room;
}

// At most one record can be waiting, because push_room settles the previous one before it adds
// another.
void EncodedRecordRing::settle_summary() {
  if (!newest_unsummarised_) return;
  newest_unsummarised_ = false;
  read_head(count_ - 1, summary_scratch_);
  summarise_newest(SummaryKeys::of(summary_scratch_));
}

void EncodedRecordRing::summarise_newest(const SummaryKeys& keys) {
  // The newest record is already counted, so this is its position from the start of the oldest
  // run, dropped records included; a multiple of the run length opens a new run.
  if ((run_lead_ + count_ - 1) % RING_SUMMARY_RECORDS == 0) {
    // The first record of a run: a slot past the live ones is reused, or one more made.
    expected_records_ = std::max(expected_records_, count_);
    const size_t bits = summary_filter_bits();
    if (summary_count_ == summaries_.size()) {
      // All slots are in use, so the oldest run is turned to the front and the appended summary
      // follows the newest in order.
      std::rotate(summaries_.begin(),
                  summaries_.begin() + static_cast<std::ptrdiff_t>(summary_head_),
                  summaries_.end());
      summary_head_ = 0;
      summaries_.push_back(BlockSummary::open(bits));
    } else {
      BlockSummary& reused = summaries_[summary_slot(summary_count_)];
      // A slot made under another expected record count may have a filter of a different size and
      // is then replaced instead of cleared.
      if (reused.filter_bytes() * 8 == bits) {
        reused.clear();
      } else {
        reused = BlockSummary::open(bits);
      }
    }
    ++summary_count_;
    newest_run_keys_.reset();
  }
  (void)newest_run_keys_.add(summaries_[summary_slot(summary_count_ - 1)], keys);
}

void EncodedRecordRing::pop_front() {
  if (count_ == 0) fatal("a record ring must hold a record to drop one");
  // The record being dropped may be the one still waiting; once it is gone its head could not be
  // read.
  settle_summary();
  head_ = head_ + 1 == starts_.size() ? 0 : head_ + 1;
  --count_;
  // A run's summary cannot forget single records, so it still covers dropped ones until the whole
  // run has gone.
  if (++run_lead_ == RING_SUMMARY_RECORDS || count_ == 0) {
    // The oldest run has no record left; with none left at all, neither has any other.
    summary_head_ = summary_slot(1);
    --summary_count_;
    run_lead_ = 0;
  }
  if (count_ == 0) {
    summary_head_ = 0;
    summary_count_ = 0;
    end_ = 0;
    wrapped_ = false;
    wrap_end_ = 0;
  } else if (wrapped_ && start_of(0) == 0) {
    // The oldest record is now the first that started again at the front: the stretch before
    // it is free again.
    wrapped_ = false;
    // From here end_ alone bounds the live bytes; with wrapped_ still set, live_bytes would count
    // the freed stretch as well.
    wrap_end_ = 0;
  }
}

// Both arguments are totals for the whole ring, not amounts on top of what it holds.
void EncodedRecordRing::reserve(size_t records, size_t bytes) {
  // The summaries of as many runs as the records can reach, the partial run in front included,
  // their filters sized for that many records.
  if (records > 0) expected_records_ = records;
  // The extra run covers a partly dropped one in front. If runs held 4 records, 10 records after 3
  // dropped ones would span 13 positions and so 4 runs, while rounding 10 up gives only 3.
  const size_t runs =
      records == 0 ? 0 : (records + RING_SUMMARY_RECORDS - 1) / RING_SUMMARY_RECORDS + 1;
  if (runs > summaries_.size()) {
    // Puts the live summaries first, so the slots added below lie after them and are reused in
    // order.
    std::rotate(summaries_.begin(), summaries_.begin() + static_cast<std::ptrdiff_t>(summary_head_),
                summaries_.end());
    summary_head_ = 0;
    summaries_.reserve(runs);
    while (summaries_.size() < runs)
      summaries_.push_back(BlockSummary::open(summary_filter_bits()));
  }
  take_room(records, bytes);
}

// Amounts here come on top of the live records and bytes, and the expected record count is only
// ever raised.
void EncodedRecordRing::reserve_more(size_t records, size_t bytes) {
  records = sat_add(count_, records);
  expected_records_ = std::max(expected_records_, records);
  take_room(records, sat_add(live_bytes(), bytes));
}

void EncodedRecordRing::take_room(size_t records, size_t bytes) {
  if (records > starts_.size()) {
    // add_start appends into reserved capacity only when the oldest start is in slot 0, so the
    // ring is straightened first.
    if (head_ != 0) {
      std::rotate(starts_.begin(), starts_.begin() + static_cast<std::ptrdiff_t>(head_),
                  starts_.end());
      head_ = 0;
    }
    starts_.reserve(records);
  }
  if (bytes > byte_capacity_) repack(bytes);
}

void EncodedRecordRing::shrink_to_fit() {
  if (byte_capacity_ > live_bytes()) repack(live_bytes());
  if (starts_.size() > count_) shrink_starts();
}

void EncodedRecordRing::shrink_if_loose() {
  const size_t live = live_bytes();
  // Slack of up to an eighth is tolerated to avoid copying for little gain: 800 live bytes keep a
  // capacity of 900 but are repacked from 901.
  if (byte_capacity_ - live > live / 8) repack(live);
  if (starts_.capacity() - count_ > count_ / 8) shrink_starts();
}

void EncodedRecordRing::shrink_starts() {
  // Live starts must fill the first slots before the resize, which cuts off the tail.
  std::rotate(starts_.begin(), starts_.begin() + static_cast<std::ptrdiff_t>(head_), starts_.end());
  head_ = 0;
  starts_.resize(count_);
  starts_.shrink_to_fit();
}

// Unlike popping the last record, this also gives up the byte buffer and resets the expected
// record count. Both move operations rely on it to empty their source.
void EncodedRecordRing::clear() {
  bytes_.reset();
  byte_capacity_ = 0;
  starts_ = {};
  head_ = 0;
  count_ = 0;
  end_ = 0;
  wrapped_ = false;
  wrap_end_ = 0;
  summaries_ = {};
  summary_head_ = 0;
  summary_count_ = 0;
  run_lead_ = 0;
  newest_run_keys_.reset();
  newest_unsummarised_ = false;
  expected_records_ = RING_SUMMARY_RECORDS;
}

size_t EncodedRecordRing::summary_filter_bits() const {
  // 8 bits per record a run may hold, as an archive block's filter takes at most.
  const size_t records = std::min(expected_records_, RING_SUMMARY_RECORDS);
  // Rounded up to a power of two and held within the limits: 5 expected records ask for 40 bits
  // and get 64.
  return std::clamp<size_t>(std::bit_ceil(records * 8), 64, RING_SUMMARY_FILTER_BITS);
}

// Finds where `length` bytes fit in one piece without touching live ones, and may wrap or repack
// to do so; the caller advances end_. With capacity 100 and live bytes 30 to 90, a length of 20
// does not fit the last 10 bytes, so it goes to 0 and wrap_end_ becomes 90.
size_t EncodedRecordRing::place(size_t length) {
  if (count_ == 0) {
    if (byte_capacity_ >= length) return 0;
  } else {
    const size_t front = start_of(0);
    if (wrapped_) {
      // Once wrapped, the only free room is the gap between the newest record's end and the oldest
      // record's start.
      if (front - end_ >= length) return end_;
    } else {
      if (byte_capacity_ - end_ >= length) return end_;
      if (front >= length) {
        wrapped_ = true;
        wrap_end_ = end_;
        return 0;
      }
    }
  }
  // Half as much room again, so that repacking stays rare.
  const size_t live = live_bytes();
  // The second bound guarantees the fit when half again is too little. A full buffer of 100
  // needing 20 more grows to 150; one without any room takes exactly the length.
  repack(std::max(byte_capacity_ + byte_capacity_ / 2, live + length));
  return end_;
}

size_t EncodedRecordRing::live_bytes() const {
  if (count_ == 0) return 0;
  const size_t front = start_of(0);
  // Bytes between wrap_end_ and the capacity are unused and not counted: oldest at 60, wrap_end_
  // 100 and end_ 20 make 60 live bytes.
  return wrapped_ ? wrap_end_ - front + end_ : end_ - front;
}

// Moves the live bytes to the front of a new buffer, which must be at least live_bytes() long. The
// allocation comes first, so its failure changes nothing.
void EncodedRecordRing::repack(size_t capacity) {
  auto room = std::make_unique_for_overwrite<uint8_t[]>(capacity);
  size_t live = 0;
  if (count_ > 0) {
    const size_t front = start_of(0);
    const size_t first_end = wrapped_ ? wrap_end_ : end_;
    const size_t first = first_end - front;
    std::copy(bytes_.get() + front, bytes_.get() + first_end, room.get());
    if (wrapped_) std::copy(bytes_.get(), bytes_.get() + end_, room.get() + first);
    for (size_t i = 0; i < count_; ++i) {
      size_t& s = starts_[slot_of(i)];
      // Needs the old wrapped_ and front values, so the wrap state is reset only after the loop.
      s = wrapped_ && s < front ? s + first : s - front;
    }
    live = first + (wrapped_ ? end_ : 0);
  }
  bytes_ = std::move(room);
  byte_capacity_ = capacity;
  end_ = live;
  wrapped_ = false;
  wrap_end_ = 0;
}

void EncodedRecordRing::add_start(size_t start) {
  if (count_ == starts_.size()) {
    if (head_ == 0) {
      // With the oldest start in slot 0 the ring order is the vector's order, so appending keeps
      // it.
      starts_.push_back(start);
      ++count_;
      return;
    }
    // Full and wrapped: the oldest start becomes the first slot, then half as many slots again.
    std::rotate(starts_.begin(), starts_.begin() + static_cast<std::ptrdiff_t>(head_),
                starts_.end());
    head_ = 0;
    // With 4 full slots and the oldest in slot 2, the starts are turned to slots 0 to 3, the
    // vector grows to 6 and the new start lands in slot 4.
    starts_.resize(starts_.size() + std::max<size_t>(1, starts_.size() / 2));
  }
  starts_[slot_of(count_)] = start;
  ++count_;
}

}  // namespace velmora::causality
