#pragma once
// zlib-format streams (RFC 1950: header, deflate data, Adler-32 of the uncompressed bytes) for
// save containers, and kept streams (the deflate data alone) for archive blocks, which this
// process compresses, keeps in memory and reads back itself: neither side spends a pass over
// every byte on a checksum. The compressor works in pieces, so a writer can feed it a record at
// a time; the decompressor reads a whole stream from memory into at most a stated number of
// bytes, or a piece at a time. Failures come back as codes: a stream read from outside may be
// truncated, damaged or far longer than it claims.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "result.h"

namespace velmora::causality {

enum class ZlibError : uint8_t {
  Refused,      // the compressor did not accept its parameters or its input
  Unfinished,   // the compressor could not finish the stream
  OutOfMemory,  // zlib could not allocate its state
  Truncated,    // the input ends before the stream does
  Corrupt,      // a bad header, bad deflate data or a checksum mismatch
  TooLong,      // the stream inflates to more than the stated bound
};

// A fixed English description, for callers to put behind their own context.
std::string_view describe(ZlibError e);

// Output passes through a staging buffer of this size on its way to the caller's vector, and
// input goes to the decompressor in pieces of at most this size.
inline constexpr size_t ZLIB_CHUNK = 32768;

// One zlib stream being written. Move-only; the zlib state is released on destruction, finished
// or not.
class Deflater {
 public:
  // Level 0 (store) to 9 (smallest); anything else is Refused.
  static Result<Deflater, ZlibError> open(int level);
  // The same for a kept stream.
  static Result<Deflater, ZlibError> open_kept(int level);

  Deflater(Deflater&&) noexcept;
  Deflater& operator=(Deflater&&) noexcept;
  ~Deflater();

  // Compresses `input` and appends whatever output is ready to `out`. Refused after finish().
  Result<Unit, ZlibError> write(std::span<const uint8_t> input, std::vector<uint8_t>& out);
  // Ends the stream and appends the rest of the output, checksum included. Unfinished when called
  // twice.
  Result<Unit, ZlibError> finish(std::vector<uint8_t>& out);
  // Starts a new stream at the same level and of the same kind, keeping the compressor's memory:
  // what follows is byte for byte what a newly opened Deflater would write.
  Result<Unit, ZlibError> reset();

 private:
  struct State;
  explicit Deflater(std::unique_ptr<State> state);
  // `window_bits` as zlib takes them: negative for a kept stream.
  static Result<Deflater, ZlibError> open_with(int level, int window_bits);
  std::unique_ptr<State> state_;
};

// One whole stream at `level`.
Result<std::vector<uint8_t>, ZlibError> deflate_bytes(std::span<const uint8_t> input, int level);

// Inflates the zlib stream at the start of `stream` into at most `max_len` bytes. Bytes after the
// end of the stream are ignored. A stream that would yield more than `max_len` bytes is TooLong
// as soon as byte max_len + 1 appears, so a hostile stream costs at most one byte past the bound.
// `reserve` is how much output to allocate up front (capped at max_len + 1): a caller that knows
// the length reserves it, one reading outside input keeps it small.
Result<std::vector<uint8_t>, ZlibError> inflate_bytes(std::span<const uint8_t> stream,
                                                      size_t max_len, size_t reserve = 0);
// The same, telling in `produced` how many bytes the stream had yielded when it stopped, which
// on Truncated is how much of the content arrived before the input ran out.
Result<std::vector<uint8_t>, ZlibError> inflate_bytes(std::span<const uint8_t> stream,
                                                      size_t max_len, size_t reserve,
                                                      size_t& produced);

// One zlib stream in memory, inflated a piece at a time: each read takes up where the last one
// stopped, so a reader that needs the content only up to some point inflates no further, and
// one that needs more later carries on rather than starting again. Move-only; the zlib state is
// released on destruction. The stream must stay in place while the Inflater reads it.
class Inflater {
 public:
  static Result<Inflater, ZlibError> open(std::span<const uint8_t> stream);
  // The same for a kept stream, which has no checksum to check.
  static Result<Inflater, ZlibError> open_kept(std::span<const uint8_t> stream);

  Inflater(Inflater&&) noexcept;
  Inflater& operator=(Inflater&&) noexcept;
  ~Inflater();

  // Fills `out` with the next out.size() bytes of the content. Truncated when the stream or its
  // input ends first (what did arrive is in `out`), Corrupt on damaged data; the checksum is
  // checked only by a read that reaches the end of the stream.
  Result<Unit, ZlibError> read(std::span<uint8_t> out);
  // Moves past the next `count` bytes of the content, through `scratch` (which must not be
  // empty), with the failures of read.
  Result<Unit, ZlibError> skip(uint64_t count, std::span<uint8_t> scratch);
  // Back to the start of the stream, keeping the inflater's memory.
  Result<Unit, ZlibError> rewind();
  // A second inflater standing where this one stands, which reads on from there by itself: kept
  // at points along a stream, such copies let a reader go back without starting again.
  Result<Inflater, ZlibError> copy() const;
  // How many bytes of the content the reads since the start have taken.
  uint64_t produced() const;
  // Whether a read has reached the end of the stream, its checksum checked.
  bool ended() const;

 private:
  struct State;
  explicit Inflater(std::unique_ptr<State> state);
  static Result<Inflater, ZlibError> open_with(std::span<const uint8_t> stream, int window_bits);
  std::unique_ptr<State> state_;
};

// An allocator whose new elements are left uninitialised. A buffer sized ahead for the most a
// stream could yield then costs memory only where the stream writes: pages never touched are
// never backed.
template <class T>
struct UninitialisedAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  UninitialisedAllocator() = default;
  template <class U>
  UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

using InflatedBytes = std::vector<uint8_t, UninitialisedAllocator<uint8_t>>;

// inflate_bytes for one large stream read from outside: the `reserve` bytes (capped at
// max_len + 1) are allocated once, uninitialised, and filled in place, so a caller that reserves
// what the stream can at most hold pays for what it does hold and never for a copy. Output past
// the reserve still grows the buffer.
Result<InflatedBytes, ZlibError> inflate_reserved(std::span<const uint8_t> stream, size_t max_len,
                                                  size_t reserve, size_t& produced);
// inflate_reserved for a kept stream (an archive block). The end of its deflate data is still
// checked.
Result<InflatedBytes, ZlibError> inflate_kept(std::span<const uint8_t> stream, size_t max_len,
                                              size_t reserve, size_t& produced);

}  // namespace velmora::causality
