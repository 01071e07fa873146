#pragma once
// One colony's causal history. Records are numbered in order of arrival and routed by tier:
// durable records are kept for the life of the store, the newest few thousand as records and the
// older ones packed into compressed archive blocks; diagnostic and frame records live in rings
// that drop their oldest, each record kept as its encoding. A subject index names, for every
// subject, the newest record about it, so a producer can link a new record to its subject's
// previous one without a scan.
//
// Saved form (the compact encoding, all varints):
//   diagnostic_capacity, frame_capacity, diagnostic_evicted, frame_evicted, next_seq,
//   record count, then every record in ascending seq (archived, durable and both rings merged)
// Neither the archive blocks nor the index are saved: a restored store builds both again.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "archive.h"
#include "archive_block_reader.h"
#include "causal_record.h"
#include "encoded_record_ring.h"
#include "encoding/compact.h"
#include "record_ring.h"
#include "result.h"
#include "subject_index.h"
#include "why_query.h"

namespace velmora::causality {

inline constexpr uint64_t DEFAULT_DIAGNOSTIC_CAPACITY = 2048;
inline constexpr uint64_t DEFAULT_FRAME_CAPACITY = 43200;
// Compaction starts above MAX_DURABLE_RECORDS and keeps the newest KEPT_DURABLE_RECORDS, so it
// runs once every 4,097 durable appends rather than on each one.
inline constexpr size_t MAX_DURABLE_RECORDS = 8192;
inline constexpr size_t KEPT_DURABLE_RECORDS = 4096;
inline constexpr size_t ARCHIVE_BLOCK_RECORDS = 4096;
// A restore through a window stages the durable records waiting for their block once they hold
// more than RESTORE_STAGING_BYTES of the window; a staged block then keeps at most
// RESTORE_STAGED_STRETCH_BYTES of it for records it has not compressed yet. Its pass ahead of a
// ring record likewise holds at most RESTORE_STAGING_BYTES of durable records (and one more).
inline constexpr size_t RESTORE_STAGING_BYTES = size_t{2} << 20;
inline constexpr size_t RESTORE_STAGED_STRETCH_BYTES = size_t{1} << 20;
// A ring record with at most this many records left beyond its ring's capacity, and no more than
// an eighth of it, goes into its ring as it comes, the ring dropping its oldest as routing does,
// rather than sending a pass ahead to learn whether it stays; those that stay are indexed once
// the end is read.
inline constexpr uint64_t RESTORE_RING_RECORDS_OVER = 65536;
// A save reads an archive block larger than this a piece at a time rather than inflating it whole.
inline constexpr size_t SAVE_STREAMED_BLOCK_BYTES = size_t{8} << 20;
inline constexpr size_t MAX_RECORD_FACTORS = 16;

class CausalRecordIter;
struct LookupIndex;

class CausalStore {
 public:
  // A fresh store: nothing held, capacities 2,048 and 43,200, next seq 1.
  CausalStore() = default;

  // A store holding `records` (in any tier, in the order given), as an older save layout's
  // causal list converts into one. The diagnostic capacity is raised to at least 1; next_seq is
  // raised above every record's seq. The frame ring gets its fresh capacity.
  static CausalStore create(std::vector<CausalRecord> records, uint64_t diagnostic_capacity,
                            uint64_t next_seq);

  // Normalises the draft (heaviest 16 factors, related subjects sorted and deduplicated without
  // the record's own subject, origins deduplicated by text, confidence clamped to 0..1 with NaN
  // kept), numbers it, stores it in its tier and indexes it. Returns its seq; once next_seq has
  // reached 2^64 - 1 every append gets that seq.
  uint64_t append(CausalRecordDraft draft);
  // The same, copying the draft's texts and lists into the store rather than taking them: the
  // draft is left normalised, and a producer that refills it for its next record keeps its
  // buffers. The store copies into the buffers of a record it has let go of, so on a steady
  // stream of records neither side allocates.
  uint64_t append_copy(CausalRecordDraft& draft);
  // The same, exchanging the draft's texts and lists with the ones of the slot the record goes
  // into where the slot's have room for them, and copying the others: the draft is left holding
  // its own buffers or the slot's (a record the store had let go of), for a producer that sets
  // every field of its next record and refills the lists it finds in place.
  uint64_t append_exchange(CausalRecordDraft& draft);

  // Archives all but the newest 4,096 durable records once more than 8,192 are held.
  void compact();

  // Moves every record that lies in `durable` into the queue of its tier, trims the rings to
  // their capacities (counting what they drop), compacts and indexes the whole store again.
  // next_seq is left as it is.
  void rebuild();

  // The seq of the newest record naming `subject`, as its subject or among its related.
  std::optional<uint64_t> indexed_seq(const SubjectRef& subject) const;

  // Every record in ascending or descending seq; the store must not change while it is in use.
  CausalRecordIter iter() const;

  // The number of records held, in every tier.
  uint64_t record_count() const {
    return archived_count_ + durable_.size() + diagnostic_.size() + frame_.size();
  }

  const std::vector<ArchiveBlock>& blocks() const { return blocks_; }
  uint64_t archived_count() const { return archived_count_; }
  const RecordRing& durable() const { return durable_; }
  const EncodedRecordRing& diagnostic() const { return diagnostic_; }
  const EncodedRecordRing& frame() const { return frame_; }
  const SubjectIndex& subject_index() const { return subject_index_; }
  uint64_t diagnostic_capacity() const { return diagnostic_capacity_; }
  uint64_t frame_capacity() const { return frame_capacity_; }
  uint64_t diagnostic_evicted() const { return diagnostic_evicted_; }
  uint64_t frame_evicted() const { return frame_evicted_; }
  uint64_t next_seq() const { return next_seq_; }

 private:
  friend class CausalRecordIter;
  friend class RecordLookup;
  friend void read_causal_store(sim::CompactReader& reader, CausalStore& store);
  friend void read_causal_store(sim::CompactReader& reader, std::span<const uint8_t> input,
                                CausalStore& store);
  friend Result<CausalStore, sim::EncodingError> decode_causal_store(
      std::span<const uint8_t> bytes);

  // Reads a saved form as read_causal_store does. `input` is empty or all the input the reader
  // reads, positions alike: archived records that lie next to each other in it as their own
  // encodings are then compressed from where they lie, with no copy.
  static void read_saved(sim::CompactReader& reader, std::span<const uint8_t> input,
                         CausalStore& store);
  // One restore of a saved form into a fresh store, step by step.
  class SavedRead;

  // How a draft's texts and lists get into a record slot.
  enum class SlotWrite : uint8_t { Move, Copy, Exchange };
  // Numbers the normalised draft, writes it into a new slot of its tier (taking its buffers,
  // copying into the slot's own, or exchanging the two), lets the tier drop or archive its oldest
  // and indexes it.
  template <SlotWrite How>
  uint64_t store_draft(CausalRecordDraft& draft);
  // Drops and unindexes a ring's oldest record when the ring is over capacity.
  void evict_over_capacity(EncodedRecordRing& ring, uint64_t capacity, uint64_t& evicted);
  // Repoints the index entries that named the record `evicted_seq` about `subject` and
  // `related` (just dropped from a ring) at the newest remaining record naming the same subject,
  // or removes them when none does.
  void unindex_evicted(uint64_t evicted_seq, const SubjectRef& subject,
                       std::span<const SubjectRef> related);
  // What the subject index needs of each record archived during a restore: its seq and the
  // subjects it names, in archive order.
  struct ArchivedSubjects;
  // Encodes the oldest `count` durable records into archive blocks of 4,096 (the last may hold
  // fewer), noting each record's seq and subjects in `noted` when one is given.
  void archive_oldest(size_t count, ArchivedSubjects* noted = nullptr);
  // Pushes a record onto the queue of its tier, with no trimming or indexing.
  void route_by_tier(CausalRecord record);
  // Drops ring records beyond the capacities, counting them, without touching the index.
  void trim_rings();
  // Builds the subject index afresh from every record, oldest first.
  void index_all();
  // The same index, with the archived records read from `archived` (every one of them, in
  // archive order) rather than inflated from their blocks.
  void index_all(const ArchivedSubjects& archived);

  std::vector<ArchiveBlock> blocks_;
  uint64_t archived_count_ = 0;
  ArchiveScratch archive_scratch_;
  RecordRing durable_;
  EncodedRecordRing diagnostic_;
  EncodedRecordRing frame_;
  SubjectIndex subject_index_;
  // What an append to a ring writes its record into before the ring encodes it, its buffers kept
  // from one such append to the next; made by the first, as most stores never append to a ring
  // (and a save may hold a great many stores). Working memory: a copy of the store starts
  // without it.
  struct RingStaging {
    std::unique_ptr<CausalRecord> record;
    RingStaging() = default;
    RingStaging(const RingStaging&) {}
    RingStaging& operator=(const RingStaging&) { return *this; }
    RingStaging(RingStaging&&) noexcept = default;
    RingStaging& operator=(RingStaging&&) noexcept = default;
    ~RingStaging() = default;
  };
  RingStaging ring_staged_;
  std::vector<SubjectRef> evicted_related_;  // room kept from one eviction to the next
  uint64_t diagnostic_capacity_ = DEFAULT_DIAGNOSTIC_CAPACITY;  // never below 1
  uint64_t frame_capacity_ = DEFAULT_FRAME_CAPACITY;            // never below 1
  uint64_t diagnostic_evicted_ = 0;                             // saturating
  uint64_t frame_evicted_ = 0;                                  // saturating
  uint64_t next_seq_ = 1;
  // What RecordLookup learns of the store before its first lookup, made by the first lookup
  // after the store last changed and dropped by every change. A copy shares it: it describes
  // the copy's records as well.
  mutable std::shared_ptr<const LookupIndex> lookup_index_;
};

// A read of one store in seq order, from the front (next) or the back (next_back) or both; the
// two ends consume the same ranges, so every record is yielded once. The three sources (archive
// then durable, the diagnostic ring, the frame ring) are each read in their stored order and
// merged by seq; equal seqs come archive first, then diagnostic, then frame going forwards, and
// the reverse going backwards.
//
// A yielded pointer stays valid until the next call on this iterator: durable records are read
// in place, archived and ring ones are decoded into the iterator. Take a clone() to keep one.
class CausalRecordIter {
 public:
  const CausalRecord* next();
  const CausalRecord* next_back();
  // What next_back() yields, less the ring and archived records that cannot answer `query`
  // (may_answer): it passes over such a record by its leading fields alone, decoding nothing
  // else of it, and over a whole archive block or run of ring records whose summary rules out
  // all its records without inflating or reading them. Kept durable records come whatever they are.
  const CausalRecord* next_back_for(const WhyQuery& query);
  // Writes the encoding of the record next() would yield, copying the bytes an archived or ring
  // record is kept as rather than decoding it; false, writing nothing, once no record is left.
  bool write_next(sim::CompactWriter& writer);

  // How many times this read inflated an archive block; tests read it to see blocks passed over.
  uint64_t archive_inflations() const { return ahead_cache_.inflations + behind_cache_.inflations; }

 private:
  friend class CausalStore;
  explicit CausalRecordIter(const CausalStore& store);
  // The record next() yields. With `encoded` given, an archived or ring record is not decoded:
  // its encoding is put there and null returned.
  const CausalRecord* take_front(std::span<const uint8_t>* encoded);
  // The record next_back() yields, or with `query` given next_back_for().
  const CausalRecord* take_back(const WhyQuery* query);
  // Moves the back end of the archive down over the whole blocks, not yet begun from either
  // end, whose summaries rule out every record for `query`, noting their least seq in
  // passed_min_.
  void pass_blocks_ruled_out(const WhyQuery& query);
  void drop_archive_slots_when_met();
  // The seq and the encoding of archived record `index` for write_next, which reads the archive
  // front to back: a block larger than SAVE_STREAMED_BLOCK_BYTES through a reader that keeps
  // little of it inflated, any other whole through the cache.
  uint64_t archived_seq_to_write(uint64_t index);
  std::span<const uint8_t> archived_encoding_to_write(uint64_t index);
  // The streamed reader of the block holding `index`, with `k` its place there; null when that
  // block is read whole.
  ArchiveBlockReader* streamed_block(uint64_t index, size_t& k);
  // What a read from the back has passed over of one ring, as passed_min_ and judged_from_ are
  // for the archive.
  struct RingPass {
    std::optional<uint64_t> passed_min;
    size_t judged_from = SIZE_MAX;
  };
  // Moves the back end of a ring down over the whole runs, not yet begun from either end, whose
  // summaries rule out every record for `query`.
  static void pass_runs_ruled_out(const EncodedRecordRing& ring, size_t front, size_t& back,
                                  RingPass& pass, const WhyQuery& query);

  const CausalStore* store_;
  uint64_t archive_front_ = 0;
  uint64_t archive_back_;
  size_t durable_front_ = 0;
  size_t durable_back_;
  size_t diagnostic_front_ = 0;
  size_t diagnostic_back_;
  size_t frame_front_ = 0;
  size_t frame_back_;
  std::optional<CausalRecord> ahead_;   // the archived record at archive_front_, once decoded
  std::optional<CausalRecord> behind_;  // the archived record at archive_back_ - 1, once decoded
  // The least seq of the archived records last passed over unread, while it waits for its turn
  // from the back: the records before them in the archive wait behind it as they would behind
  // the records themselves, so the merge takes every other record in the same order.
  std::optional<uint64_t> passed_min_;
  // The archived records from this one up to archive_back_ lie in a block a query could not rule
  // out, so there is no block to pass over until the back end leaves it.
  uint64_t judged_from_ = UINT64_MAX;
  RingPass diagnostic_pass_;
  RingPass frame_pass_;
  CausalRecord yielded_;    // the archived or ring record last yielded
  CausalRecord ring_head_;  // the leading fields of a ring or archived record judged by a query
  ArchiveCache ahead_cache_;
  ArchiveCache behind_cache_;
  // The block write_next last read archived records from: its records' range of indexes, and its
  // reader when it is streamed.
  uint64_t write_block_first_ = 0;
  uint64_t write_block_end_ = 0;
  std::optional<ArchiveBlockReader> streamed_;
};

// The saved form's counters and record count, the part in front of the records.
void write_causal_store_head(sim::CompactWriter& writer, const CausalStore& store);

// The saved form, inside a longer stream: the five counters and every record. `after_record` is
// called once each record is in the writer, so that a caller can pass the bytes on as they
// accumulate; when it returns false the write stops there and false is returned.
template <class AfterRecord>
bool write_causal_store(sim::CompactWriter& writer, const CausalStore& store,
                        AfterRecord&& after_record) {
  write_causal_store_head(writer, store);
  CausalRecordIter it = store.iter();
  while (it.write_next(writer)) {
    if (!after_record()) return false;
  }
  return true;
}
void write_causal_store(sim::CompactWriter& writer, const CausalStore& store);

// Reads the saved form into `store`: capacities raised to at least 1, eviction counts and
// next_seq as saved (even below the records' seqs), every record routed by its tier as it lies in
// the input (nothing assumes the saved records are in order), then rebuilt. On an error the
// reader holds it and `store` is left as it was.
void read_causal_store(sim::CompactReader& reader, CausalStore& store);
// The same, where `input` is all the input the reader reads, positions alike: archived records
// that lie in it as their own encodings are then compressed from where they lie, with no copy.
void read_causal_store(sim::CompactReader& reader, std::span<const uint8_t> input,
                       CausalStore& store);
// Moves past a saved form with every refusal of read_causal_store, building nothing: no record
// is kept and no archive block compressed. A reader that must first learn whether a whole save
// reads uses it, and reads the store once the save is accepted.
void skip_causal_store(sim::CompactReader& reader);

std::vector<uint8_t> encode_causal_store(const CausalStore& store);
// Bytes after the store are ignored.
Result<CausalStore, sim::EncodingError> decode_causal_store(std::span<const uint8_t> bytes);

}  // namespace velmora::causality
