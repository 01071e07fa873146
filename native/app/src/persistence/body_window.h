#pragma once
// The body of a save container inflated a piece at a time into a window that its readers slide
// along, so that a load never holds the whole body: the window keeps only what a reader may still
// go back to, and takes memory only as far as it has ever reached.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "encoding/compact.h"
#include "result.h"
#include "zlib_stream.h"

namespace velmora::app {

class BodyWindow final : public sim::ByteWindow {
 public:
  // The zlib stream of a body declared to be `declared` bytes long, of which the stream can yield
  // at most `can_yield`: the window never takes room for more. The stream must stay in place
  // while the window reads it.
  static Result<BodyWindow, causality::ZlibError> open(std::span<const uint8_t> stream,
                                                       size_t declared, size_t can_yield);

  size_t total() const override { return declared_; }
  std::span<const uint8_t> held() const override { return {bytes_.data(), filled_}; }
  size_t base() const override { return base_; }
  bool hold(size_t keep, size_t end) override;

  // What the stream holds past what was read: it is inflated to its end, or to one byte past the
  // declared length, and its first failure told. The window holds nothing of use afterwards.
  struct Outcome {
    std::optional<causality::ZlibError> error;
    uint64_t produced = 0;  // the content's bytes that came, one past the declared length if more
  };
  Outcome finish();

 private:
  BodyWindow(causality::Inflater inflater, size_t declared, size_t room)
      : inflater_(std::move(inflater)), declared_(declared), room_(room) {}
  // Inflates the next `count` bytes to the window's end; false, with the failure kept, when they
  // do not all come.
  bool inflate(size_t count);
  // Makes the room at least `needed` bytes, keeping what is held.
  void take_room(size_t needed);
  // Lets go of everything held and inflates the content up to `keep` without keeping it.
  bool pass_to(size_t keep);

  causality::Inflater inflater_;
  size_t declared_;
  size_t room_;                     // the most the window holds: the body, or all it can be
  causality::InflatedBytes bytes_;  // the room taken so far, touched only at its front
  size_t base_ = 0;
  size_t filled_ = 0;
  size_t ahead_ = 0;  // how far past what is asked for the next fill reads
  std::optional<causality::ZlibError> failed_;
};

}  // namespace velmora::app
