#pragma once
// The records of a ring tier of a causal store, oldest first, each kept as its own encoding (the
// bytes it is archived and saved as) and decoded only when a reader asks for it. A ring may be
// given a capacity of millions of records by a save; held as encodings, it takes about what its
// records take saved rather than the full size of a decoded record for each.
//
// The encodings lie in one circle of bytes, each record whole (one that would not fit before the
// end starts again at the front, leaving the end unused), with the start of each record in a
// circle of offsets. Both circles grow to the most the ring ever held at once and never shrink
// while the ring lives: a ring that takes and drops records at a steady pace does not allocate.
//
// The records are also summarised (block_summary.h) in runs of RING_SUMMARY_RECORDS by the order
// they arrived, so that a why passes over a run none of whose records can answer without reading
// them. A run's summary is added to as its records arrive and dropped with its last record; the
// oldest run's may still speak for records already dropped, which only makes it say "may" more
// often. The summaries take a byte per record of room, kept for reuse like the rest.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "block_summary.h"
#include "causal_record.h"

namespace velmora::causality {

// How many records, by order of arrival, one summary of a ring covers, and the bits of its
// filter: 8 per record, as an archive block's largest filter has.
inline constexpr size_t RING_SUMMARY_RECORDS = 4096;
inline constexpr size_t RING_SUMMARY_FILTER_BITS = 8 * RING_SUMMARY_RECORDS;

class EncodedRecordRing {
 public:
  EncodedRecordRing() = default;
  // A copy holds the live records only, packed from the first byte: none of the room the source
  // keeps for reuse.
  EncodedRecordRing(const EncodedRecordRing& other);
  EncodedRecordRing& operator=(const EncodedRecordRing& other);
  // A moved-from ring is empty.
  EncodedRecordRing(EncodedRecordRing&& other) noexcept;
  EncodedRecordRing& operator=(EncodedRecordRing&& other) noexcept;

  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  // The bytes of room held for encodings, the live records' and the free.
  size_t byte_capacity() const { return byte_capacity_; }

  // Of the record `i` places behind the oldest: its seq, read from the front of its encoding;
  // its encoding; the record itself, decoded into `out` or returned.
  uint64_t seq(size_t i) const;
  std::span<const uint8_t> encoded(size_t i) const;
  void read(size_t i, CausalRecord& out) const;
  CausalRecord record(size_t i) const;
  // Its fields up to and including its tier (what a reader looking for records about a subject
  // judges them by) with the lists other than the related subjects left empty and the later
  // fields as they were; or only its subject and related subjects, what the store indexes it
  // under. Neither decodes the rest of the record.
  void read_head(size_t i, CausalRecord& head) const;
  void read_subjects(size_t i, SubjectRef& subject, std::vector<SubjectRef>& related) const;

  // The records [first, end) with the summary that covers them, where a summary's run (or the
  // part of it still held) ends just before `end`; none when no run does, or when the record
  // before `end` is one pushed through push_room() and not yet summarised (the newest, until the
  // ring next changes). The summary is valid until the ring changes.
  struct SummarisedRun {
    size_t first;
    const BlockSummary* summary;
  };
  std::optional<SummarisedRun> run_ending_at(size_t end) const;

  // Encodes `record` behind the newest. The room its encoding passes through is kept from one
  // push to the next, so a steady stream of pushes of records of a steady shape allocates
  // nothing.
  void push(const CausalRecord& record);
  // Pushes a record given as its encoding, which must be what the record encodes to: the ring
  // takes the bytes as they are. push_room() pushes one of `length` bytes whose encoding the
  // caller writes into the room it returns before the ring is used again; that record is
  // summarised at the ring's next change.
  void push_encoded(std::span<const uint8_t> encoding);
  std::span<uint8_t> push_room(size_t length);
  // The same, for a record whose leading fields the caller already holds (`keys`, valid for the
  // call): it is summarised at once, with no read of its encoding.
  std::span<uint8_t> push_room(size_t length, const SummaryKeys& keys);

  // Drops the oldest record.
  void pop_front();

  // Makes room for `records` records of `bytes` encoded bytes in all without moving them again.
  void reserve(size_t records, size_t bytes);
  // Makes room for `records` more records of `bytes` more encoded bytes than it holds, room that
  // may be more than comes: the summaries of runs are made as the runs open, and the rest of the
  // room is touched only where records are written.
  void reserve_more(size_t records, size_t bytes);

  // Lets go of the room the live records do not take, as a ring given its room once by
  // reserve() holds no more.
  void shrink_to_fit();
  // The same, only when that room is more than an eighth of what the live records take: a ring
  // given room by reserve() for at most as much as came keeps room close to it as it lies,
  // untouched, rather than moving every record.
  void shrink_if_loose();

  // Empties the ring and lets go of all its room.
  void clear();

 private:
  size_t slot_of(size_t i) const {
    const size_t at = head_ + i;
    return at >= starts_.size() ? at - starts_.size() : at;
  }
  size_t start_of(size_t i) const { return starts_[slot_of(i)]; }
  // Where the bytes of the stretch holding the record at `start` end.
  size_t stretch_end(size_t start) const {
    return wrapped_ && start >= start_of(0) ? wrap_end_ : end_;
  }
  // The bytes the live records take.
  size_t live_bytes() const;
  // Where a record of `length` bytes goes, growing the bytes when no free stretch holds it.
  size_t place(size_t length);
  // Moves the live bytes to the front of new room of `capacity` bytes, oldest first.
  void repack(size_t capacity);
  // The room of reserve() and reserve_more() for `records` records of `bytes` bytes in all, the
  // summaries aside.
  void take_room(size_t records, size_t bytes);
  // Room for one more start.
  void add_start(size_t start);
  // Lets go of the slots of starts the live records do not take.
  void shrink_starts();
  // Adds the newest record, given by its leading fields, to the summary of its run, opening one
  // for it when it is the first of a run.
  void summarise_newest(const SummaryKeys& keys);
  // Summarises the newest record if it came through push_room().
  void settle_summary();
  // The bits of the filter of a run opened now.
  size_t summary_filter_bits() const;
  size_t summary_slot(size_t run) const {
    const size_t at = summary_head_ + run;
    return at >= summaries_.size() ? at - summaries_.size() : at;
  }

  std::unique_ptr<uint8_t[]> bytes_;
  size_t byte_capacity_ = 0;
  std::vector<size_t> starts_;  // a circle: the start of each record, from head_ on
  size_t head_ = 0;             // the slot of the oldest record's start
  size_t count_ = 0;
  size_t end_ = 0;  // where the newest record ends
  // Whether the newest records start again at the front of the bytes, and where the older
  // records' stretch ends then.
  bool wrapped_ = false;
  size_t wrap_end_ = 0;
  std::vector<uint8_t> encoding_;  // a pushed record's encoding, its room reused by the next
  // A circle of summaries, one per run, oldest first from summary_head_; slots past the live
  // ones keep their room for the runs to come.
  std::vector<BlockSummary> summaries_;
  size_t summary_head_ = 0;
  size_t summary_count_ = 0;
  size_t run_lead_ = 0;               // records of the oldest run already dropped
  LastLoneKeys newest_run_keys_;      // of the record the newest run took last
  bool newest_unsummarised_ = false;  // the newest came through push_room()
  // How many records the ring is expected to hold at once: the last reserve, raised to the most
  // it has held as each run opens. A ring restored with a handful of records gives them small
  // filters; one that grows gets larger filters for its later runs.
  size_t expected_records_ = RING_SUMMARY_RECORDS;
  CausalRecord
      summary_scratch_;  // the leading fields of a record pushed as its encoding, its room reused
};

}  // namespace velmora::causality
