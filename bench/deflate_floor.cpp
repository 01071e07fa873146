/*
 * Measures how long a zlib stream the input compresses to, keeping one compressor state and one
 * output buffer between calls. The constructor opens the state, each call resets it before feeding
 * input in pieces, and the destructor closes it only if it opened.
 */
#include "deflate_floor.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

namespace velmora::bench {

struct DeflateFloor::State {
  z_stream z{};
  bool open = false;
  std::vector<uint8_t> out;
};

DeflateFloor::DeflateFloor(int level, Framing framing) : state_(std::make_unique<State>()) {
  // deflateInit's memory level.
  constexpr int MEM_LEVEL = 8;
  // Negative window bits make zlib write raw deflate data, without the zlib header and checksum.
  const int window_bits = framing == Framing::Kept ? -MAX_WBITS : MAX_WBITS;
  state_->open = deflateInit2(&state_->z, level, Z_DEFLATED, window_bits, MEM_LEVEL,
                              Z_DEFAULT_STRATEGY) == Z_OK;
}

DeflateFloor::~DeflateFloor() {
  if (state_->open) deflateEnd(&state_->z);
}

uint64_t DeflateFloor::deflate(std::span<const uint8_t> input) {
  State& s = *state_;
  if (!s.open || deflateReset(&s.z) != Z_OK) return 0;
  // Room for the whole stream, taken once and kept: the output is written, never grown.
  const auto bound = static_cast<size_t>(deflateBound(&s.z, static_cast<uLong>(input.size())));
  if (s.out.size() < bound) s.out.resize(bound);
  size_t offered = 0;
  size_t produced = 0;
  for (;;) {
    if (s.z.avail_in == 0 && offered < input.size()) {
      // zlib counts its input in 32-bit lengths.
      const size_t piece = std::min<size_t>(input.size() - offered, size_t{1} << 30);
      s.z.next_in = const_cast<Bytef*>(input.data() + offered);
      s.z.avail_in = static_cast<uInt>(piece);
      offered += piece;
    }
    const size_t room = std::min<size_t>(s.out.size() - produced, size_t{1} << 30);
    s.z.next_out = s.out.data() + produced;
    s.z.avail_out = static_cast<uInt>(room);
    // Z_FINISH starts with the last piece and holds until the stream ends: 2.5 GiB goes in as 1, 1
    // and 0.5 GiB, the third finishing. Empty input finishes at once.
    const int rc = ::deflate(&s.z, offered == input.size() ? Z_FINISH : Z_NO_FLUSH);
    produced += room - s.z.avail_out;
    if (rc == Z_STREAM_END) return produced;
    if (rc != Z_OK && rc != Z_BUF_ERROR) return 0;
  }
}

}  // namespace velmora::bench
