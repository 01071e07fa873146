#include "body_window.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace velmora::app {

namespace {

// The first fill reads this far past what is asked for, each later one twice as far as the last,
// up to the most; and never less far than the window keeps, so that what sliding moves is never
// more than what the fill brings.
constexpr size_t FIRST_AHEAD = 64 * 1024;
constexpr size_t MOST_AHEAD = 2 * 1024 * 1024;
// Content that passes through the window without staying goes through its first this many bytes.
constexpr size_t PASSING_PIECE = 1024 * 1024;
// The room a window takes first, which the reads of most bodies never outgrow: a full read ahead
// beside what a reader holds while it walks records or copies a byte string.
constexpr size_t SMALL_ROOM = 6 * 1024 * 1024;

}  // namespace

Result<BodyWindow, causality::ZlibError> BodyWindow::open(std::span<const uint8_t> stream,
                                                          size_t declared, size_t can_yield) {
  auto inflater = causality::Inflater::open(stream);
  if (!inflater) return Fail{inflater.error()};
  // At least a passing piece of room, so that even a stream that can yield next to nothing is
  // inflated as far as it goes.
  return BodyWindow(std::move(*inflater), declared,
                    std::min(declared, std::max(can_yield, PASSING_PIECE)));
}

bool BodyWindow::inflate(size_t count) {
  if (failed_) return false;
  const uint64_t before = inflater_.produced();
  auto read = inflater_.read(std::span<uint8_t>(bytes_.data() + filled_, count));
  filled_ += static_cast<size_t>(inflater_.produced() - before);
  if (!read) {
    failed_ = read.error();
    return false;
  }
  return true;
}

void BodyWindow::take_room(size_t needed) {
  if (bytes_.size() >= needed) return;
  // A small room first; past it, room for the whole body at once, left untouched: memory is taken
  // only where the window writes, which is at its front, however far it slides, and what it
  // holds moves to new room at most twice.
  causality::InflatedBytes room(needed <= SMALL_ROOM ? std::min(room_, SMALL_ROOM) : room_);
  if (filled_ > 0) std::memcpy(room.data(), bytes_.data(), filled_);
  bytes_ = std::move(room);
}

bool BodyWindow::pass_to(size_t keep) {
  base_ += filled_;
  filled_ = 0;
  // A piece is never empty: the room is at least a passing piece, or the whole body.
  take_room(std::min(PASSING_PIECE, room_));
  while (base_ < keep) {
    const bool came = inflate(std::min({keep - base_, PASSING_PIECE, room_}));
    base_ += filled_;
    filled_ = 0;
    if (!came) return false;
  }
  return true;
}

bool BodyWindow::hold(size_t keep, size_t end) {
  const size_t held_end = base_ + filled_;
  if (keep >= held_end) {
    // Nothing held is kept: the content up to `keep` passes through without staying.
    if (!pass_to(keep)) return false;
  } else if (keep > base_) {
    std::memmove(bytes_.data(), bytes_.data() + (keep - base_), held_end - keep);
    filled_ = held_end - keep;
    base_ = keep;
  }
  if (end <= base_ + filled_) return true;
  // More than the stream can yield never comes.
  if (failed_ || end - base_ > room_) return false;
  ahead_ = ahead_ == 0 ? FIRST_AHEAD : std::min(2 * ahead_, MOST_AHEAD);
  const size_t fill_end = std::min(
      {declared_, base_ + room_, std::max(end, base_ + filled_ + std::max(ahead_, filled_))});
  take_room(fill_end - base_);
  return inflate(fill_end - (base_ + filled_)) && end <= base_ + filled_;
}

BodyWindow::Outcome BodyWindow::finish() {
  // The rest of the declared length, through the front of the room.
  if (!failed_) (void)pass_to(declared_);
  if (!failed_) {
    // The stream must end right there: a byte more is too long, and so is a stream whose input
    // runs out before its end and checksum.
    uint8_t extra = 0;
    auto read = inflater_.read(std::span<uint8_t>(&extra, 1));
    if (read) {
      failed_ = causality::ZlibError::TooLong;
    } else if (read.error() != causality::ZlibError::Truncated || !inflater_.ended()) {
      failed_ = read.error();
    }
  }
  return Outcome{failed_, inflater_.produced()};
}

}  // namespace velmora::app
