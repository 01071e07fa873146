#include "zlib_stream.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <limits>

namespace velmora::causality {

std::string_view describe(ZlibError e) {
  switch (e) {
    case ZlibError::Refused:
      return "the compressor refused its input";
    case ZlibError::Unfinished:
      return "the compressed stream could not be finished";
    case ZlibError::OutOfMemory:
      return "out of memory for the zlib state";
    case ZlibError::Truncated:
      return "the compressed stream ends early";
    case ZlibError::Corrupt:
      return "the compressed stream is damaged";
    case ZlibError::TooLong:
      return "the compressed stream inflates past its length";
  }
  return "unknown zlib error";
}

// The z_stream points back into itself once initialised, so it stays at one heap address for
// the life of the Deflater.
struct Deflater::State {
  z_stream z{};
  std::array<uint8_t, ZLIB_CHUNK> staging{};
  bool finished = false;

  ~State() { deflateEnd(&z); }

  // Runs deflate until it needs more input (Z_NO_FLUSH) or has ended the stream (Z_FINISH),
  // moving each filled staging buffer to `out`.
  int pump(int flush, std::vector<uint8_t>& out) {
    for (;;) {
      z.next_out = staging.data();
      z.avail_out = static_cast<uInt>(staging.size());
      const int rc = deflate(&z, flush);
      if (rc == Z_STREAM_ERROR) return rc;
      const size_t produced = staging.size() - z.avail_out;
      out.insert(out.end(), staging.begin(), staging.begin() + static_cast<ptrdiff_t>(produced));
      if (rc == Z_STREAM_END) return rc;
      // A staging buffer left with room means deflate has taken all it was given (Z_BUF_ERROR
      // only says there was nothing left to do).
      if (z.avail_out != 0) return flush == Z_FINISH ? Z_BUF_ERROR : Z_OK;
    }
  }
};

Deflater::Deflater(std::unique_ptr<State> state) : state_(std::move(state)) {}
Deflater::Deflater(Deflater&&) noexcept = default;
Deflater& Deflater::operator=(Deflater&&) noexcept = default;
Deflater::~Deflater() = default;

Result<Deflater, ZlibError> Deflater::open(int level) { return open_with(level, MAX_WBITS); }

Result<Deflater, ZlibError> Deflater::open_kept(int level) { return open_with(level, -MAX_WBITS); }

Result<Deflater, ZlibError> Deflater::open_with(int level, int window_bits) {
  if (level < 0 || level > 9) return Fail{ZlibError::Refused};
  auto state = std::make_unique<State>();
  // The memory level deflateInit takes.
  constexpr int MEM_LEVEL = 8;
  const int rc =
      deflateInit2(&state->z, level, Z_DEFLATED, window_bits, MEM_LEVEL, Z_DEFAULT_STRATEGY);
  if (rc != Z_OK) {
    // deflateEnd on a stream whose init failed is harmless: it reports Z_STREAM_ERROR.
    return Fail{rc == Z_MEM_ERROR ? ZlibError::OutOfMemory : ZlibError::Refused};
  }
  return Deflater(std::move(state));
}

Result<Unit, ZlibError> Deflater::write(std::span<const uint8_t> input, std::vector<uint8_t>& out) {
  if (!state_ || state_->finished) return Fail{ZlibError::Refused};
  z_stream& z = state_->z;
  while (!input.empty()) {
    // avail_in is 32 bits wide: a larger input goes in pieces.
    const size_t piece = std::min<size_t>(input.size(), std::numeric_limits<uInt>::max());
    z.next_in = const_cast<Bytef*>(input.data());
    z.avail_in = static_cast<uInt>(piece);
    if (state_->pump(Z_NO_FLUSH, out) == Z_STREAM_ERROR) return Fail{ZlibError::Refused};
    input = input.subspan(piece - z.avail_in);
    if (z.avail_in != 0) return Fail{ZlibError::Refused};
  }
  return Unit{};
}

Result<Unit, ZlibError> Deflater::finish(std::vector<uint8_t>& out) {
  if (!state_ || state_->finished) return Fail{ZlibError::Unfinished};
  state_->z.next_in = nullptr;
  state_->z.avail_in = 0;
  if (state_->pump(Z_FINISH, out) != Z_STREAM_END) return Fail{ZlibError::Unfinished};
  state_->finished = true;
  return Unit{};
}

Result<Unit, ZlibError> Deflater::reset() {
  if (!state_ || deflateReset(&state_->z) != Z_OK) return Fail{ZlibError::Refused};
  state_->finished = false;
  return Unit{};
}

Result<std::vector<uint8_t>, ZlibError> deflate_bytes(std::span<const uint8_t> input, int level) {
  auto deflater = Deflater::open(level);
  if (!deflater) return Fail{deflater.error()};
  std::vector<uint8_t> out;
  if (auto w = deflater->write(input, out); !w) return Fail{w.error()};
  if (auto f = deflater->finish(out); !f) return Fail{f.error()};
  return out;
}

namespace {

struct InflateStream {
  z_stream z{};
  bool open = false;
  ~InflateStream() {
    if (open) inflateEnd(&z);
  }
};

}  // namespace

Result<std::vector<uint8_t>, ZlibError> inflate_bytes(std::span<const uint8_t> stream,
                                                      size_t max_len, size_t reserve) {
  size_t produced = 0;
  return inflate_bytes(stream, max_len, reserve, produced);
}

namespace {

// A zlib stream's checksum is checked; a kept stream has none.
enum class Framing : uint8_t { Zlib, Kept };

// The one inflate loop, for either kind of output buffer.
template <class Bytes>
Result<Bytes, ZlibError> inflate_into(std::span<const uint8_t> stream, size_t max_len,
                                      size_t reserve, size_t& produced,
                                      Framing framing = Framing::Zlib) {
  // One byte of room past the bound shows whether the stream goes on beyond it.
  const size_t room = max_len == std::numeric_limits<size_t>::max() ? max_len : max_len + 1;
  InflateStream s;
  const int init = inflateInit2(&s.z, framing == Framing::Kept ? -MAX_WBITS : MAX_WBITS);
  if (init != Z_OK) return Fail{init == Z_MEM_ERROR ? ZlibError::OutOfMemory : ZlibError::Corrupt};
  s.open = true;

  Bytes out(std::min(reserve, room));
  produced = 0;
  size_t consumed = 0;
  for (;;) {
    if (s.z.avail_in == 0 && consumed < stream.size()) {
      const size_t piece = std::min(ZLIB_CHUNK, stream.size() - consumed);
      s.z.next_in = const_cast<Bytef*>(stream.data() + consumed);
      s.z.avail_in = static_cast<uInt>(piece);
      consumed += piece;
    }
    if (produced == out.size()) {
      if (out.size() == room) return Fail{ZlibError::TooLong};
      // Grow geometrically, from at least one chunk, never past the room.
      const size_t grow = std::max(ZLIB_CHUNK, out.size());
      out.resize(room - out.size() < grow ? room : out.size() + grow);
    }
    const size_t space = std::min<size_t>(out.size() - produced, std::numeric_limits<uInt>::max());
    s.z.next_out = out.data() + produced;
    s.z.avail_out = static_cast<uInt>(space);
    const uInt in_before = s.z.avail_in;
    const int rc = inflate(&s.z, Z_NO_FLUSH);
    produced += space - s.z.avail_out;
    if (rc == Z_STREAM_END) break;
    if (rc == Z_MEM_ERROR) return Fail{ZlibError::OutOfMemory};
    if (rc != Z_OK && rc != Z_BUF_ERROR) return Fail{ZlibError::Corrupt};
    // Without progress on either side, inflate is waiting for input that will not come (the
    // output side always has room here).
    const bool progress = s.z.avail_in != in_before || s.z.avail_out != space;
    if (!progress && s.z.avail_in == 0 && consumed == stream.size()) {
      return Fail{ZlibError::Truncated};
    }
  }
  if (produced > max_len) return Fail{ZlibError::TooLong};
  out.resize(produced);
  return out;
}

}  // namespace

// The z_stream points back into itself once initialised, so it stays at one heap address for
// the life of the Inflater.
struct Inflater::State {
  z_stream z{};
  std::span<const uint8_t> stream;
  size_t consumed = 0;  // of the stream, handed to zlib
  uint64_t produced = 0;
  bool ended = false;

  ~State() { inflateEnd(&z); }
};

Inflater::Inflater(std::unique_ptr<State> state) : state_(std::move(state)) {}
Inflater::Inflater(Inflater&&) noexcept = default;
Inflater& Inflater::operator=(Inflater&&) noexcept = default;
Inflater::~Inflater() = default;

Result<Inflater, ZlibError> Inflater::open(std::span<const uint8_t> stream) {
  return open_with(stream, MAX_WBITS);
}

Result<Inflater, ZlibError> Inflater::open_kept(std::span<const uint8_t> stream) {
  return open_with(stream, -MAX_WBITS);
}

Result<Inflater, ZlibError> Inflater::open_with(std::span<const uint8_t> stream, int window_bits) {
  auto state = std::make_unique<State>();
  const int rc = inflateInit2(&state->z, window_bits);
  if (rc != Z_OK) return Fail{rc == Z_MEM_ERROR ? ZlibError::OutOfMemory : ZlibError::Corrupt};
  state->stream = stream;
  return Inflater(std::move(state));
}

Result<Unit, ZlibError> Inflater::read(std::span<uint8_t> out) {
  State& s = *state_;
  while (!out.empty()) {
    if (s.ended) return Fail{ZlibError::Truncated};
    if (s.z.avail_in == 0 && s.consumed < s.stream.size()) {
      // avail_in is 32 bits wide: a larger stream goes in pieces.
      const size_t piece =
          std::min<size_t>(s.stream.size() - s.consumed, std::numeric_limits<uInt>::max());
      s.z.next_in = const_cast<Bytef*>(s.stream.data() + s.consumed);
      s.z.avail_in = static_cast<uInt>(piece);
      s.consumed += piece;
    }
    const size_t space = std::min<size_t>(out.size(), std::numeric_limits<uInt>::max());
    s.z.next_out = out.data();
    s.z.avail_out = static_cast<uInt>(space);
    const uInt in_before = s.z.avail_in;
    const int rc = inflate(&s.z, Z_NO_FLUSH);
    const size_t made = space - s.z.avail_out;
    s.produced += made;
    out = out.subspan(made);
    if (rc == Z_STREAM_END) {
      s.ended = true;
      continue;
    }
    if (rc == Z_MEM_ERROR) return Fail{ZlibError::OutOfMemory};
    if (rc != Z_OK && rc != Z_BUF_ERROR) return Fail{ZlibError::Corrupt};
    if (made == 0 && s.z.avail_in == in_before && s.z.avail_in == 0 &&
        s.consumed == s.stream.size()) {
      return Fail{ZlibError::Truncated};
    }
  }
  return Unit{};
}

Result<Unit, ZlibError> Inflater::skip(uint64_t count, std::span<uint8_t> scratch) {
  while (count > 0) {
    const size_t piece = static_cast<size_t>(std::min<uint64_t>(count, scratch.size()));
    if (auto r = read(scratch.first(piece)); !r) return Fail{r.error()};
    count -= piece;
  }
  return Unit{};
}

Result<Unit, ZlibError> Inflater::rewind() {
  State& s = *state_;
  if (inflateReset(&s.z) != Z_OK) return Fail{ZlibError::Corrupt};
  s.z.next_in = nullptr;
  s.z.avail_in = 0;
  s.consumed = 0;
  s.produced = 0;
  s.ended = false;
  return Unit{};
}

Result<Inflater, ZlibError> Inflater::copy() const {
  auto state = std::make_unique<State>();
  // The copy points into the same stream, where the original's input stands.
  const int rc = inflateCopy(&state->z, &state_->z);
  if (rc != Z_OK) return Fail{rc == Z_MEM_ERROR ? ZlibError::OutOfMemory : ZlibError::Corrupt};
  state->stream = state_->stream;
  state->consumed = state_->consumed;
  state->produced = state_->produced;
  state->ended = state_->ended;
  return Inflater(std::move(state));
}

uint64_t Inflater::produced() const { return state_->produced; }

bool Inflater::ended() const { return state_->ended; }

Result<std::vector<uint8_t>, ZlibError> inflate_bytes(std::span<const uint8_t> stream,
                                                      size_t max_len, size_t reserve,
                                                      size_t& produced) {
  return inflate_into<std::vector<uint8_t>>(stream, max_len, reserve, produced);
}

Result<InflatedBytes, ZlibError> inflate_reserved(std::span<const uint8_t> stream, size_t max_len,
                                                  size_t reserve, size_t& produced) {
  return inflate_into<InflatedBytes>(stream, max_len, reserve, produced);
}

Result<InflatedBytes, ZlibError> inflate_kept(std::span<const uint8_t> stream, size_t max_len,
                                              size_t reserve, size_t& produced) {
  return inflate_into<InflatedBytes>(stream, max_len, reserve, produced, Framing::Kept);
}

}  // namespace velmora::causality
