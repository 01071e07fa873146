#pragma once
// The container of a named save: the four bytes "VLSC", a 32-bit version (1), the 64-bit length
// of the inflated envelope, all little-endian, then a zlib stream (level 3) of the envelope.
// Input that does not begin with "VLSC" is read as a bare, uncompressed envelope.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "load_failure.h"
#include "result.h"
#include "save_envelope.h"
#include "zlib_stream.h"

namespace velmora::app {

inline constexpr size_t CONTAINER_HEADER_BYTES = 16;
inline constexpr uint32_t CONTAINER_VERSION = 1;
// No envelope is written or read beyond 1 GiB.
inline constexpr uint64_t ENVELOPE_BYTES_MAX = uint64_t{1} << 30;
// A deflate stream yields at most this many bytes for each byte it takes (a 258-byte match in
// two bits). The inflated envelope is reserved once, for no more than that and the declared
// length, so neither a forged header nor a small file of a huge body makes the reader allocate
// more than the stream can hold, and the buffer never grows by copies.
inline constexpr uint64_t DEFLATE_RATIO_MAX = 1032;
// What one load may build in all, the inflated envelope included: every sequence, text, byte
// string and map a load decodes is charged against it before its room is taken (DecodeBudget),
// so that no save, however crafted, takes the server far past this. The largest save this program
// writes (a 772 MB envelope, its history of a few hundred thousand records kept compressed) is
// charged about 880 MB.
inline constexpr uint64_t LOAD_BUDGET_BYTES = uint64_t{3} << 29;  // 1.5 GiB
// What the process may hold while a load builds: all it holds when the load begins (the running
// session above all, which lives on until the loaded one is built) and all the load is charged.
// A load builds less than it is charged, so the process stays under 2 GB. A process holding
// little leaves a load its whole budget; one holding more, however its session was made or grown,
// shrinks it.
inline constexpr uint64_t LOADS_TOGETHER_BYTES = uint64_t{7} << 28;  // 1.75 GiB

// The budget of a load in a process that holds `held` bytes (platform::memory_held).
constexpr uint64_t load_budget_beside(uint64_t held) {
  const uint64_t left = held < LOADS_TOGETHER_BYTES ? LOADS_TOGETHER_BYTES - held : 0;
  return left < LOAD_BUDGET_BYTES ? left : LOAD_BUDGET_BYTES;
}

// The sink in front of the compressor: it counts the envelope bytes and refuses any write that
// would take the total past the limit, passing none of its bytes on.
class SaveBodyWriter final : public ByteSink {
 public:
  SaveBodyWriter(causality::Deflater deflater, std::vector<uint8_t>& out, uint64_t limit)
      : deflater_(std::move(deflater)), out_(out), limit_(limit) {}
  bool write(std::span<const uint8_t> bytes) override;
  uint64_t total() const { return total_; }
  causality::Deflater& deflater() { return deflater_; }

 private:
  friend Result<Unit, sim::EncodingError> write_save_body(SaveBodyWriter& writer,
                                                          std::span<const uint8_t> bytes);
  causality::Deflater deflater_;
  std::vector<uint8_t>& out_;
  uint64_t limit_;
  uint64_t total_ = 0;
};

Result<Unit, sim::EncodingError> write_save_body(SaveBodyWriter& writer,
                                                 std::span<const uint8_t> bytes);

// Writes an envelope into the sink it is given.
using EnvelopeWriter = std::function<Result<Unit, sim::EncodingError>(ByteSink&)>;

// The container bytes, or "save could not be encoded: {}" / "save compression failed: {}".
// `limit` bounds the envelope; tests pass a small one.
Result<std::vector<uint8_t>, std::string> encode_native_save(const EnvelopeWriter& envelope,
                                                             uint64_t limit = ENVELOPE_BYTES_MAX);

// The envelope of a container or bare body, or why there is none. The envelope holds its body
// (the inflated one, or a copy of a bare one), which its byte fields view. A container's world
// snapshot, notebook and ecosystem session are read as `parts` says; a bare body's are always its
// bytes.
Result<NativeSaveEnvelope, LoadFailure> decode_native_save(std::span<const uint8_t> bytes,
                                                           PartBytes parts = PartBytes::Copied);

}  // namespace velmora::app
