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
constexpr size_t MOST_AHEAD = 4 * 1024 * 1024;

}  // namespace

Result<BodyWindow, causality::ZlibError> BodyWindow::open(std::span<const uint8_t> stream,
                                                          size_t declared) {
  auto inflater = causality::Inflater::open(stream);
  if (!inflater) return Fail{inflater.error()};
  return BodyWindow(std::move(*inflater), declared);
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

bool BodyWindow::hold(size_t keep, size_t end) {
  const size_t held_end = base_ + filled_;
  if (keep >= held_end) {
    // Nothing held is kept: the content up to `keep` passes through the room without staying.
    base_ = held_end;
    filled_ = 0;
    if (bytes_.empty()) bytes_.resize(FIRST_AHEAD);
    while (base_ < keep) {
      const bool came = inflate(std::min(keep - base_, bytes_.size()));
      base_ += filled_;
      filled_ = 0;
      if (!came) return false;
    }
  } else if (keep > base_) {
    std::memmove(bytes_.data(), bytes_.data() + (keep - base_), held_end - keep);
    filled_ = held_end - keep;
    base_ = keep;
  }
  if (end <= base_ + filled_) return true;
  if (failed_) return false;
  ahead_ = ahead_ == 0 ? FIRST_AHEAD : std::min(2 * ahead_, MOST_AHEAD);
  const size_t fill_end =
      std::min(declared_, std::max(end, base_ + filled_ + std::max(ahead_, filled_)));
  if (fill_end - base_ > bytes_.size()) {
    // Only the bytes held move to the new room.
    causality::InflatedBytes room(fill_end - base_);
    if (filled_ > 0) std::memcpy(room.data(), bytes_.data(), filled_);
    bytes_ = std::move(room);
  }
  return inflate(fill_end - (base_ + filled_)) && end <= base_ + filled_;
}

BodyWindow::Outcome BodyWindow::finish() {
  if (!failed_) {
    // The rest of the declared length, through the room.
    base_ += filled_;
    filled_ = 0;
    if (bytes_.empty()) bytes_.resize(FIRST_AHEAD);
    while (base_ < declared_ && !failed_) {
      (void)inflate(std::min(declared_ - base_, bytes_.size()));
      base_ += filled_;
      filled_ = 0;
    }
  }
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
