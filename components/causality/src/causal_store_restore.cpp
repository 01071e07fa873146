// The restore of a causal store from its saved form, in steps: the head, one pass over the
// records that checks each and puts it where it goes, the settling of the durable records
// (archiving what one compaction at the end would) and the index.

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

// One restore of a saved form into a fresh store, its steps in the order read_saved takes them.
// On an error the reader holds it and the store is of no further use.
//
// Every record is scanned once. When the input is at hand, a durable record leaves only its
// place: those that compaction would archive go into their blocks straight from the input, a
// whole block at a time once that block is certain to be archived (or as they come, when waiting
// would hold much of a window: see staging), and the newest are built from the input once every
// record has been read. Without the input, a durable record is read whole
// and routed as it arrives. A ring record goes into its ring as its bytes lie; the first one
// read sends a pass ahead over the records from there, which learns how many of each ring's
// oldest trimming drops and the saved bytes of those it keeps, so that each ring takes its room
// once and the dropped records are checked and passed over.
class CausalStore::SavedRead {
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
  static constexpr size_t SPAN_INPUT_MAX = SavedSpan::LONG_FORM - 1;

  // The durable records waiting for their place, by where they lie, oldest first, in a ring of
  // slots that doubles when it is full: the oldest are taken from the front, and the records
  // behind them never move.
  class DurableQueue {
   public:
    void push(SavedSpan span) {
      if (count_ == slots_.size()) grow();
      if (count_ == 0) front_ = span;
      slots_[(head_ + count_++) & mask_] = span;
    }
    size_t size() const { return count_; }
    SavedSpan operator[](size_t i) const { return slots_[(head_ + i) & mask_]; }
    // The oldest, read for every record that arrives: kept apart from its slot, which is long
    // out of the cache by then.
    SavedSpan front() const { return front_; }
    void pop(size_t count) {
      if (count == 0) return;
      head_ = (head_ + count) & mask_;
      count_ -= count;
      if (count_ > 0) front_ = slots_[head_];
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
    SavedSpan front_;
  };

 public:
  SavedRead(sim::CompactReader& reader, std::span<const uint8_t> input)
      : reader_(reader),
        input_(input.size() <= SPAN_INPUT_MAX ? input : input.first(0)),
        windowed_(reader.windowed() && reader.position() + reader.remaining() <= SPAN_INPUT_MAX),
        hold_(reader, reader.position()) {}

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
  // What a pass ahead learns of the records from the one that sent it up to `end`, by tier: how
  // many of them are still to be read, and their saved bytes. A ring record with at least its
  // ring's capacity of its tier behind it is dropped unread. Only a pass that reached the last
  // record (`whole`) knows how many records each ring keeps, and lets an empty ring take its room
  // once; a ring record at or past `end` sends the next pass.
  struct RingPlan {
    uint64_t end = 0;
    bool whole = false;
    uint64_t ahead[3] = {0, 0, 0};
    size_t bytes[3] = {0, 0, 0};
  };

  bool by_place() const { return windowed_ || !input_.empty(); }
  // The input as it lies in memory for `reader` now, and the offset of its first byte.
  struct Lying {
    std::span<const uint8_t> bytes;
    size_t base = 0;
  };
  Lying lying(const sim::CompactReader& reader) const {
    if (windowed_) return {reader.held(), reader.held_base()};
    return {input_, 0};
  }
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
  // Scans the record at the reader and puts it where its tier goes.
  [[gnu::always_inline]] void read_record(uint64_t index);
  // Reads the durable record at `start` whole and routes it, archiving a whole block once that
  // block is certain to be archived.
  void read_whole_durable(size_t start);
  // Puts the ring record `index`, scanned at `start` to `end`, into its ring, or drops it.
  void offer_to_ring(uint64_t index, size_t start, size_t end, bool is_encoding);
  // Plans the rings from the records from `start` on, the one of that place, `index`, first.
  // Through a window the pass keeps what it passes for the read that follows, so it stops once
  // it has passed RESTORE_STAGING_BYTES of durable records: no more of them than waiting
  // durable records may hold before they are staged.
  void plan_rings(size_t start, uint64_t index);
  // Archives the oldest `count` queued durable records in blocks of 4,096 (the last may hold
  // fewer), each block's bytes taken from the input.
  void archive_queued(size_t count);
  // Archives the oldest `n` queued durable records, at most a block's worth, as one block; false,
  // with the reader failed, when one of them cannot be read.
  bool archive_block(size_t n);
  // A block being made from queued records: records that lie back to back as their own
  // encodings go to the compressor together, as they lie, a stretch at a time.
  struct BlockFeed {
    std::optional<ArchiveBlockBuilder> builder;
    // The leading fields of the block's records, gathered as they were read, when the block is a
    // whole one of the blocks the durable records fall into; else each record's are read from
    // its encoding as it is added.
    BlockHeads* heads = nullptr;
    std::vector<uint32_t> ends;
    size_t written = 0;
    size_t stretch_start = 0;  // the input not yet written
    size_t stretch_end = 0;
  };
  // Adds the queued record to the feed's block; false, with the reader failed, when it cannot be
  // read.
  bool feed_record(BlockFeed& feed, SavedSpan span) {
    // The commonest record inline: its own encoding, lying right after the one before it, in a
    // block whose leading fields were gathered as its records were read.
    if (span.is_encoding() && feed.heads != nullptr && !feed.ends.empty() &&
        span.start == feed.stretch_end) {
      feed.stretch_end = span.end();
      feed.written += span.length();
      feed.ends.push_back(static_cast<uint32_t>(feed.written));
      return true;
    }
    return feed_any_record(feed, span);
  }
  bool feed_any_record(BlockFeed& feed, SavedSpan span);
  void write_stretch(BlockFeed& feed);
  // Appends the feed's block to `blocks`, `archived_count` counting its records.
  void close_feed(BlockFeed& feed, std::vector<ArchiveBlock>& blocks, uint64_t& archived_count);
  // Staging. Queued durable records are held in the window until their block is certain to be
  // archived, which for large records can be most of the body. Once they hold more than
  // RESTORE_STAGING_BYTES of it, each queued record goes into a staged block as it comes, and the
  // window lets go of it: a whole staged block is archived as it is, and at the end the records
  // of any other are read back from it, to be archived in a shorter block or kept in the durable
  // list.
  void start_staging();
  // Stages the queued durable record `index` (counted among all the durable records read).
  void stage(SavedSpan span, uint64_t index);
  // Archives the oldest staged block, which holds the oldest ARCHIVE_BLOCK_RECORDS queued.
  void archive_staged();
  // settle() once staging has started.
  void settle_staged();
  // Where the window must keep the input from while the record at `start` is read.
  size_t held_from(size_t start) const {
    if (staging_on_) return staging_.ends.empty() ? start : staging_.stretch_start;
    return durable_.size() > 0 ? size_t{durable_.front().start} : start;
  }
  // Builds the record saved at `span`; false, with the reader failed, when it cannot be (the
  // budget cannot cover it).
  bool read_at(SavedSpan span, CausalRecord& record);
  // Notes the seq and subjects of every archived record, read again from the input, or from the
  // archive blocks when the input was read through a window that has let go of it.
  void note_archived();
  void note_archived_from_blocks();
  // Charges the decode budget for the archive blocks made since there were `blocks_before`.
  void charge_new_blocks(size_t blocks_before);
  void charge_block(const ArchiveBlock& made);

  sim::CompactReader& reader_;
  std::span<const uint8_t> input_;  // empty when the records are read whole or through a window
  // Read by place through a window, which keeps the records from the oldest queued durable one
  // on, or from the record being read.
  bool windowed_ = false;
  sim::CompactReader::Hold hold_;
  CausalStore restored_;
  uint64_t record_count_ = 0;
  size_t records_start_ = 0;
  SavedRecordScan scan_;
  SavedRecordScan archived_scan_;  // the pass ahead's, and the read again of archived records'
  // Read by place: the durable records not yet archived and how many there were in all.
  DurableQueue durable_;
  uint64_t durable_read_ = 0;
  // The durable records fall into blocks of ARCHIVE_BLOCK_RECORDS in the order read, of which
  // only the newest three can have records still queued: the leading fields of each record are
  // gathered for its block as it is scanned, and taken when the block is archived whole.
  std::array<BlockHeads, 3> block_heads_;
  BlockHeads& heads_of_block_holding(uint64_t index) {
    return block_heads_[(index / ARCHIVE_BLOCK_RECORDS) % block_heads_.size()];
  }
  BlockHeads* reading_heads_ = nullptr;  // those of the block the next durable record falls into
  // Whether the seqs ascend in input order.
  bool ascending_ = true;
  uint64_t last_seq_ = 0;
  RingPlan rings_;
  bool ring_room_taken_[3] = {false, false, false};  // by tier: whether the ring took it once
  // Read by place: for each subject, the seq of the last durable record naming it in input
  // order, which is archive order. With no ring record kept, or with seqs ascending, the store's
  // index follows from it without a second read of the archived records.
  SubjectIndex index_;
  ArchivedSubjects archived_;
  std::vector<uint8_t> reencoded_;  // a record saved in a longer form, as its own encoding
  CausalRecord head_;               // the leading fields of a record read from its encoding
  bool staging_on_ = false;
  // Before the feed, whose unfinished block lets go of what it left in the scratch.
  ArchiveScratch staging_scratch_;
  BlockFeed staging_;                 // the staged block being made
  std::vector<ArchiveBlock> staged_;  // whole staged blocks, of the oldest queued records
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
  if (by_place() && scan_in_place(reader_, start, scan_, end, true)) {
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
    offer_to_ring(index, start, end, is_encoding);
    return;
  }
  if (!by_place()) {
    read_whole_durable(start);
    return;
  }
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
  if (staging_on_) {
    stage(span, durable_read_ - 1);
  } else if (windowed_ && end - durable_.front().start > RESTORE_STAGING_BYTES &&
             sat_add(durable_read_, record_count_ - index - 1) > MAX_DURABLE_RECORDS) {
    // Only a save with enough records left for compaction to come stages: elsewhere a staged
    // block would only be read back.
    start_staging();
  }
  // Once more than MAX_DURABLE_RECORDS have come, compaction archives all but the newest
  // KEPT_DURABLE_RECORDS, so the oldest whole block of those queued is certain to go.
  while (durable_read_ > MAX_DURABLE_RECORDS &&
         durable_.size() >= KEPT_DURABLE_RECORDS + ARCHIVE_BLOCK_RECORDS && !reader_.failed()) {
    archive_queued(ARCHIVE_BLOCK_RECORDS);
  }
}

void CausalStore::SavedRead::read_records() {
  // Nothing is reserved on the strength of the count: records are kept only as they arrive, so
  // a count the input cannot back runs out of input first.
  for (uint64_t i = 0; i < record_count_ && !reader_.failed(); ++i) read_record(i);
  // A ring that grew as its records came holds no more room than one that took it once.
  for (RecordTier tier : {RecordTier::Diagnostic, RecordTier::Frame}) {
    if (!ring_room_taken_[static_cast<size_t>(tier)]) {
      (tier == RecordTier::Frame ? restored_.frame_ : restored_.diagnostic_).shrink_to_fit();
    }
  }
}

void CausalStore::SavedRead::plan_rings(size_t start, uint64_t index) {
  RingPlan plan;
  // A pass through a window keeps what it passes, for the read that follows it.
  sim::CompactReader ahead = reader_;
  ahead.rewind(start);
  SavedRecordScan& scan = archived_scan_;
  size_t durable_bytes = 0;
  plan.end = index;
  while (plan.end < record_count_) {
    if (reader_.windowed() && durable_bytes > RESTORE_STAGING_BYTES) break;
    const size_t at = ahead.position();
    size_t end = 0;
    if (by_place() && scan_in_place(ahead, at, scan, end, false)) {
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
  plan.whole = plan.end == record_count_;
  reader_.follow_window();
  rings_ = plan;
}

void CausalStore::SavedRead::offer_to_ring(uint64_t index, size_t start, size_t end,
                                           bool is_encoding) {
  if (index >= rings_.end) plan_rings(start, index);
  const size_t length = end - start;
  const auto t = static_cast<size_t>(scan_.tier);
  const bool frame = scan_.tier == RecordTier::Frame;
  EncodedRecordRing& ring = frame ? restored_.frame_ : restored_.diagnostic_;
  const uint64_t behind = --rings_.ahead[t];
  const size_t from_here = rings_.bytes[t];
  rings_.bytes[t] = sat_sub(rings_.bytes[t], length);
  if (behind >= (frame ? restored_.frame_capacity_ : restored_.diagnostic_capacity_)) {
    // Trimming would drop it as soon as its ring is full: the scan has checked it, and nothing
    // of it is kept.
    uint64_t& evicted = frame ? restored_.frame_evicted_ : restored_.diagnostic_evicted_;
    evicted = sat_inc(evicted);
    return;
  }
  // The ring keeps this record and every one of its tier behind it.
  if (rings_.whole && ring.empty()) {
    ring.reserve(static_cast<size_t>(behind) + 1, from_here);
    ring_room_taken_[t] = true;
  }
  if (!is_encoding) {
    // A longer form than needed of some number: the ring holds the record's own encoding.
    reader_.rewind(start);
    CausalRecord record;
    sim::compact_read(reader_, record);
    if (reader_.failed()) return;
    ring.push(record);
  } else {
    // The bytes as they lie are the record's encoding: checked by the scan, copied once.
    if (!reader_.charge(length, 1)) return;
    const std::span<uint8_t> room = ring.push_room(length);
    if (by_place()) {
      const auto at = bytes_at(start, length);
      std::copy(at.begin(), at.end(), room.begin());
    } else {
      reader_.rewind(start);
      reader_.read_raw(room);
    }
  }
  restored_.trim_rings();
}

void CausalStore::SavedRead::archive_queued(size_t count) {
  while (count > 0 && !reader_.failed()) {
    const size_t n = std::min(count, ARCHIVE_BLOCK_RECORDS);
    if (staging_on_) {
      // Only whole blocks go while records are read, and the oldest is staged.
      if (n != ARCHIVE_BLOCK_RECORDS || staged_.empty()) {
        fatal("a restore archives its staged records a whole block at a time");
      }
      archive_staged();
      count -= n;
      continue;
    }
    if (!archive_block(n)) return;
    durable_.pop(n);
    count -= n;
  }
}

bool CausalStore::SavedRead::archive_block(size_t n) {
  const size_t blocks_before = restored_.blocks_.size();
  BlockFeed feed;
  feed.builder.emplace(restored_.archive_scratch_);
  feed.ends.reserve(n);
  // Only a whole block starts where one of the blocks the records fall into does.
  if (n == ARCHIVE_BLOCK_RECORDS) {
    feed.heads = &heads_of_block_holding(durable_read_ - durable_.size());
  }
  for (size_t k = 0; k < n; ++k) {
    if (!feed_record(feed, durable_[k])) return false;
  }
  close_feed(feed, restored_.blocks_, restored_.archived_count_);
  charge_new_blocks(blocks_before);
  return true;
}

bool CausalStore::SavedRead::feed_any_record(BlockFeed& feed, SavedSpan span) {
  ArchiveBlockBuilder& block = *feed.builder;
  size_t length = span.length();
  if (span.is_encoding()) {
    if (feed.ends.empty() || span.start != feed.stretch_end) {
      write_stretch(feed);
      feed.stretch_start = span.start;
    }
    feed.stretch_end = span.end();
  } else {
    write_stretch(feed);
    feed.stretch_start = feed.stretch_end = span.end();
    // A longer form than needed of some number: the block holds the record's own encoding, as
    // compaction would write it, which is shorter than the saved one.
    CausalRecord record;
    if (!read_at(span, record)) return false;
    reencoded_ = sim::to_compact_bytes(record);
    if (reencoded_.size() > span.length()) {
      fatal("a record's encoding is never longer than its saved form");
    }
    block.write(reencoded_);
    length = reencoded_.size();
  }
  feed.written += length;
  feed.ends.push_back(static_cast<uint32_t>(feed.written));
  if (feed.heads == nullptr) {
    read_record_head(span.is_encoding() ? bytes_at(span.start, span.length())
                                        : std::span<const uint8_t>(reencoded_),
                     head_);
    block.add_head(head_);
  }
  return true;
}

void CausalStore::SavedRead::write_stretch(BlockFeed& feed) {
  if (feed.stretch_end > feed.stretch_start) {
    feed.builder->write(bytes_at(feed.stretch_start, feed.stretch_end - feed.stretch_start));
  }
  feed.stretch_start = feed.stretch_end;
}

void CausalStore::SavedRead::close_feed(BlockFeed& feed, std::vector<ArchiveBlock>& blocks,
                                        uint64_t& archived_count) {
  write_stretch(feed);
  if (feed.heads != nullptr) {
    feed.builder->finish(blocks, archived_count, std::move(feed.ends), *feed.heads);
  } else {
    feed.builder->finish(blocks, archived_count, std::move(feed.ends));
  }
  feed.builder.reset();
  feed.heads = nullptr;
  feed.ends = {};
  feed.written = 0;
}

void CausalStore::SavedRead::stage(SavedSpan span, uint64_t index) {
  if (!staging_.builder) {
    staging_.builder.emplace(staging_scratch_);
    staging_.ends.reserve(ARCHIVE_BLOCK_RECORDS);
    // Staged blocks start where the blocks the records fall into do, and every record read is
    // staged: a staged block's records are all its block's read so far, even when it is closed
    // short at the end.
    staging_.heads = &heads_of_block_holding(index);
  }
  if (!feed_record(staging_, span)) return;
  // The window keeps no more than a stretch of this length for the block.
  if (staging_.stretch_end - staging_.stretch_start >= RESTORE_STAGED_STRETCH_BYTES) {
    write_stretch(staging_);
  }
  if (staging_.ends.size() == ARCHIVE_BLOCK_RECORDS) {
    const size_t before = staged_.size();
    uint64_t count = 0;  // a staged block's place in the archive is known when it goes there
    close_feed(staging_, staged_, count);
    for (size_t b = before; b < staged_.size(); ++b) charge_block(staged_[b]);
  }
}

void CausalStore::SavedRead::start_staging() {
  staging_on_ = true;
  const uint64_t first = durable_read_ - durable_.size();
  for (size_t k = 0; k < durable_.size() && !reader_.failed(); ++k) stage(durable_[k], first + k);
}

void CausalStore::SavedRead::archive_staged() {
  ArchiveBlock block = std::move(staged_.front());
  staged_.erase(staged_.begin());
  restored_.archived_count_ += block.end_offsets.size();
  block.cumulative_count = restored_.archived_count_;
  restored_.blocks_.push_back(std::move(block));
  durable_.pop(ARCHIVE_BLOCK_RECORDS);
}

void CausalStore::SavedRead::settle_staged() {
  // Every queued record is in a staged block, the last of them perhaps short.
  if (staging_.builder) {
    if (staging_.ends.empty()) {
      staging_.builder.reset();
    } else {
      uint64_t count = 0;
      close_feed(staging_, staged_, count);
    }
  }
  // As archive_queued would: all but the newest KEPT_DURABLE_RECORDS, in whole blocks from the
  // oldest, once more than MAX_DURABLE_RECORDS have come.
  size_t to_archive =
      durable_read_ > MAX_DURABLE_RECORDS ? durable_.size() - KEPT_DURABLE_RECORDS : 0;
  while (!staged_.empty() && staged_.front().end_offsets.size() == ARCHIVE_BLOCK_RECORDS &&
         to_archive >= ARCHIVE_BLOCK_RECORDS) {
    archive_staged();
    to_archive -= ARCHIVE_BLOCK_RECORDS;
  }
  restored_.durable_.reserve(durable_.size() - to_archive);
  // The rest are read back from their blocks: the oldest to_archive of them into a shorter block
  // of their own, the others into the durable list.
  ArchiveCache cache;
  for (size_t b = 0; b < staged_.size() && !reader_.failed(); ++b) {
    const std::span<const uint8_t> bytes = load_archive_block(staged_, b, cache);
    const std::vector<uint32_t>& ends = staged_[b].end_offsets;
    const size_t archived = std::min(to_archive, ends.size());
    if (archived > 0) {
      const size_t blocks_before = restored_.blocks_.size();
      compress_archive_block(
          restored_.blocks_, restored_.archived_count_, bytes.first(ends[archived - 1]),
          std::vector<uint32_t>(ends.begin(), ends.begin() + static_cast<std::ptrdiff_t>(archived)),
          restored_.archive_scratch_);
      charge_new_blocks(blocks_before);
      to_archive -= archived;
    }
    for (size_t k = archived; k < ends.size() && !reader_.failed(); ++k) {
      const size_t begin = k == 0 ? 0 : ends[k - 1];
      sim::CompactReader at(bytes.subspan(begin, ends[k] - begin));
      CausalRecord record;
      sim::compact_read(at, record);
      if (auto e = at.finish()) {
        // A record this restore checked and encoded reads back, unless the budget runs out.
        reader_.fail(*e);
        return;
      }
      restored_.durable_.push_back(std::move(record));
    }
    cache = ArchiveCache();
  }
  staged_.clear();
}

bool CausalStore::SavedRead::read_at(SavedSpan span, CausalRecord& record) {
  sim::CompactReader at(bytes_at(span.start, span.length()));
  sim::compact_read(at, record);
  if (auto e = at.finish()) {
    reader_.fail(*e);
    return false;
  }
  return true;
}

void CausalStore::SavedRead::charge_new_blocks(size_t blocks_before) {
  for (size_t b = blocks_before; b < restored_.blocks_.size(); ++b) {
    charge_block(restored_.blocks_[b]);
  }
}

void CausalStore::SavedRead::charge_block(const ArchiveBlock& made) {
  // An archive block is kept compressed, beside the end offset of each of its records.
  (void)reader_.charge(made.compressed.size() + made.end_offsets.size() * sizeof(uint32_t), 1);
}

void CausalStore::SavedRead::read_whole_durable(size_t start) {
  reader_.rewind(start);
  CausalRecord record;
  sim::compact_read(reader_, record);
  if (reader_.failed()) return;
  // A long history is never held decoded all at once; the blocks come out as one compaction at
  // the end would cut them.
  restored_.route_by_tier(std::move(record));
  if (restored_.durable_.size() == MAX_DURABLE_RECORDS + ARCHIVE_BLOCK_RECORDS) {
    const size_t blocks_before = restored_.blocks_.size();
    restored_.archive_oldest(ARCHIVE_BLOCK_RECORDS, &archived_);
    charge_new_blocks(blocks_before);
  }
}

void CausalStore::SavedRead::settle() {
  if (!by_place()) {
    // The records are routed and the rings trimmed; what is left is the compaction.
    const size_t durable = restored_.durable_.size();
    if ((restored_.archived_count_ > 0 && durable > KEPT_DURABLE_RECORDS) ||
        durable > MAX_DURABLE_RECORDS) {
      restored_.archive_oldest(durable - KEPT_DURABLE_RECORDS, &archived_);
      // The archived records stay in the ring's slots for reuse; a restored store starts
      // without them, as a freshly routed one would.
      RecordRing live;
      live.reserve(restored_.durable_.size());
      while (!restored_.durable_.empty()) live.push_back(restored_.durable_.take_front());
      restored_.durable_ = std::move(live);
    }
    return;
  }
  if (staging_on_) return settle_staged();
  if (durable_read_ > MAX_DURABLE_RECORDS) archive_queued(durable_.size() - KEPT_DURABLE_RECORDS);
  restored_.durable_.reserve(durable_.size());
  for (size_t i = 0; i < durable_.size() && !reader_.failed(); ++i) {
    CausalRecord record;
    if (read_at(durable_[i], record)) restored_.durable_.push_back(std::move(record));
  }
}

void CausalStore::SavedRead::note_archived() {
  if (windowed_) return note_archived_from_blocks();
  sim::CompactReader again(input_);
  again.skip_raw(records_start_);
  while (archived_.seqs.size() < restored_.archived_count_ && !reader_.failed()) {
    const size_t start = again.position();
    size_t end = 0;
    SavedRecordScan& scan = archived_scan_;
    if (scan_encoded_record(input_, start, scan, end)) {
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
  if (!by_place()) {
    // The archived records were read just before they were encoded, so the index takes their
    // subjects from there rather than inflating every block again.
    restored_.index_all(archived_);
    return;
  }
  const bool rings_empty = restored_.diagnostic_.empty() && restored_.frame_.empty();
  if (rings_empty) {
    // Archive order then the durable ring is input order.
    restored_.subject_index_ = std::move(index_);
    return;
  }
  if (ascending_) {
    // Every merged read of the store is then in seq order, so each subject names the greatest
    // seq of a record naming it.
    SubjectRef subject;
    std::vector<SubjectRef> related;
    const auto raise = [&](const SubjectRef& s, uint64_t seq) {
      const std::optional<uint64_t> held = index_.find(s);
      if (!held || *held < seq) index_.set(s, seq);
    };
    for (const EncodedRecordRing* ring : {&restored_.diagnostic_, &restored_.frame_}) {
      for (size_t i = 0; i < ring->size(); ++i) {
        ring->read_subjects(i, subject, related);
        const uint64_t seq = ring->seq(i);
        raise(subject, seq);
        for (const SubjectRef& s : related) raise(s, seq);
      }
    }
    restored_.subject_index_ = std::move(index_);
    return;
  }
  // Out of order with ring records kept: the merge decides which record is last for a subject,
  // and it needs the archived records' seqs and subjects, read again from the input.
  index_.clear();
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
