// The restore of a causal store from its saved form, in steps: the head, a pass ahead over the
// records to learn what each queue keeps, the read of the records into their tiers, the
// archiving that one compaction at the end would do, and the index.

#include "causal_store_restore.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "causal_store.h"
#include "encoding/compact_codec.h"
#include "fatal.h"
#include "numeric.h"
#include "saved_record_scan.h"

namespace velmora::causality {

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

}  // namespace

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
                                       SavedBlock& block, ArchivedSubjects* noted) {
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
  if (noted != nullptr) noted->note(scan.seq, scan.subject, scan.related);
  block.end_offsets.push_back(static_cast<uint32_t>(block.size));
  if (block.end_offsets.size() == ARCHIVE_BLOCK_RECORDS) close_saved_block(block);
}

struct CausalStore::SavedRings {
  // By tier, the durable slots unused: the saved records still to drop, the records kept, and the
  // saved bytes of the records not yet dropped, which are the kept ones' once every drop is done.
  uint64_t to_drop[3] = {0, 0, 0};
  size_t kept[3] = {0, 0, 0};
  size_t bytes[3] = {0, 0, 0};
};

namespace {

// Moves the reader `length` bytes on, through a small buffer: the bytes were checked by a scan
// that did not move the reader.
void pass_over(sim::CompactReader& reader, size_t length) {
  uint8_t sink[256];
  while (length > 0 && !reader.failed()) {
    const size_t n = std::min(length, sizeof sink);
    reader.read_raw(std::span<uint8_t>(sink, n));
    length -= n;
  }
}

}  // namespace

CausalStore::SavedRingRead CausalStore::push_saved_ring_record(sim::CompactReader& reader,
                                                               std::span<const uint8_t> input,
                                                               SavedRecordScan& scan,
                                                               SavedRings& rings) {
  const size_t start = reader.position();
  size_t end = 0;
  bool passed = false;  // whether the reader has already moved past the record
  if (input.empty() || !scan_encoded_record(input, start, scan, end)) {
    scan_saved_record(reader, scan);
    if (reader.failed()) return SavedRingRead::Refused;
    end = reader.position();
    passed = true;
  }
  const auto read_whole = [&] {
    reader.rewind(start);
    return SavedRingRead::ReadWhole;
  };
  if (scan.tier == RecordTier::Durable) return read_whole();
  const size_t length = end - start;
  const size_t tier = static_cast<size_t>(scan.tier);
  EncodedRecordRing& ring = scan.tier == RecordTier::Frame ? frame_ : diagnostic_;
  if (rings.to_drop[tier] > 0) {
    // Trimming would drop it as soon as its ring is full: the scan has checked it, and nothing
    // of it is kept.
    if (!passed) pass_over(reader, length);
    uint64_t& evicted = scan.tier == RecordTier::Frame ? frame_evicted_ : diagnostic_evicted_;
    evicted = sat_inc(evicted);
    rings.bytes[tier] = sat_sub(rings.bytes[tier], length);
    if (--rings.to_drop[tier] == 0) ring.reserve(rings.kept[tier], rings.bytes[tier]);
    return SavedRingRead::Dropped;
  }
  if (!scan.canonical) return read_whole();
  if (passed) reader.rewind(start);
  // The bytes as they lie are the record's encoding: checked by the scan, copied once.
  if (!reader.charge(length, 1)) return SavedRingRead::Kept;
  reader.read_raw(ring.push_room(length));
  trim_rings();
  return SavedRingRead::Kept;
}

void CausalStore::close_saved_block(SavedBlock& block) {
  if (block.end_offsets.empty()) return;
  compress_archive_block(blocks_, archived_count_, block.bytes(), std::move(block.end_offsets),
                         archive_scratch_);
  block.end_offsets = {};
  block.size = 0;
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

// One restore of a saved form into a fresh store, its steps in the order read_saved takes them.
// On an error the reader holds it and the store is of no further use.
class CausalStore::SavedRead {
 public:
  SavedRead(sim::CompactReader& reader, std::span<const uint8_t> input)
      : reader_(reader), input_(input) {
    block_.input = input;
  }

  // The counters in front of the records: capacities raised to at least 1, the rest as saved.
  void read_head();
  // Passes over the records ahead of the read, learning what each queue will keep, and gives
  // each its room.
  void walk_ahead();
  // Reads every record into its tier as it lies in the input, archiving the durable records
  // compaction would and dropping the ring records trimming would.
  void read_records();
  // What rebuild() would do after the read, without the work the read has already done.
  void archive_as_compaction_would();
  void build_index();
  CausalStore& store() { return restored_; }

 private:
  // What the pass ahead learns: whether it passed over every record (else the read fails on
  // one), whether their seqs ascend, and by tier how many records there are and their bytes.
  struct Walk {
    bool walked = false;
    bool ascending = true;
    uint64_t held[3] = {0, 0, 0};
    size_t held_bytes[3] = {0, 0, 0};
  };
  Walk walk_records();
  // Moves `position` past the saved record there, keeping its seq and tier in `scratch`; false
  // when the record cannot be passed over.
  bool peek_record(size_t& position, sim::CompactReader& ahead, CausalRecord& scratch);
  // Gives each queue its room and each ring its plan from what the walk learnt.
  void plan(const Walk& walk);
  // Reads the record at the reader into its tier.
  void read_record();
  // Reads the durable record at the reader, one compaction archives, into its archive block.
  void archive_record();
  // Reads the record at the reader whole and routes it by its tier.
  void read_whole_record();
  // Indexes a record read, when the index is built as the records arrive.
  void index_read(uint64_t seq, const SubjectRef& subject, std::span<const SubjectRef> related);
  // Where archiving notes the subjects of the records it archives: nowhere when the index is
  // built as the records arrive.
  ArchivedSubjects* noted() { return index_as_read_ ? nullptr : &archived_; }
  // Charges the decode budget for the archive blocks made since there were `blocks_before`.
  void charge_new_blocks(size_t blocks_before);

  sim::CompactReader& reader_;
  std::span<const uint8_t> input_;
  CausalStore restored_;
  uint64_t record_count_ = 0;
  // Where each durable record starts, in input order: the oldest of them, all but the newest
  // KEPT_DURABLE_RECORDS once there are more than MAX_DURABLE_RECORDS, are the ones compaction
  // archives, and they go into their blocks as their bytes lie. The others are read whole; the
  // records between them go into their rings as their bytes lie.
  std::vector<size_t> durable_at_;
  size_t to_archive_ = 0;
  // Each queue is given room at once for the records of its tier that it keeps, and a ring for
  // their saved bytes, which their encodings never exceed: grown step by step, a ring holds its
  // records twice while it moves them. A ring keeps the last of its records in input order, as
  // many as its capacity, whatever their seqs: the older ones, which its trim would drop, are
  // checked and passed over, and its room is taken once they are. The room comes from a pass
  // over the records themselves, never from the declared count alone.
  SavedRecordScan scan_;
  SavedRings rings_;
  // When the saved records come in seq order, the index that a merged read of the store builds
  // names, for each subject, the greatest seq of a record naming it, as a read in input order
  // does: every record read stays in the store, so the index is then built as the records
  // arrive, with no second read of the rings and no note of the archived records' subjects.
  bool index_as_read_ = false;
  SubjectIndex index_;
  ArchivedSubjects archived_;
  SavedBlock block_;
  size_t archived_read_ = 0;
  size_t durable_read_ = 0;
};

void CausalStore::SavedRead::read_head() {
  SavedStoreHead head;
  sim::compact_read(reader_, head);
  restored_.diagnostic_capacity_ = std::max<uint64_t>(head.diagnostic_capacity, 1);
  restored_.frame_capacity_ = std::max<uint64_t>(head.frame_capacity, 1);
  restored_.diagnostic_evicted_ = head.diagnostic_evicted;
  restored_.frame_evicted_ = head.frame_evicted;
  restored_.next_seq_ = head.next_seq;
  record_count_ = head.record_count;
}

void CausalStore::SavedRead::walk_ahead() {
  const Walk walk = walk_records();
  if (walk.walked) plan(walk);
}

CausalStore::SavedRead::Walk CausalStore::SavedRead::walk_records() {
  Walk walk;
  sim::CompactReader ahead = reader_;
  uint64_t last_seq = 0;
  CausalRecord scratch;
  size_t position = reader_.position();
  walk.walked = !reader_.failed();
  for (uint64_t i = 0; i < record_count_ && walk.walked; ++i) {
    const size_t start = position;
    walk.walked = peek_record(position, ahead, scratch);
    if (!walk.walked) break;
    if (scratch.seq < last_seq) walk.ascending = false;
    last_seq = scratch.seq;
    ++walk.held[static_cast<size_t>(scratch.tier)];
    walk.held_bytes[static_cast<size_t>(scratch.tier)] += position - start;
    if (scratch.tier == RecordTier::Durable) durable_at_.push_back(start);
  }
  return walk;
}

bool CausalStore::SavedRead::peek_record(size_t& position, sim::CompactReader& ahead,
                                         CausalRecord& scratch) {
  // A record that lies in memory as its own encoding, the commonest, is scanned on its bytes,
  // its texts passed over by their length (the read checks them); any other by the reader.
  const size_t start = position;
  size_t end = 0;
  if (!input_.empty() && scan_encoded_record(input_, start, scan_, end, false)) {
    scratch.seq = scan_.seq;
    scratch.tier = scan_.tier;
    position = end;
    return true;
  }
  if (input_.empty()) {
    TierPeek peek(ahead);
    scratch.visit(peek);
    position = ahead.position();
    return !ahead.failed();
  }
  sim::CompactReader rest(input_.subspan(start));
  TierPeek peek(rest);
  scratch.visit(peek);
  position = start + rest.position();
  return !rest.failed();
}

void CausalStore::SavedRead::plan(const Walk& walk) {
  const auto room = [&](RecordTier tier, uint64_t most) {
    return static_cast<size_t>(std::min(walk.held[static_cast<size_t>(tier)], most));
  };
  if (durable_at_.size() > MAX_DURABLE_RECORDS) {
    to_archive_ = durable_at_.size() - KEPT_DURABLE_RECORDS;
  }
  restored_.durable_.reserve(static_cast<size_t>(std::min<uint64_t>(
      durable_at_.size() - to_archive_, MAX_DURABLE_RECORDS + ARCHIVE_BLOCK_RECORDS)));
  for (RecordTier tier : {RecordTier::Diagnostic, RecordTier::Frame}) {
    const size_t t = static_cast<size_t>(tier);
    const bool frame = tier == RecordTier::Frame;
    rings_.kept[t] = room(tier, frame ? restored_.frame_capacity_ : restored_.diagnostic_capacity_);
    rings_.to_drop[t] = walk.held[t] - rings_.kept[t];
    rings_.bytes[t] = walk.held_bytes[t];
    if (rings_.to_drop[t] == 0) {
      (frame ? restored_.frame_ : restored_.diagnostic_).reserve(rings_.kept[t], rings_.bytes[t]);
    }
  }
  index_as_read_ = walk.ascending;
}

void CausalStore::SavedRead::read_records() {
  // Nothing is reserved on the strength of the count: records are kept only as they arrive, so
  // a count the input cannot back runs out of input first.
  for (uint64_t i = 0; i < record_count_ && !reader_.failed(); ++i) read_record();
}

void CausalStore::SavedRead::read_record() {
  const size_t start = reader_.position();
  const bool durable = durable_read_ < durable_at_.size() && start == durable_at_[durable_read_];
  if (durable) ++durable_read_;
  if (durable && archived_read_ < to_archive_) {
    archive_record();
    return;
  }
  if (!durable) {
    const SavedRingRead read = restored_.push_saved_ring_record(reader_, input_, scan_, rings_);
    if (read == SavedRingRead::Kept) index_read(scan_.seq, scan_.subject, scan_.related);
    if (read != SavedRingRead::ReadWhole) return;
  }
  read_whole_record();
}

void CausalStore::SavedRead::archive_record() {
  if (archived_read_ % ARCHIVE_BLOCK_RECORDS == 0) {
    // The block's last record ends before the next durable record starts, and one always
    // follows: the newest durable records are kept.
    const size_t next = std::min(archived_read_ + ARCHIVE_BLOCK_RECORDS, to_archive_);
    block_.open(durable_at_[archived_read_], durable_at_[next] - durable_at_[archived_read_]);
  }
  const size_t blocks_before = restored_.blocks_.size();
  if (noted() != nullptr) {
    // The notes keep the record's seq and every subject it names.
    (void)reader_.charge(scan_.related.size() + 2, sizeof(SubjectRef));
  }
  restored_.archive_saved_record(reader_, scan_, block_, noted());
  if (!reader_.failed()) index_read(scan_.seq, scan_.subject, scan_.related);
  if (++archived_read_ == to_archive_) restored_.close_saved_block(block_);
  charge_new_blocks(blocks_before);
}

void CausalStore::SavedRead::charge_new_blocks(size_t blocks_before) {
  // An archive block is kept compressed, beside the end offset of each of its records.
  for (size_t b = blocks_before; b < restored_.blocks_.size(); ++b) {
    const ArchiveBlock& made = restored_.blocks_[b];
    (void)reader_.charge(made.compressed.size() + made.end_offsets.size() * sizeof(uint32_t), 1);
  }
}

void CausalStore::SavedRead::read_whole_record() {
  CausalRecord record;
  sim::compact_read(reader_, record);
  if (reader_.failed()) return;
  index_read(record.seq, record.subject, record.related);
  // Routing and trimming as the records arrive gives the rings and eviction counts that
  // routing all and trimming at the end would. Durable records beyond those known to be
  // archived are archived a whole block at a time once that block is certain to be, so a long
  // history is never held decoded all at once; the blocks come out as one compaction at the
  // end would cut them.
  restored_.route_by_tier(std::move(record));
  restored_.trim_rings();
  if (restored_.durable_.size() == MAX_DURABLE_RECORDS + ARCHIVE_BLOCK_RECORDS) {
    const size_t blocks_before = restored_.blocks_.size();
    restored_.archive_oldest(ARCHIVE_BLOCK_RECORDS, noted());
    charge_new_blocks(blocks_before);
  }
}

void CausalStore::SavedRead::index_read(uint64_t seq, const SubjectRef& subject,
                                        std::span<const SubjectRef> related) {
  if (!index_as_read_) return;
  index_.set(subject, seq);
  for (const SubjectRef& s : related) index_.set(s, seq);
}

void CausalStore::SavedRead::archive_as_compaction_would() {
  // The records are routed and the rings trimmed; what is left is the compaction.
  const size_t durable = restored_.durable_.size();
  if ((restored_.archived_count_ > 0 && durable > KEPT_DURABLE_RECORDS) ||
      durable > MAX_DURABLE_RECORDS) {
    restored_.archive_oldest(durable - KEPT_DURABLE_RECORDS, noted());
    // The archived records stay in the ring's slots for reuse; a restored store starts without
    // them, as a freshly routed one would.
    RecordRing live;
    live.reserve(restored_.durable_.size());
    while (!restored_.durable_.empty()) live.push_back(restored_.durable_.take_front());
    restored_.durable_ = std::move(live);
  }
}

void CausalStore::SavedRead::build_index() {
  // The archived records were read just before they were encoded, so the index takes their
  // subjects from there rather than inflating every block again.
  if (index_as_read_) {
    restored_.subject_index_ = std::move(index_);
  } else {
    restored_.index_all(archived_);
  }
}

void CausalStore::read_saved(sim::CompactReader& reader, std::span<const uint8_t> input,
                             CausalStore& store) {
  SavedRead read(reader, input);
  read.read_head();
  read.walk_ahead();
  read.read_records();
  if (reader.failed()) return;
  read.archive_as_compaction_would();
  read.build_index();
  store = std::move(read.store());
}

void read_causal_store(sim::CompactReader& reader, CausalStore& store) {
  CausalStore::read_saved(reader, {}, store);
}

void read_causal_store(sim::CompactReader& reader, std::span<const uint8_t> input,
                       CausalStore& store) {
  CausalStore::read_saved(reader, input, store);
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

Result<CausalStore, sim::EncodingError> decode_causal_store(std::span<const uint8_t> bytes) {
  sim::CompactReader reader(bytes);
  CausalStore store;
  CausalStore::read_saved(reader, bytes, store);
  if (auto e = reader.finish()) return Fail{*e};
  return store;
}

}  // namespace velmora::causality
