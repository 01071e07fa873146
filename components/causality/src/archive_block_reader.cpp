#include "archive_block_reader.h"

#include <algorithm>
#include <iterator>

#include "fatal.h"

namespace velmora::causality {

namespace {

// Inflated past what a record needs, so that records read one after another call the inflater
// once per piece rather than once per record; small enough to stay in cache while a walk reads it.
constexpr size_t READ_AHEAD = size_t{256} << 10;
// How far apart the points lie at which a reader of a block larger than what it keeps notes where
// its inflater stands: going back then inflates at most this much again, and the points take
// about a hundredth of that each.
constexpr size_t CHECKPOINT_BYTES = size_t{4} << 20;
// The most bytes a varint takes.
constexpr size_t MAX_VARINT_BYTES = 10;

}  // namespace

ArchiveBlockReader::ArchiveBlockReader(std::span<const ArchiveBlock> blocks, size_t position,
                                       size_t kept_bytes)
    : position_(position), kept_bytes_(kept_bytes) {
  if (position >= blocks.size()) fatal("causal archive index must be below the archived count");
  block_ = &blocks[position];
}

size_t ArchiveBlockReader::begin_of(size_t k) const {
  return k == 0 ? 0 : block_->end_offsets[k - 1];
}

size_t ArchiveBlockReader::end_of(size_t k) const {
  if (k >= block_->end_offsets.size()) {
    fatal("causal archive end offsets must lie within their block");
  }
  const size_t end = block_->end_offsets[k];
  if (end < begin_of(k) || end > block_->raw_len) {
    fatal("causal archive end offsets must lie within their block");
  }
  return end;
}

void ArchiveBlockReader::start_before(size_t begin) {
  const ArchiveBlock& block = *block_;
  // The last point kept at or before `begin`, if any lies past the front.
  const auto after =
      std::upper_bound(checkpoints_.begin(), checkpoints_.end(), begin,
                       [](size_t offset, const Checkpoint& c) { return offset < c.offset; });
  if (after != checkpoints_.begin()) {
    auto copied = std::prev(after)->inflater.copy();
    if (!copied) fatal("causal archive bytes were compressed in memory");
    inflater_.emplace(std::move(*copied));
    produced_ = std::prev(after)->offset;
  } else {
    if (!inflater_) {
      auto opened = Inflater::open_kept(block.compressed);
      if (!opened) fatal("causal archive bytes were compressed in memory");
      inflater_.emplace(std::move(*opened));
      // Room for what the reader may keep, left untouched until inflated into: pages the block
      // never reaches are never backed.
      held_.reserve(static_cast<size_t>(std::min<uint64_t>(block.raw_len, kept_bytes_)));
    } else if (!inflater_->rewind()) {
      fatal("causal archive bytes were compressed in memory");
    }
    produced_ = 0;
    ++inflations_;
  }
  held_.clear();
  base_ = produced_;
}

void ArchiveBlockReader::advance(size_t target, uint8_t* out) {
  // Points are kept only in a block larger than what the reader keeps, the one kind it may have
  // to go back in.
  const bool keep_points = block_->raw_len > kept_bytes_;
  while (produced_ < target) {
    size_t stop = target;
    if (keep_points) stop = std::min(stop, (produced_ / CHECKPOINT_BYTES + 1) * CHECKPOINT_BYTES);
    const size_t count = stop - produced_;
    bool read = false;
    if (out != nullptr) {
      read = static_cast<bool>(inflater_->read(std::span<uint8_t>(out, count)));
      out += count;
    } else {
      uint8_t scratch[ZLIB_CHUNK];
      read = static_cast<bool>(inflater_->skip(count, scratch));
    }
    if (!read) fatal("causal archive block must decode to its recorded length");
    produced_ = stop;
    if (keep_points && produced_ % CHECKPOINT_BYTES == 0 &&
        (checkpoints_.empty() || checkpoints_.back().offset < produced_)) {
      auto copied = inflater_->copy();
      if (!copied) fatal("causal archive bytes were compressed in memory");
      checkpoints_.push_back({produced_, std::move(*copied)});
    }
  }
}

std::span<const uint8_t> ArchiveBlockReader::bytes(size_t begin, size_t end) {
  const ArchiveBlock& block = *block_;
  if (!inflater_ || begin < base_) start_before(begin);
  if (end > produced_) {
    const size_t target = static_cast<size_t>(
        std::min<uint64_t>(block.raw_len, std::max(end, produced_ + READ_AHEAD)));
    if (target - base_ > kept_bytes_ && begin > base_) {
      // More than the reader keeps: only the stretch from `begin` on stays.
      if (begin >= produced_) {
        advance(begin, nullptr);
        held_.clear();
      } else {
        held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(begin - base_));
      }
      base_ = begin;
    }
    held_.resize(target - base_);
    advance(target, held_.data() + (produced_ - base_));
  }
  return {held_.data() + (begin - base_), end - begin};
}

std::span<const uint8_t> ArchiveBlockReader::encoding(size_t k) {
  const size_t end = end_of(k);
  return bytes(begin_of(k), end);
}

uint64_t ArchiveBlockReader::seq(size_t k) {
  if (k < known_seqs_.size()) return known_seqs_[k];
  const size_t begin = begin_of(k);
  const size_t end = end_of(k);
  const uint64_t seq = encoded_record_seq(bytes(begin, std::min(end, begin + MAX_VARINT_BYTES)));
  if (k == known_seqs_.size()) known_seqs_.push_back(seq);
  return seq;
}

size_t ArchiveBlockReader::first_reaching(uint64_t seq) {
  // Seqs ascend: among those known, a search; past them, a read forward that learns each.
  const auto known = std::lower_bound(known_seqs_.begin(), known_seqs_.end(), seq);
  if (known != known_seqs_.end()) return static_cast<size_t>(known - known_seqs_.begin());
  for (size_t k = known_seqs_.size(); k < record_count(); ++k) {
    if (this->seq(k) >= seq) return k;
  }
  return record_count();
}

}  // namespace velmora::causality
