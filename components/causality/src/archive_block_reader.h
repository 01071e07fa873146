#pragma once
// Reading single records of one archive block without inflating all of it. A block's records lie
// in order, so the record asked for needs the block inflated only up to its end; the reader
// stops there and carries on from there for a record further on. A lookup of a record near the
// front of a block of hundreds of megabytes then inflates a few megabytes, and lookups that move
// forward through a block inflate it once.
//
// The reader keeps what it has inflated from the block's front while that stays within the bytes
// it is given; past them it keeps only the stretch from the record last asked for on, so a walk
// through a block larger than that takes little memory. In such a block it notes where its
// inflater stood every few megabytes, and a record before the stretch is inflated again from the
// last such point before it rather than from the block's front.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "archive.h"
#include "zlib_stream.h"

namespace velmora::causality {

class ArchiveBlockReader {
 public:
  // Reads block `position` of `blocks`, which must outlive the reader unchanged, keeping up to
  // `kept_bytes` of it inflated from its front. Inflates nothing yet.
  ArchiveBlockReader(std::span<const ArchiveBlock> blocks, size_t position, size_t kept_bytes);

  size_t block() const { return position_; }
  size_t record_count() const { return block_->end_offsets.size(); }

  // The encoding of the block's record `k` (0 for its first), valid until the next call.
  std::span<const uint8_t> encoding(size_t k);
  // Its seq, the varint its encoding starts with, inflating no further than that.
  uint64_t seq(size_t k);
  // In a block whose seqs ascend: the first record whose seq is at least `seq`, or
  // record_count() when none is. Searches the seqs known from the block's front, and reads on
  // from there only when none of them reaches `seq`.
  size_t first_reaching(uint64_t seq);

  // The inflated bytes the reader holds.
  size_t held_bytes() const { return held_.size(); }
  // How many times the reader began to inflate the block from its front.
  uint64_t inflations() const { return inflations_; }

 private:
  // The block's bytes [begin, end), inflated as far as needed.
  std::span<const uint8_t> bytes(size_t begin, size_t end);
  // Sets the inflater at the last point noted at or before `begin`, or at the block's front.
  void start_before(size_t begin);
  // Inflates up to `target` into `out`, or past it when `out` is null, noting points on the way.
  void advance(size_t target, uint8_t* out);
  size_t begin_of(size_t k) const;
  size_t end_of(size_t k) const;

  const ArchiveBlock* block_;
  size_t position_;
  size_t kept_bytes_;
  std::optional<Inflater> inflater_;
  InflatedBytes held_;  // the block's bytes [base_, produced_)
  size_t base_ = 0;
  size_t produced_ = 0;
  uint64_t inflations_ = 0;
  // Where the inflater stood at points along a block larger than what the reader keeps, by
  // offset, so that going back starts from the last point before rather than the front.
  struct Checkpoint {
    size_t offset;
    Inflater inflater;
  };
  std::vector<Checkpoint> checkpoints_;
  // The seqs of the block's first records, as far as they have been read in order: at most
  // 8 bytes for each of its 4,096 records, and a lookup that goes back finds its record without
  // reading the block again from the front.
  std::vector<uint64_t> known_seqs_;
};

}  // namespace velmora::causality
