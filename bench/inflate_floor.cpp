#include "inflate_floor.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

namespace velmora::bench {

namespace {

// As large as the window a deflate stream may reach back over, and a little more, so each call
// of inflate() yields many matches' worth of output.
constexpr size_t WINDOW_BYTES = 256 * 1024;

}  // namespace

struct InflateFloor::State {
  z_stream z{};
  bool open = false;
  std::vector<uint8_t> window = std::vector<uint8_t>(WINDOW_BYTES);
};

InflateFloor::InflateFloor() : state_(std::make_unique<State>()) {
  state_->open = inflateInit(&state_->z) == Z_OK;
}

InflateFloor::~InflateFloor() {
  if (state_->open) inflateEnd(&state_->z);
}

uint64_t InflateFloor::inflate(std::span<const uint8_t> stream) {
  State& s = *state_;
  if (!s.open || inflateReset(&s.z) != Z_OK) return 0;
  uint64_t produced = 0;
  size_t offered = 0;
  for (;;) {
    if (s.z.avail_in == 0 && offered < stream.size()) {
      // zlib counts its input in 32-bit lengths.
      const size_t piece = std::min<size_t>(stream.size() - offered, size_t{1} << 30);
      s.z.next_in = const_cast<Bytef*>(stream.data() + offered);
      s.z.avail_in = static_cast<uInt>(piece);
      offered += piece;
    }
    s.z.next_out = s.window.data();
    s.z.avail_out = static_cast<uInt>(s.window.size());
    const int rc = ::inflate(&s.z, Z_NO_FLUSH);
    produced += s.window.size() - s.z.avail_out;
    if (rc == Z_STREAM_END) return produced;
    if (rc == Z_OK) continue;
    // No progress: fine while input is still to be offered, the end of a cut stream otherwise.
    if (rc == Z_BUF_ERROR && s.z.avail_in == 0 && offered < stream.size()) continue;
    return 0;
  }
}

}  // namespace velmora::bench
