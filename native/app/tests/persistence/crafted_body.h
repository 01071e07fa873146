#pragma once
// A save container written while its envelope is being made: the envelope goes into a level-9
// deflater a chunk at a time, so an envelope of a gigabyte costs its compressed size in memory
// and no more. The container is the one a load reads: "VLSC", version 1, the envelope's length
// (all little-endian), then the zlib stream.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "encoding/compact.h"
#include "result.h"
#include "zlib_stream.h"

namespace velmora::app::test {

// The level a hostile save is written at: runs of one short pattern come out near 1,000:1.
inline constexpr int CRAFTED_DEFLATE_LEVEL = 9;
// The level of a save whose lists are short, where the file's size is no concern: it writes
// about five times faster, and a load reads every level alike.
inline constexpr int CRAFTED_FAST_DEFLATE_LEVEL = 1;

class CraftedBody {
 public:
  static Result<CraftedBody, std::string> open(int level = CRAFTED_DEFLATE_LEVEL);

  // Small pieces of the envelope are written here; settle() passes them on once they pass a
  // chunk, so the writer never holds more than about one.
  sim::CompactWriter& w() { return w_; }
  void settle();
  // Bytes straight to the compressor, after what the writer holds.
  void put(std::span<const uint8_t> bytes);
  // `pattern`, `times` over, built into one chunk that is passed on again and again.
  void repeat(std::span<const uint8_t> pattern, uint64_t times);

  // Envelope bytes written so far.
  uint64_t size() const { return passed_ + w_.bytes().size(); }
  // The container, or the compressor's complaint.
  Result<std::vector<uint8_t>, std::string> finish() &&;

 private:
  explicit CraftedBody(causality::Deflater deflater);
  void flush();
  void pass(std::span<const uint8_t> bytes);

  causality::Deflater deflater_;
  std::vector<uint8_t> file_;
  sim::CompactWriter w_;
  uint64_t passed_ = 0;
  std::optional<causality::ZlibError> error_;  // the first refusal; nothing is passed after it
};

// Counts what a CraftedBody would be given, compressing nothing: for the length in front of a
// byte string.
class CountingBody {
 public:
  sim::CompactWriter& w() { return w_; }
  void settle() {
    if (w_.bytes().size() >= CHUNK) flush();
  }
  void put(std::span<const uint8_t> bytes) {
    flush();
    counted_ += bytes.size();
  }
  void repeat(std::span<const uint8_t> pattern, uint64_t times) {
    flush();
    counted_ += pattern.size() * times;
  }
  uint64_t size() const { return counted_ + w_.bytes().size(); }

 private:
  static constexpr size_t CHUNK = 64 * 1024;
  void flush() {
    counted_ += w_.bytes().size();
    w_ = sim::CompactWriter(std::move(w_).take());
  }
  sim::CompactWriter w_;
  uint64_t counted_ = 0;
};

}  // namespace velmora::app::test
