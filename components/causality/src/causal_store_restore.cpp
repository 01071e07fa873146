// The restore of a causal store from its saved form, in steps: the head, one pass over the
// records that checks each and puts it where it goes, the settling of the durable records
// (archiving what one compaction at the end would) and the index.
//
// What a restore keeps true, and every step below leans on:
//
// - Archive blocks are cut as one compaction at the end of routing every record cuts them: once
//   more than MAX_DURABLE_RECORDS durable records have come, all but the newest
//   KEPT_DURABLE_RECORDS go, from the oldest, in blocks of ARCHIVE_BLOCK_RECORDS, the last perhaps
//   shorter. While records are still coming only a whole block can be certain to go, the oldest
//   once KEPT_DURABLE_RECORDS + ARCHIVE_BLOCK_RECORDS wait; the shorter block is cut at the end.
//   One rule says how many waiting records are due (archive_due) and one step cuts a block of them
//   (archive_oldest_block), wherever the waiting records are held.
// - So the front of the waiting records is on a block boundary: counted in the order read,
//   durable record k falls into block k / ARCHIVE_BLOCK_RECORDS, and every block cut is one of
//   those blocks, or at the end the front of one.
// - No block is due before MAX_DURABLE_RECORDS + 1 durable records have come, and from then on
//   one each time KEPT_DURABLE_RECORDS + ARCHIVE_BLOCK_RECORDS wait: never more than
//   MAX_DURABLE_RECORDS + 1 wait, which from a block boundary lie in three blocks at most. Each
//   record's leading fields are gathered for its block as it is scanned, in one slot for each
//   of the newest three blocks, and a whole block cut takes them for its seqs and summary.
// - A waiting durable record is held in one of three ways. Without the input at hand it is read
//   whole into the store's durable list. With it, it is held by its place in the input, a span
//   or a window. Through a window, once the waiting records hold more than RESTORE_STAGING_BYTES
//   of it, each is compressed into a staged block as it comes (Staging), the staged blocks
//   starting where the blocks the records fall into do.
// - A window holds the input from the oldest waiting record, or once staging has started from
//   the stretch its staged block has not compressed yet (at most RESTORE_STAGED_STRETCH_BYTES), to
//   the record being read. A ring record's pass ahead holds beyond that at most
//   RESTORE_STAGING_BYTES of durable records and one more, and the ring records among them.
// - A ring record goes into its ring as its bytes lie (RingIntake), in the state its ring is in
//   for it, which `left` (the records still to read, this one among them) and the ring's
//   capacity decide:
//
//   | state          | when, in this order              | the record                           |
//   |----------------|----------------------------------|--------------------------------------|
//   | planned        | before the last pass ahead's end | dropped unread when at least its     |
//   |                |                                  | capacity of its tier follow; else    |
//   |                |                                  | pushed, indexed if the pass was whole|
//   | keeps the rest | left <= capacity                 | pushed and indexed                   |
//   | few over       | left - capacity <= min(capacity  | pushed, its ring dropping its oldest |
//   |                | / 8, RESTORE_RING_RECORDS_OVER)  | as routing does; indexed at the end  |
//   |                |                                  | if it stayed ("unsure")              |
//   | unplanned      | otherwise                        | sends a pass ahead, then is planned  |
//
//   A ring takes its room once for the records a whole pass saw it keep (Taken), once for as many
//   as the rest of the input could hold when it first keeps the rest (Estimated, left untouched
//   where none comes), or as its records come (Grown); once every record is read, a Grown ring
//   is shrunk to fit and an Estimated one if its room is loose.

#include "causal_store_restore.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "causal_store.h"
#include "encoding/compact_codec.h"
#include "fatal.h"
#include "numeric.h"
#include "record_head.h"
#include "saved_record_scan.h"

namespace velmora::causality {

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

// The restore's parts, named rather than anonymous: the restore's own class holds them.
namespace restore_parts {

// Where a saved record lies in the input: its first byte and its length, whose top bit is set
// when the bytes are not the record's own encoding (some number saved in a longer form than it
// needs).
struct SavedSpan {
  static constexpr uint32_t LONG_FORM = uint32_t{1} << 31;
  uint32_t start = 0;
  uint32_t length_bits = 0;

  size_t length() const { return length_bits & ~LONG_FORM; }
  size_t end() const { return size_t{start} + length(); }
  bool is_encoding() const { return (length_bits & LONG_FORM) == 0; }
};

// The most input whose records a SavedSpan can place.
constexpr size_t SPAN_INPUT_MAX = SavedSpan::LONG_FORM - 1;

// The durable records waiting for their place, by where they lie, oldest first, in a ring of
// slots that doubles when it is full: the oldest are taken from the front, and the records
// behind them never move.
class DurableQueue {
 public:
  void push(SavedSpan span) {
    if (count_ == slots_.size()) grow();
    slots_[(head_ + count_++) & mask_] = span;
  }
  size_t size() const { return count_; }
  SavedSpan operator[](size_t i) const { return slots_[(head_ + i) & mask_]; }
  // The oldest; the queue must hold a record.
  SavedSpan front() const { return slots_[head_]; }
  void pop(size_t count) {
    head_ = (head_ + count) & mask_;
    count_ -= count;
  }

 private:
  static constexpr size_t FIRST_SLOTS = 64;
  void grow() {
    std::vector<SavedSpan> slots(std::max(FIRST_SLOTS, 2 * slots_.size()));
    for (size_t i = 0; i < count_; ++i) slots[i] = (*this)[i];
    slots_ = std::move(slots);
    mask_ = slots_.size() - 1;
    head_ = 0;
  }
  std::vector<SavedSpan> slots_;  // a power of two of them, or none
  size_t mask_ = 0;               // their count less one
  size_t head_ = 0;
  size_t count_ = 0;
};

// The input a restore reads its records from by their place: all of it in a span, or the window
// its reader reads, whose bytes lie in memory while a hold keeps them. Neither when the input is
// too long for a SavedSpan to place, or not at hand: records are then read whole. Offsets count
// from the input's first byte.
class PlacedInput {
 public:
  PlacedInput(sim::CompactReader& reader, std::span<const uint8_t> input)
      : reader_(reader),
        input_(input.size() <= SPAN_INPUT_MAX ? input : input.first(0)),
        windowed_(reader.windowed() && reader.position() + reader.remaining() <= SPAN_INPUT_MAX) {}

  sim::CompactReader& reader() const { return reader_; }
  bool by_place() const { return windowed_ || !input_.empty(); }
  bool windowed() const { return windowed_; }
  // All the input, when it is at hand as a span; else empty.
  std::span<const uint8_t> span() const { return input_; }

  // The saved bytes from `start` on, which lie in memory: the input's, or the window's while a
  // hold keeps them.
  std::span<const uint8_t> bytes_at(size_t start, size_t length) const {
    const Lying in = lying(reader_);
    return in.bytes.subspan(start - in.base, length);
  }
  // scan_encoded_record on the record at `start`, where `reader` stands, as its bytes lie.
  bool scan_in_place(const sim::CompactReader& reader, size_t start, SavedRecordScan& scan,
                     size_t& end, bool check_texts) const {
    const Lying in = lying(reader);
    if (start < in.base ||
        !scan_encoded_record(in.bytes, start - in.base, scan, end, check_texts)) {
      return false;
    }
    end += in.base;
    return true;
  }
  // Builds the record saved at `span`; false, with the reader failed, when it cannot be (the
  // budget cannot cover it).
  bool read_at(SavedSpan span, CausalRecord& record) const {
    sim::CompactReader at(bytes_at(span.start, span.length()));
    sim::compact_read(at, record);
    if (auto e = at.finish()) {
      reader_.fail(*e);
      return false;
    }
    return true;
  }

 private:
  // The input as it lies in memory for `reader` now, and the offset of its first byte.
  struct Lying {
    std::span<const uint8_t> bytes;
    size_t base = 0;
  };
  Lying lying(const sim::CompactReader& reader) const {
    if (windowed_) return {reader.held(), reader.held_base()};
    return {input_, 0};
  }

  sim::CompactReader& reader_;
  std::span<const uint8_t> input_;
  bool windowed_;
};

// An index set in the order of its sets, a batch at a time: the slots of a batch's subjects are
// fetched together before any of them is set, so that a history naming many subjects waits for
// its scattered slots about once a batch rather than once a record. Nothing reads it until every
// set is applied (taken()).
class BatchedIndex {
 public:
  void set(const SubjectRef& subject, uint64_t seq) {
    pending_[count_++] = Pending{subject, seq};
    if (count_ == BATCH) apply();
  }
  SubjectIndex& taken() {
    apply();
    return index_;
  }

 private:
  static constexpr size_t BATCH = 64;
  struct Pending {
    SubjectRef subject;
    uint64_t seq = 0;
  };
  void apply() {
    for (size_t i = 0; i < count_; ++i) index_.prefetch(pending_[i].subject);
    for (size_t i = 0; i < count_; ++i) index_.set(pending_[i].subject, pending_[i].seq);
    count_ = 0;
  }
  std::array<Pending, BATCH> pending_;
  size_t count_ = 0;
  SubjectIndex index_;
};

// Charges the decode budget for an archive block, kept compressed beside the end offset of each
// of its records.
void charge_block(sim::CompactReader& reader, const ArchiveBlock& made) {
  (void)reader.charge(made.compressed.size() + made.end_offsets.size() * sizeof(uint32_t), 1);
}

// An archive block in the making from waiting records, taken as they lie: records that lie back
// to back as their own encodings go to the compressor together, a stretch at a time. The leading
// fields of its records come from `heads`, gathered as they were read, when the block is a whole
// one of the blocks the durable records fall into; else (heads null) each record's are read from
// its encoding as it is added.
class BlockFeed {
 public:
  BlockFeed(const PlacedInput& input, ArchiveScratch& scratch, BlockHeads* heads, size_t records)
      : input_(input), builder_(scratch), heads_(heads) {
    ends_.reserve(records);
  }

  size_t count() const { return ends_.size(); }
  // Adds the record; false, with the reader failed, when it cannot be read.
  bool add(SavedSpan span);
  // The input added but not yet compressed, which must lie in memory until it is.
  size_t unwritten_start() const { return stretch_start_; }
  size_t unwritten() const { return stretch_end_ - stretch_start_; }
  void write_stretch() {
    if (stretch_end_ > stretch_start_) {
      builder_.write(input_.bytes_at(stretch_start_, stretch_end_ - stretch_start_));
    }
    stretch_start_ = stretch_end_;
  }
  // Appends the block to `blocks`, `archived_count` counting its records.
  void finish(std::vector<ArchiveBlock>& blocks, uint64_t& archived_count) {
    write_stretch();
    if (heads_ != nullptr) {
      builder_.finish(blocks, archived_count, std::move(ends_), *heads_);
    } else {
      builder_.finish(blocks, archived_count, std::move(ends_));
    }
  }

 private:
  const PlacedInput& input_;
  ArchiveBlockBuilder builder_;
  BlockHeads* heads_;
  std::vector<uint32_t> ends_;
  size_t written_ = 0;
  size_t stretch_start_ = 0;
  size_t stretch_end_ = 0;
  std::vector<uint8_t> reencoded_;  // a record saved in a longer form, as its own encoding
  CausalRecord head_;               // the leading fields of a record read from its encoding
};

bool BlockFeed::add(SavedSpan span) {
  size_t length = span.length();
  if (span.is_encoding()) {
    if (ends_.empty() || span.start != stretch_end_) {
      write_stretch();
      stretch_start_ = span.start;
    }
    stretch_end_ = span.end();
  } else {
    write_stretch();
    stretch_start_ = stretch_end_ = span.end();
    // A longer form than needed of some number: the block holds the record's own encoding, as
    // compaction would write it, which is shorter than the saved one.
    CausalRecord record;
    if (!input_.read_at(span, record)) return false;
    reencoded_ = sim::to_compact_bytes(record);
    if (reencoded_.size() > span.length()) {
      fatal("a record's encoding is never longer than its saved form");
    }
    builder_.write(reencoded_);
    length = reencoded_.size();
  }
  written_ += length;
  ends_.push_back(static_cast<uint32_t>(written_));
  if (heads_ == nullptr) {
    read_record_head(span.is_encoding() ? input_.bytes_at(span.start, span.length())
                                        : std::span<const uint8_t>(reencoded_),
                     head_);
    builder_.add_head(head_);
  }
  return true;
}

// Waiting durable records compressed into staged blocks as they come, so that the window can let
// go of them. A staged block starts where a block the durable records fall into does and takes
// every record of it read so far, so a whole staged block is that block as compaction would cut
// it, and is archived as it is. At the end the records of any other are read back from it, to be
// archived in a shorter block or kept in the durable list.
class Staging {
 public:
  explicit Staging(const PlacedInput& input) : input_(input) {}

  bool on() const { return on_; }
  void start() { on_ = true; }
  // Stages the next waiting record, into the staged block of `heads`, which gathers the leading
  // fields of the block it falls into. A staged block is charged to the decode budget once whole.
  void stage(SavedSpan span, BlockHeads& heads);
  // Where the window must keep the input from while the record at `start` is read.
  size_t held_from(size_t start) const {
    return feed_ && feed_->count() > 0 ? feed_->unwritten_start() : start;
  }
  // Takes the oldest staged block, which must be whole.
  ArchiveBlock take_whole();
  // Once every record is read: closes the staged block being made, however short.
  void close();
  // Archives the first `count` records of the oldest staged block, fewer than it holds, as one
  // shorter block.
  void archive_front(size_t count, std::vector<ArchiveBlock>& blocks, uint64_t& archived_count,
                     ArchiveScratch& scratch);
  // Reads every staged record not archived into `durable`, oldest first; false, with the reader
  // failed, when one cannot be built (the budget cannot cover it).
  bool read_back(RecordRing& durable);

 private:
  const PlacedInput& input_;
  bool on_ = false;
  // Before the feed, whose unfinished block lets go of what it left in the scratch.
  ArchiveScratch scratch_;
  std::optional<BlockFeed> feed_;     // the staged block being made
  std::vector<ArchiveBlock> staged_;  // closed staged blocks, of the oldest waiting records
  size_t archived_from_front_ = 0;    // records of the oldest staged block already archived
  ArchiveCache cache_;                // the staged block read back last
};

void Staging::stage(SavedSpan span, BlockHeads& heads) {
  if (!feed_) feed_.emplace(input_, scratch_, &heads, ARCHIVE_BLOCK_RECORDS);
  if (!feed_->add(span)) return;
  // The window keeps no more than a stretch of this length for the block.
  if (feed_->unwritten() >= RESTORE_STAGED_STRETCH_BYTES) feed_->write_stretch();
  if (feed_->count() == ARCHIVE_BLOCK_RECORDS) {
    uint64_t count = 0;  // a staged block's place in the archive is known when it goes there
    feed_->finish(staged_, count);
    feed_.reset();
    charge_block(input_.reader(), staged_.back());
  }
}

ArchiveBlock Staging::take_whole() {
  if (staged_.empty() || staged_.front().end_offsets.size() != ARCHIVE_BLOCK_RECORDS) {
    fatal("a restore archives its staged records a whole block at a time");
  }
  ArchiveBlock block = std::move(staged_.front());
  staged_.erase(staged_.begin());
  return block;
}

void Staging::close() {
  if (!feed_) return;
  if (feed_->count() > 0) {
    uint64_t count = 0;
    feed_->finish(staged_, count);
  }
  feed_.reset();
}

void Staging::archive_front(size_t count, std::vector<ArchiveBlock>& blocks,
                            uint64_t& archived_count, ArchiveScratch& scratch) {
  if (staged_.empty() || count == 0 || count >= staged_.front().end_offsets.size()) {
    fatal("a restore cuts a shorter block from the front of its oldest staged block");
  }
  const std::span<const uint8_t> bytes = load_archive_block(staged_, 0, cache_);
  const std::vector<uint32_t>& ends = staged_.front().end_offsets;
  compress_archive_block(
      blocks, archived_count, bytes.first(ends[count - 1]),
      std::vector<uint32_t>(ends.begin(), ends.begin() + static_cast<std::ptrdiff_t>(count)),
      scratch);
  archived_from_front_ = count;
}

bool Staging::read_back(RecordRing& durable) {
  for (size_t b = 0; b < staged_.size(); ++b) {
    const std::span<const uint8_t> bytes = load_archive_block(staged_, b, cache_);
    const std::vector<uint32_t>& ends = staged_[b].end_offsets;
    for (size_t k = b == 0 ? archived_from_front_ : 0; k < ends.size(); ++k) {
      const size_t begin = k == 0 ? 0 : ends[k - 1];
      sim::CompactReader at(bytes.subspan(begin, ends[k] - begin));
      CausalRecord record;
      sim::compact_read(at, record);
      if (auto e = at.finish()) {
        // A record this restore checked and encoded reads back, unless the budget runs out.
        input_.reader().fail(*e);
        return false;
      }
      durable.push_back(std::move(record));
    }
    cache_ = ArchiveCache();
  }
  staged_.clear();
  return true;
}

// A ring tier of the store being restored: its ring, its capacity and its count of dropped
// records.
struct RingTier {
  EncodedRecordRing& records;
  uint64_t capacity;
  uint64_t& evicted;
};

// The ring records of a restore, each put into its ring or dropped as it is read, in the state
// its ring is in for it (the table at the top of this file), and indexed once it is sure to stay.
class RingIntake {
 public:
  // A pass ahead scans with `pass_scan`.
  RingIntake(const PlacedInput& input, SavedRecordScan& pass_scan)
      : input_(input), pass_scan_(pass_scan) {}

  // Puts ring record `index` of `record_count`, which `scan` read from `start` to `end`, into
  // `ring`, or drops it; `subject_index` takes it when it is sure to stay to the end.
  void offer(uint64_t index, uint64_t record_count, size_t start, size_t end, bool is_encoding,
             const SavedRecordScan& scan, RingTier ring, BatchedIndex& subject_index);
  // Once every record is read: a ring that grew as its records came holds no more room than one
  // that took it once, and one whose room was an estimate little more.
  void settle_room(RecordTier tier, EncodedRecordRing& ring) const;
  // How many of the oldest records `ring`, of `tier`, holds that the index did not take.
  size_t unindexed(RecordTier tier, const EncodedRecordRing& ring) const {
    return all_indexed_ ? unsure_[static_cast<size_t>(tier)] : ring.size();
  }

 private:
  // What a pass ahead learns of the records from the one that sent it up to `end`, by tier: how
  // many of them are still to be read, and their saved bytes. A ring record with at least its
  // ring's capacity of its tier behind it is dropped unread. Only a pass that reached the last
  // record (`whole`) knows how many records each ring keeps, and lets an empty ring take its room
  // once; a ring record at or past `end` sends the next pass, unless its ring holds all but a few
  // of the records left.
  struct Plan {
    uint64_t end = 0;
    bool whole = false;
    uint64_t ahead[3] = {0, 0, 0};
    size_t bytes[3] = {0, 0, 0};
  };
  // By tier: how its ring took its room. Once, for the records a whole pass ahead saw it keep;
  // once, for as many as the rest of the input could hold; or as its records came.
  enum class Room : uint8_t { Grown, Taken, Estimated };
  // The states of the table at the top of this file; an unplanned record sends a pass ahead and
  // is then planned.
  enum class State : uint8_t { Planned, KeepsTheRest, FewOver };

  // The state a ring of `capacity` is in for record `index` of `record_count`, read at `start`.
  State state_of(uint64_t index, uint64_t record_count, size_t start, uint64_t capacity);
  // Pushes the record read at `start`, `length` bytes, into `ring`, which then drops its oldest
  // beyond its capacity; false, with the reader failed, when the record cannot be kept.
  bool push(size_t start, size_t length, bool is_encoding, const SavedRecordScan& scan,
            RingTier ring);

  // Plans the rings from the records from `start` on, the one of that place, `index`, first.
  // Through a window the pass keeps what it passes for the read that follows, so it stops once
  // it has passed RESTORE_STAGING_BYTES of durable records: no more of them than waiting
  // durable records may hold before they are staged.
  void plan(size_t start, uint64_t index, uint64_t record_count);

  const PlacedInput& input_;
  SavedRecordScan& pass_scan_;
  Plan plan_;
  Room room_[3] = {Room::Grown, Room::Grown, Room::Grown};
  // Whether the index took every ring record kept but those pushed before it was known whether
  // they stay: false once one came under a pass ahead that did not reach the end.
  bool all_indexed_ = true;
  // By tier: how many of the oldest records its ring holds were pushed unindexed, before it was
  // known whether they stay.
  size_t unsure_[3] = {0, 0, 0};
};

void RingIntake::plan(size_t start, uint64_t index, uint64_t record_count) {
  sim::CompactReader& reader = input_.reader();
  Plan plan;
  // A pass through a window keeps what it passes, for the read that follows it.
  sim::CompactReader ahead = reader;
  ahead.rewind(start);
  SavedRecordScan& scan = pass_scan_;
  size_t durable_bytes = 0;
  plan.end = index;
  while (plan.end < record_count) {
    if (reader.windowed() && durable_bytes > RESTORE_STAGING_BYTES) break;
    const size_t at = ahead.position();
    size_t end = 0;
    if (input_.by_place() && input_.scan_in_place(ahead, at, scan, end, false)) {
      ahead.skip_raw(end - at);
    } else {
      // A record that does not read ends the pass: the read that follows fails on it.
      scan_saved_record(ahead, scan);
      if (ahead.failed()) break;
    }
    const auto t = static_cast<size_t>(scan.tier);
    ++plan.ahead[t];
    plan.bytes[t] += ahead.position() - at;
    if (scan.tier == RecordTier::Durable) durable_bytes += ahead.position() - at;
    ++plan.end;
  }
  plan.whole = plan.end == record_count;
  reader.follow_window();
  plan_ = plan;
}

RingIntake::State RingIntake::state_of(uint64_t index, uint64_t record_count, size_t start,
                                       uint64_t capacity) {
  if (index < plan_.end) return State::Planned;
  // With no more records left, this one included, than its ring holds, no record of its tier
  // can be dropped from here on. With a few more, only the oldest few might be: pushed as they
  // come, the ring drops them as routing would, and the end shows which stayed. Only beyond
  // that does a pass ahead decide.
  const uint64_t left = record_count - index;
  if (capacity >= left) return State::KeepsTheRest;
  if (left - capacity <= std::min(RESTORE_RING_RECORDS_OVER, capacity / 8)) return State::FewOver;
  plan(start, index, record_count);
  // A pass that cannot read the record leaves it unplanned; the read then fails on a later one.
  return index < plan_.end ? State::Planned : State::FewOver;
}

bool RingIntake::push(size_t start, size_t length, bool is_encoding, const SavedRecordScan& scan,
                      RingTier ring) {
  sim::CompactReader& reader = input_.reader();
  if (!is_encoding) {
    // A longer form than needed of some number: the ring holds the record's own encoding.
    reader.rewind(start);
    CausalRecord record;
    sim::compact_read(reader, record);
    if (reader.failed()) return false;
    ring.records.push(record);
  } else {
    // The bytes as they lie are the record's encoding: checked by the scan, copied once, and
    // summarised by the leading fields the scan wrote into the record that drives it.
    if (!reader.charge(length, 1)) return false;
    const std::span<uint8_t> room =
        ring.records.push_room(length, SummaryKeys{scan.shape, scan.related});
    if (input_.by_place()) {
      const auto at = input_.bytes_at(start, length);
      std::copy(at.begin(), at.end(), room.begin());
    } else {
      reader.rewind(start);
      reader.read_raw(room);
    }
  }
  while (ring.records.size() > ring.capacity) {
    ring.records.pop_front();
    ring.evicted = sat_inc(ring.evicted);
  }
  return true;
}

void RingIntake::offer(uint64_t index, uint64_t record_count, size_t start, size_t end,
                       bool is_encoding, const SavedRecordScan& scan, RingTier ring,
                       BatchedIndex& subject_index) {
  const size_t length = end - start;
  const auto t = static_cast<size_t>(scan.tier);
  const State state = state_of(index, record_count, start, ring.capacity);
  bool kept_to_the_end = true;
  switch (state) {
    case State::Planned: {
      const uint64_t behind = --plan_.ahead[t];
      const size_t from_here = plan_.bytes[t];
      plan_.bytes[t] = sat_sub(plan_.bytes[t], length);
      if (behind >= ring.capacity) {
        // Trimming would drop it as soon as its ring is full: the scan has checked it, and
        // nothing of it is kept.
        ring.evicted = sat_inc(ring.evicted);
        return;
      }
      // The ring keeps this record and every one of its tier behind it.
      if (plan_.whole && ring.records.empty()) {
        ring.records.reserve(static_cast<size_t>(behind) + 1, from_here);
        room_[t] = Room::Taken;
      }
      kept_to_the_end = plan_.whole;
      break;
    }
    case State::KeepsTheRest:
      if (room_[t] == Room::Grown) {
        // Room for every record the rest of the input could hold, left untouched where none
        // comes.
        const uint64_t left = record_count - index;
        const size_t rest = length + input_.reader().remaining();
        ring.records.reserve_more(
            static_cast<size_t>(std::min<uint64_t>(left, rest / LEAST_RECORD_BYTES)), rest);
        room_[t] = Room::Estimated;
      }
      break;
    case State::FewOver:
      kept_to_the_end = false;
      break;
  }
  const size_t held = ring.records.size();
  if (!push(start, length, is_encoding, scan, ring)) return;
  // The oldest records go first, so the records pushed before it is known whether they stay are
  // the oldest the ring holds.
  size_t& unsure = unsure_[t];
  unsure -= std::min(unsure, held + 1 - ring.records.size());
  if (!input_.by_place()) {
    all_indexed_ = false;
  } else if (kept_to_the_end) {
    // The ring keeps it to the end, so the index takes it in input order with the durable ones.
    subject_index.set(scan.subject, scan.seq);
    for (const SubjectRef& s : scan.related) subject_index.set(s, scan.seq);
  } else if (state == State::Planned) {
    all_indexed_ = false;
  } else {
    ++unsure;
  }
}

void RingIntake::settle_room(RecordTier tier, EncodedRecordRing& ring) const {
  switch (room_[static_cast<size_t>(tier)]) {
    case Room::Grown:
      ring.shrink_to_fit();
      break;
    case Room::Estimated:
      ring.shrink_if_loose();
      break;
    case Room::Taken:
      break;
  }
}

}  // namespace restore_parts

using restore_parts::BatchedIndex;
using restore_parts::BlockFeed;
using restore_parts::charge_block;
using restore_parts::DurableQueue;
using restore_parts::PlacedInput;
using restore_parts::RingIntake;
using restore_parts::RingTier;
using restore_parts::SavedSpan;
using restore_parts::SPAN_INPUT_MAX;
using restore_parts::Staging;

// One restore of a saved form into a fresh store, its steps in the order read_saved takes them.
// On an error the reader holds it and the store is of no further use.
//
// Every record is scanned once. When the input is at hand, a durable record leaves only its
// place: those that compaction would archive go into their blocks straight from the input, and
// the newest are built from the input once every record has been read. Without the input, a
// durable record is read whole and routed as it arrives.
class CausalStore::SavedRead {
 public:
  SavedRead(sim::CompactReader& reader, std::span<const uint8_t> input)
      : reader_(reader),
        input_(reader, input),
        hold_(reader, reader.position()),
        staging_(input_),
        rings_(input_, archived_scan_) {}

  // The counters in front of the records: capacities raised to at least 1, the rest as saved.
  void read_head();
  // Reads every record, in input order.
  void read_records();
  // Puts the durable records read where the store keeps them, as routing them all and one
  // compaction would.
  void settle();
  void build_index();
  CausalStore& store() { return restored_; }

 private:
  // Scans the record at the reader and puts it where its tier goes.
  void read_record(uint64_t index);
  // Queues the durable record `index`, scanned at `start` to `end`, by its place.
  void wait_by_place(uint64_t index, size_t start, size_t end, bool is_encoding);
  // Reads the durable record at `start` whole into the store's durable list.
  void read_whole_durable(size_t start);
  // The ring of a ring record's tier, its capacity and its count of dropped records.
  RingTier ring_of(RecordTier tier) {
    if (tier == RecordTier::Frame) {
      return {restored_.frame_, restored_.frame_capacity_, restored_.frame_evicted_};
    }
    return {restored_.diagnostic_, restored_.diagnostic_capacity_, restored_.diagnostic_evicted_};
  }

  // The durable records read and not yet archived or kept.
  size_t waiting() const { return input_.by_place() ? durable_.size() : restored_.durable_.size(); }
  // Archives the waiting records that are due: while records are read, the oldest whole block
  // once KEPT_DURABLE_RECORDS + ARCHIVE_BLOCK_RECORDS wait; `at_end`, all but the newest
  // KEPT_DURABLE_RECORDS, the last block perhaps shorter. Nothing is due until more than
  // MAX_DURABLE_RECORDS durable records have been read.
  void archive_due(bool at_end) {
    if (durable_read_ <= MAX_DURABLE_RECORDS) return;
    while (!reader_.failed()) {
      const size_t count = waiting();
      if (at_end ? count <= KEPT_DURABLE_RECORDS
                 : count < KEPT_DURABLE_RECORDS + ARCHIVE_BLOCK_RECORDS) {
        return;
      }
      archive_oldest_block(std::min(count - KEPT_DURABLE_RECORDS, ARCHIVE_BLOCK_RECORDS));
    }
  }
  // Archives the oldest `count` waiting records, at most a block's worth, as one block, from
  // wherever they are held.
  void archive_oldest_block(size_t count);
  // The same for records queued by their place; false, with the reader failed, when one of them
  // cannot be read.
  bool archive_queued_block(size_t count);
  // Stages every queued record, and from then on each one as it comes.
  void start_staging();
  // Puts the records still waiting once the due ones are archived into the durable list.
  void keep_waiting();

  // Where the window must keep the input from while the record at `start` is read.
  size_t held_from(size_t start) const {
    if (staging_.on()) return staging_.held_from(start);
    return durable_.size() > 0 ? size_t{durable_.front().start} : start;
  }
  // The leading fields gathered for the block holding durable record `index` (counted among all
  // the durable records read): one of the newest three.
  BlockHeads& heads_of_block_holding(uint64_t index) {
    return block_heads_[(index / ARCHIVE_BLOCK_RECORDS) % block_heads_.size()];
  }
  // Notes the seq and subjects of every archived record, read again from the input, or from the
  // archive blocks when the input was read through a window that has let go of it.
  void note_archived();
  void note_archived_from_blocks();
  // Charges the decode budget for the archive blocks made since there were `blocks_before`.
  void charge_new_blocks(size_t blocks_before) {
    for (size_t b = blocks_before; b < restored_.blocks_.size(); ++b) {
      charge_block(reader_, restored_.blocks_[b]);
    }
  }

  sim::CompactReader& reader_;
  PlacedInput input_;
  // Through a window: keeps the records from where held_from() says on.
  sim::CompactReader::Hold hold_;
  CausalStore restored_;
  uint64_t record_count_ = 0;
  size_t records_start_ = 0;
  SavedRecordScan scan_;
  SavedRecordScan archived_scan_;  // the ring intake's pass ahead's, and the read again of
                                   // archived records'
  // By place: the durable records waiting, by where they lie.
  DurableQueue durable_;
  // The durable records read so far, however they are held.
  uint64_t durable_read_ = 0;
  std::array<BlockHeads, 3> block_heads_;
  BlockHeads* reading_heads_ = nullptr;  // those of the block the next durable record falls into
  // Whether the seqs ascend in input order.
  bool ascending_ = true;
  uint64_t last_seq_ = 0;
  // By place: for each subject, the seq of the last durable record naming it in input order,
  // which is archive order, and of the last ring record naming it that the ring intake is sure
  // its ring keeps. With no ring record kept, or with seqs ascending, the store's index follows
  // from it without a second read of the archived records.
  BatchedIndex index_;
  ArchivedSubjects archived_;
  Staging staging_;
  RingIntake rings_;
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
  records_start_ = reader_.position();
}

inline void CausalStore::SavedRead::read_record(uint64_t index) {
  const size_t start = reader_.position();
  hold_.move_to(held_from(start));
  size_t end = 0;
  bool is_encoding = true;
  if (input_.by_place() && input_.scan_in_place(reader_, start, scan_, end, true)) {
    reader_.skip_raw(end - start);
  } else {
    scan_saved_record(reader_, scan_);
    if (reader_.failed()) return;
    end = reader_.position();
    is_encoding = scan_.canonical;
  }
  if (scan_.seq < last_seq_) ascending_ = false;
  last_seq_ = scan_.seq;
  if (scan_.tier != RecordTier::Durable) {
    rings_.offer(index, record_count_, start, end, is_encoding, scan_, ring_of(scan_.tier), index_);
    return;
  }
  if (input_.by_place()) {
    wait_by_place(index, start, end, is_encoding);
  } else {
    read_whole_durable(start);
  }
  archive_due(false);
}

void CausalStore::SavedRead::wait_by_place(uint64_t index, size_t start, size_t end,
                                           bool is_encoding) {
  index_.set(scan_.subject, scan_.seq);
  for (const SubjectRef& s : scan_.related) index_.set(s, scan_.seq);
  SavedSpan span;
  span.start = static_cast<uint32_t>(start);
  span.length_bits = static_cast<uint32_t>(end - start) | (is_encoding ? 0 : SavedSpan::LONG_FORM);
  durable_.push(span);
  if (durable_read_ % ARCHIVE_BLOCK_RECORDS == 0) {
    reading_heads_ = &heads_of_block_holding(durable_read_);
  }
  // The scan writes the leading scalar fields into the record that drives it.
  reading_heads_->add(SummaryKeys{scan_.shape, scan_.related});
  ++durable_read_;
  if (staging_.on()) {
    staging_.stage(span, *reading_heads_);
  } else if (input_.windowed() && end - durable_.front().start > RESTORE_STAGING_BYTES &&
             sat_add(durable_read_, record_count_ - index - 1) > MAX_DURABLE_RECORDS) {
    // Only a save with enough records left for compaction to come stages: elsewhere a staged
    // block would only be read back.
    start_staging();
  }
}

void CausalStore::SavedRead::read_whole_durable(size_t start) {
  reader_.rewind(start);
  CausalRecord record;
  sim::compact_read(reader_, record);
  if (reader_.failed()) return;
  // A long history is never held decoded all at once: blocks are archived as they fall due.
  restored_.route_by_tier(std::move(record));
  ++durable_read_;
}

void CausalStore::SavedRead::read_records() {
  // Nothing is reserved on the strength of the count: records are kept only as they arrive, so
  // a count the input cannot back runs out of input first.
  for (uint64_t i = 0; i < record_count_ && !reader_.failed(); ++i) read_record(i);
  // A ring that grew as its records came holds no more room than one that took it once, and one
  // whose room was an estimate little more.
  for (RecordTier tier : {RecordTier::Diagnostic, RecordTier::Frame}) {
    rings_.settle_room(tier, ring_of(tier).records);
  }
}

void CausalStore::SavedRead::archive_oldest_block(size_t count) {
  const size_t blocks_before = restored_.blocks_.size();
  if (!input_.by_place()) {
    restored_.archive_oldest(count, &archived_);
  } else if (staging_.on() && count == ARCHIVE_BLOCK_RECORDS) {
    // A whole staged block is the block as it is; it was charged when it was staged.
    ArchiveBlock block = staging_.take_whole();
    restored_.archived_count_ += block.end_offsets.size();
    block.cumulative_count = restored_.archived_count_;
    restored_.blocks_.push_back(std::move(block));
    durable_.pop(count);
    return;
  } else if (staging_.on()) {
    staging_.archive_front(count, restored_.blocks_, restored_.archived_count_,
                           restored_.archive_scratch_);
    durable_.pop(count);
  } else {
    if (!archive_queued_block(count)) return;
    durable_.pop(count);
  }
  charge_new_blocks(blocks_before);
}

bool CausalStore::SavedRead::archive_queued_block(size_t count) {
  // Only a whole block starts where one of the blocks the records fall into does and ends where
  // it ends, with the leading fields gathered for it.
  BlockHeads* heads = count == ARCHIVE_BLOCK_RECORDS
                          ? &heads_of_block_holding(durable_read_ - durable_.size())
                          : nullptr;
  BlockFeed feed(input_, restored_.archive_scratch_, heads, count);
  for (size_t k = 0; k < count; ++k) {
    if (!feed.add(durable_[k])) return false;
  }
  feed.finish(restored_.blocks_, restored_.archived_count_);
  return true;
}

void CausalStore::SavedRead::start_staging() {
  staging_.start();
  const uint64_t first = durable_read_ - durable_.size();
  for (size_t k = 0; k < durable_.size() && !reader_.failed(); ++k) {
    staging_.stage(durable_[k], heads_of_block_holding(first + k));
  }
}

void CausalStore::SavedRead::settle() {
  // The rings are trimmed as their records come; what is left is the compaction.
  staging_.close();
  archive_due(true);
  if (!reader_.failed()) keep_waiting();
}

void CausalStore::SavedRead::keep_waiting() {
  if (!input_.by_place()) {
    if (restored_.archived_count_ == 0) return;
    // The archived records stay in the ring's slots for reuse; a restored store starts without
    // them, as a freshly routed one would.
    RecordRing live;
    live.reserve(restored_.durable_.size());
    while (!restored_.durable_.empty()) live.push_back(restored_.durable_.take_front());
    restored_.durable_ = std::move(live);
    return;
  }
  restored_.durable_.reserve(durable_.size());
  if (staging_.on()) {
    (void)staging_.read_back(restored_.durable_);
    return;
  }
  for (size_t i = 0; i < durable_.size() && !reader_.failed(); ++i) {
    CausalRecord record;
    if (input_.read_at(durable_[i], record)) restored_.durable_.push_back(std::move(record));
  }
}

void CausalStore::SavedRead::note_archived() {
  if (input_.windowed()) return note_archived_from_blocks();
  sim::CompactReader again(input_.span());
  again.skip_raw(records_start_);
  while (archived_.seqs.size() < restored_.archived_count_ && !reader_.failed()) {
    const size_t start = again.position();
    size_t end = 0;
    SavedRecordScan& scan = archived_scan_;
    if (scan_encoded_record(input_.span(), start, scan, end)) {
      again.skip_raw(end - start);
    } else {
      scan_saved_record(again, scan);
    }
    if (again.failed()) fatal("a saved record that was read once reads again");
    if (scan.tier != RecordTier::Durable) continue;
    // The notes keep the record's seq and every subject it names.
    if (!reader_.charge(scan.related.size() + 2, sizeof(SubjectRef))) return;
    archived_.note(scan.seq, scan.subject, scan.related);
  }
}

void CausalStore::SavedRead::note_archived_from_blocks() {
  // The blocks hold each archived record's own encoding, which names the seq and subjects its
  // saved form does.
  ArchiveCache cache;
  CausalRecord head;
  for (size_t b = 0; b < restored_.blocks_.size(); ++b) {
    const std::span<const uint8_t> bytes = load_archive_block(restored_.blocks_, b, cache);
    size_t begin = 0;
    for (const uint32_t end : restored_.blocks_[b].end_offsets) {
      read_record_head(bytes.subspan(begin, end - begin), head);
      begin = end;
      if (!reader_.charge(head.related.size() + 2, sizeof(SubjectRef))) return;
      archived_.note(head.seq, head.subject, head.related);
    }
  }
}

void CausalStore::SavedRead::build_index() {
  if (!input_.by_place()) {
    // The archived records were read just before they were encoded, so the index takes their
    // subjects from there rather than inflating every block again.
    restored_.index_all(archived_);
    return;
  }
  const bool rings_empty = restored_.diagnostic_.empty() && restored_.frame_.empty();
  SubjectIndex& index = index_.taken();
  if (rings_empty) {
    // Archive order then the durable ring is input order.
    restored_.subject_index_ = std::move(index);
    return;
  }
  if (ascending_) {
    // Every merged read of the store is then in seq order, so each subject names the greatest
    // seq of a record naming it. Input order is seq order, so the index took the greatest of
    // every record it took; the ring records it did not take raise it.
    SubjectRef subject;
    std::vector<SubjectRef> related;
    const auto raise = [&](const SubjectRef& s, uint64_t seq) {
      const std::optional<uint64_t> held = index.find(s);
      if (!held || *held < seq) index.set(s, seq);
    };
    for (const RecordTier tier : {RecordTier::Diagnostic, RecordTier::Frame}) {
      const EncodedRecordRing* ring =
          tier == RecordTier::Frame ? &restored_.frame_ : &restored_.diagnostic_;
      const size_t unindexed = rings_.unindexed(tier, *ring);
      for (size_t i = 0; i < unindexed; ++i) {
        ring->read_subjects(i, subject, related);
        const uint64_t seq = ring->seq(i);
        raise(subject, seq);
        for (const SubjectRef& s : related) raise(s, seq);
      }
    }
    restored_.subject_index_ = std::move(index);
    return;
  }
  // Out of order with ring records kept: the merge decides which record is last for a subject,
  // and it needs the archived records' seqs and subjects, read again from the input.
  index.clear();
  note_archived();
  if (!reader_.failed()) restored_.index_all(archived_);
}

void CausalStore::read_saved(sim::CompactReader& reader, std::span<const uint8_t> input,
                             CausalStore& store) {
  SavedRead read(reader, input);
  read.read_head();
  read.read_records();
  if (reader.failed()) return;
  read.settle();
  if (reader.failed()) return;
  read.build_index();
  if (reader.failed()) return;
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
