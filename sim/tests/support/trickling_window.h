#pragma once
// A window over bytes in memory that hands them over a few at a time past what is asked for, and
// keeps only what it is told to, each time in a buffer of its own: a reader that uses bytes the
// window has let go of, or a view of bytes that have since moved, reads freed memory, which the
// sanitizer build catches. Input from `short_at` on never arrives, as from a stream cut there.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "encoding/compact.h"

namespace velmora::test {

class TricklingWindow final : public sim::ByteWindow {
 public:
  TricklingWindow(std::span<const uint8_t> input, size_t step,
                  size_t short_at = std::numeric_limits<size_t>::max())
      : input_(input), step_(step), short_at_(std::min(short_at, input.size())) {}

  size_t total() const override { return input_.size(); }
  std::span<const uint8_t> held() const override { return *held_; }
  size_t base() const override { return base_; }
  bool hold(size_t keep, size_t end) override {
    const size_t from = std::min(keep, short_at_);
    const size_t to = std::min(short_at_, std::max(end, base_ + held_->size()) + step_);
    held_ = std::make_unique<std::vector<uint8_t>>(input_.begin() + static_cast<ptrdiff_t>(from),
                                                   input_.begin() + static_cast<ptrdiff_t>(to));
    base_ = from;
    ++holds_;
    most_held_ = std::max(most_held_, held_->size());
    return end <= to;
  }
  // How many times a reader asked for more.
  size_t holds() const { return holds_; }
  // The most bytes it has held at once.
  size_t most_held() const { return most_held_; }

 private:
  std::span<const uint8_t> input_;
  size_t step_;
  size_t short_at_;
  std::unique_ptr<std::vector<uint8_t>> held_ = std::make_unique<std::vector<uint8_t>>();
  size_t base_ = 0;
  size_t holds_ = 0;
  size_t most_held_ = 0;
};

}  // namespace velmora::test
