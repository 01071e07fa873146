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

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "causal_record.h"

namespace velmora::causality {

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

  // Encodes `record` behind the newest. The room its encoding passes through is kept from one
  // push to the next, so a steady stream of pushes of records of a steady shape allocates
  // nothing.
  void push(const CausalRecord& record);
  // Pushes a record given as its encoding, which must be what the record encodes to: the ring
  // takes the bytes as they are. push_room() pushes one of `length` bytes whose encoding the
  // caller writes into the room it returns before the ring is used again.
  void push_encoded(std::span<const uint8_t> encoding);
  std::span<uint8_t> push_room(size_t length);

  // Drops the oldest record.
  void pop_front();

  // Makes room for `records` records of `bytes` encoded bytes in all without moving them again.
  void reserve(size_t records, size_t bytes);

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
  // Room for one more start.
  void add_start(size_t start);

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
};

}  // namespace velmora::causality
