#pragma once
// The body of a save container inflated a piece at a time into a window that its readers slide
// along, so that a load never holds the whole body: the window keeps only what a reader may still
// go back to, and grows only while a reader holds more than it has room for.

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
  // The zlib stream of a body declared to be `declared` bytes long; the stream must stay in
  // place while the window reads it.
  static Result<BodyWindow, causality::ZlibError> open(std::span<const uint8_t> stream,
                                                       size_t declared);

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
  BodyWindow(causality::Inflater inflater, size_t declared)
      : inflater_(std::move(inflater)), declared_(declared) {}
  // Inflates the next `count` bytes to the window's end; false, with the failure kept, when they
  // do not all come.
  bool inflate(size_t count);

  causality::Inflater inflater_;
  size_t declared_;
  causality::InflatedBytes bytes_;  // its size is the window's room
  size_t base_ = 0;
  size_t filled_ = 0;
  size_t ahead_ = 0;  // how far past what is asked for the next fill reads
  std::optional<causality::ZlibError> failed_;
};

}  // namespace velmora::app
