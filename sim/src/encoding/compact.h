#pragma once
// The compact binary encoding in which every stored record is written: unsigned integers as
// LEB128 varints of a fixed width, signed integers zigzag-mapped first, floats as their
// little-endian bit patterns, one-byte booleans and presence tags, and counted sequences,
// strings and byte strings. The format carries no names, tags, versions or checksums; a reader
// must know the exact shape of what it reads.
//
// CompactWriter appends to a growing byte vector and never fails. CompactReader walks a byte
// span, or a window over input that arrives a piece at a time, with a forward-only cursor and a
// sticky error: the first error wins, every later read returns zero and consumes nothing, and
// finish() reports the error, so a record decodes as a plain list of reads with one check at the
// end. Record codecs built on these two live in compact_codec.h.
//
// A reader may be given a zero tail: that many zero bytes read as if they followed the input.
// Reading proceeds exactly as over a copy of the input with the zeros appended, without the copy.

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "numeric.h"

namespace velmora::sim {

// The one-byte error code of the encoding. Its values are fixed: loaders tell a short input
// (UnexpectedEnd) from a damaged one by the code alone. Readers of this system produce only
// UnexpectedEnd, BadVarint, BadBool, BadUtf8, BadPresenceTag and DecodeRejected.
enum class EncodingError : uint8_t {
  NeverSupported = 0,
  NotYetSupported = 1,
  BufferFull = 2,
  LengthUnknown = 3,
  UnexpectedEnd = 4,
  BadVarint = 5,
  BadBool = 6,
  BadChar = 7,
  BadUtf8 = 8,
  BadPresenceTag = 9,
  EnumIndexTooLarge = 10,
  BadEncoding = 11,
  BadChecksum = 12,
  EncodeRejected = 13,
  DecodeRejected = 14,
  TextCollectFailed = 15,
};

// The fixed English text of a code; callers put their own context in front of it.
std::string_view describe(EncodingError e);

// A reader never reserves more than this many bytes of elements on the strength of a declared
// count; beyond it, storage grows only as elements actually arrive.
inline constexpr size_t MAX_RESERVE_BYTES = size_t{1} << 20;

// What the values decoded from one untrusted input (a save, with everything inside it) may take in
// memory. While a budget is in force on a thread, every reader on that thread charges it the room
// of each sequence, text, byte string and map it builds, before that room is taken; a charge the
// budget cannot cover fails the read (DecodeRejected) and marks the budget exhausted, so that the
// loader can tell a refusal for size from a damaged input. Room that a read gives back is not
// credited again: the budget bounds what one load may build in all, and a load that builds and
// drops far more than it keeps is refused like one that keeps it.
class DecodeBudget {
 public:
  explicit DecodeBudget(uint64_t bytes) : left_(bytes) {}
  DecodeBudget(const DecodeBudget&) = delete;
  DecodeBudget& operator=(const DecodeBudget&) = delete;

  // False, taking nothing and marking the budget exhausted, when fewer bytes are left.
  bool charge(uint64_t bytes) {
    if (bytes > left_) {
      exhausted_ = true;
      return false;
    }
    left_ -= bytes;
    charged_ += bytes;
    return true;
  }
  bool exhausted() const { return exhausted_; }
  uint64_t charged() const { return charged_; }
  uint64_t left() const { return left_; }

  // Puts a budget in force on this thread for the scope's life; the one it replaces comes back
  // afterwards.
  class Scope {
   public:
    explicit Scope(DecodeBudget& budget);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    DecodeBudget* replaced_;
  };

  // The budget in force on this thread, or null.
  static DecodeBudget* in_force();

 private:
  uint64_t left_;
  uint64_t charged_ = 0;
  bool exhausted_ = false;
};

// Value types with an unsigned varint form, and their signed counterparts for zigzag.
template <class T>
concept VarintType = std::same_as<T, uint16_t> || std::same_as<T, uint32_t> ||
    std::same_as<T, uint64_t> || std::same_as<T, u128>;
template <class T>
concept ZigzagType =
    std::same_as<T, int16_t> || std::same_as<T, int32_t> || std::same_as<T, int64_t>;

// Where a writer passes on a long run of bytes, after what it holds, rather than copying the run
// into its buffer.
class ByteSpill {
 public:
  virtual void spill(std::span<const uint8_t> bytes) = 0;

 protected:
  ~ByteSpill() = default;
};

class CompactWriter {
 public:
  CompactWriter() = default;
  // Writes from the start of `buffer`'s storage: its bytes are dropped and its capacity kept, for
  // a caller that encodes into the same buffer again and again.
  explicit CompactWriter(std::vector<uint8_t> buffer) : out_(std::move(buffer)) { out_.clear(); }

  void write_byte(uint8_t value) { out_.push_back(value); }
  void write_bool(bool value) { out_.push_back(value ? 1 : 0); }
  // The varint of the value's own width (16, 32, 64 or 128 bits), always in its shortest form.
  template <VarintType T>
  void write_unsigned(T value);
  // Zigzag-mapped to the unsigned type of the same width, then that varint.
  template <ZigzagType T>
  void write_signed(T value);
  void write_float32(float value);
  void write_float64(double value);
  // The tag of an optional value: 1 when a value follows, 0 when none does.
  void write_presence(bool present) { out_.push_back(present ? 1 : 0); }
  void write_variant_index(uint32_t index) { write_unsigned(index); }
  // The element count of a sequence, string or map.
  void write_length(uint64_t count) { write_unsigned(count); }
  void write_text(std::string_view text);
  void write_byte_string(std::span<const uint8_t> bytes);
  // Raw bytes with no count, for headers that records carry in front of their body.
  void write_raw(std::span<const uint8_t> bytes);

  // From now on a text, byte string or raw run of at least `from` bytes goes to `spill` where it
  // lies, after the bytes the writer holds, which it then drops: bytes() holds only what came
  // since. A stream of the bytes in order is the same; a long text is never copied.
  void spill_long_runs(ByteSpill& spill, size_t from) {
    spill_ = &spill;
    spill_from_ = from;
  }

  const std::vector<uint8_t>& bytes() const { return out_; }
  std::vector<uint8_t> take() && { return std::move(out_); }

 private:
  // Appends with the capacity doubled ahead of need: a record of several megabytes is written
  // in small pieces and large runs, and growth by insertion alone proved far slower.
  void append(const uint8_t* data, size_t n) {
    if (spill_ != nullptr && n >= spill_from_) {
      spill_->spill(out_);
      out_.clear();
      spill_->spill({data, n});
      return;
    }
    if (out_.capacity() - out_.size() < n) {
      out_.reserve(std::max(out_.size() + n, 2 * out_.capacity()));
    }
    out_.insert(out_.end(), data, data + n);
  }

  std::vector<uint8_t> out_;
  ByteSpill* spill_ = nullptr;
  size_t spill_from_ = 0;
};

// Input that arrives a piece at a time, such as a body being inflated, held in a window that
// readers slide along it. Offsets count from the start of the whole input.
class ByteWindow {
 public:
  // The length of the whole input, known before it arrives.
  virtual size_t total() const = 0;
  // The bytes held now, the first of them at offset base().
  virtual std::span<const uint8_t> held() const = 0;
  virtual size_t base() const = 0;
  // Lets go of what lies before `keep` and makes the window hold the input up to `end`
  // (keep <= end <= total()); what it held from `keep` on stays. False when the input stops
  // short of `end`.
  virtual bool hold(size_t keep, size_t end) = 0;

 protected:
  ~ByteWindow() = default;
};

class CompactReader {
 public:
  explicit CompactReader(std::span<const uint8_t> input, size_t zero_tail = 0)
      : in_(input), end_(input.size() + zero_tail) {}
  // Reads a window from its start as the input arrives; input that stops short reads as the end
  // of the input (UnexpectedEnd). A view read from it (read_byte_view) lasts until the next read,
  // and a rewind goes back no further than the current place or an open Hold.
  explicit CompactReader(ByteWindow& window)
      : in_(window.held()),
        end_(window.total() - window.base()),
        window_(&window),
        base_(window.base()),
        stop_(window.total()) {}
  // Reads the next `length` bytes of `outer`'s input (length <= outer.remaining()) as an input of
  // their own, followed by `zero_tail` zero bytes, as a reader of a span with a zero tail reads.
  // Over a window it slides the window on as it reads, keeping only what `outer` holds; `outer`
  // stays where it was and may then move past the bytes (skip_raw, then follow_window).
  CompactReader(CompactReader& outer, size_t length, size_t zero_tail);
  // Reads the next `length` bytes (length <= remaining()) with `read`, given a reader of them as
  // above, and then moves past them; gives what `read` gives.
  template <class Read>
  auto read_stretch(size_t length, size_t zero_tail, Read read) {
    auto got = read(CompactReader(*this, length, zero_tail));
    skip_raw(length);
    follow_window();
    return got;
  }

  uint8_t read_byte();
  // BadBool for any byte other than 0 and 1.
  bool read_bool();
  // BadVarint when the value needs more bytes than its width allows, or when the last permitted
  // byte carries bits beyond the width; forms longer than needed are accepted.
  template <VarintType T>
  T read_unsigned();
  template <ZigzagType T>
  T read_signed();
  // Every bit pattern is accepted unchanged, NaNs included.
  float read_float32();
  double read_float64();
  // True when a value follows; BadPresenceTag for any tag other than 0 and 1.
  bool read_presence();
  // DecodeRejected unless the index is below `variants`.
  uint32_t read_variant_index(uint32_t variants);
  uint64_t read_length();
  // UnexpectedEnd at once when the count exceeds the remaining input, then BadUtf8 when the
  // bytes are not valid UTF-8.
  std::string read_text();
  std::vector<uint8_t> read_byte_string() { return read_byte_string(SIZE_MAX); }
  // The same, refused (DecodeRejected) as its count is read when that is past `at_most`.
  std::vector<uint8_t> read_byte_string(size_t at_most);
  // The same byte string as a view of the input, valid while the input is, so that a large blob
  // is not copied. A string that reaches into the zero tail is UnexpectedEnd: those bytes are
  // not there to be viewed.
  std::span<const uint8_t> read_byte_view();
  // The byte string read_byte_view would view, with its refusals, copied out: for a reader of a
  // window, whose views do not last, a piece at a time as it arrives. Like a view, and unlike
  // read_byte_string, it charges no budget: its bytes are the input's own.
  std::vector<uint8_t> read_byte_copy();
  // Copies the next out.size() bytes as they are, for runs of fixed-size values; UnexpectedEnd
  // (and nothing copied) when fewer remain.
  void read_raw(std::span<uint8_t> out);
  // Moves past the next `n` bytes as read_raw would read them, copying nothing.
  void skip_raw(size_t n) {
    if (error_) return;
    if (n > remaining()) {
      pos_ = end_;
      fail(EncodingError::UnexpectedEnd);
      return;
    }
    pos_ += n;
  }
  // Move past a text or a byte string with the refusals of read_text and read_byte_string,
  // keeping nothing, for readers that only need to know where a value ends.
  void skip_text();
  void skip_byte_string();

  // How many elements of `element_size` bytes to reserve for a declared count: none when fewer
  // bytes remain than the count (each element takes at least one byte), otherwise the count
  // capped at MAX_RESERVE_BYTES worth of elements.
  size_t reserve_capacity(uint64_t count, size_t element_size) const;
  // Charges `count` elements of `element_size` bytes to the decode budget in force, if any; false,
  // with the read failed (DecodeRejected), when the budget cannot cover them.
  bool charge(uint64_t count, size_t element_size);

  size_t remaining() const { return end_ - pos_; }
  // Where the next read starts, from the start of the input. rewind() goes back to such a place,
  // so that a codec can first check a run of values and then read it for real; only while no
  // error has occurred.
  size_t position() const { return base_ + pos_; }
  void rewind(size_t position) {
    if (!error_ && position >= base_ && position - base_ <= pos_) pos_ = position - base_;
  }

  // For a reader of a window: keeps the input from `position` on within reach of a rewind while
  // the hold lives (holds nest; the earliest wins). Of no effect on other readers.
  class Hold {
   public:
    Hold(CompactReader& reader, size_t position) : reader_(reader), outer_(reader.hold_) {
      move_to(position);
    }
    ~Hold() { reader_.hold_ = outer_; }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    // Moves the place held, never past an outer hold.
    void move_to(size_t position) { reader_.hold_ = std::min(outer_, position); }

   private:
    CompactReader& reader_;
    size_t outer_;
  };
  bool windowed() const { return window_ != nullptr; }
  // The input as it lies in memory now, and the offset of its first byte: all of it for a reader
  // of a span, the window's bytes for a reader of a window.
  std::span<const uint8_t> held() const { return in_; }
  size_t held_base() const { return base_; }
  // After a copy of this reader has read on through the same window, takes up the window as it
  // now is. The copy must have kept this reader's place held.
  void follow_window();
  bool failed() const { return error_.has_value(); }
  // Marks the read as failed; the first error wins. Record codecs use it for their own checks.
  void fail(EncodingError e) {
    if (!error_) error_ = e;
  }
  // The first error, if any.
  std::optional<EncodingError> finish() const { return error_; }

  // The count of a text or byte string; none, with the read failed, when it is past `at_most`
  // (DecodeRejected) or fewer bytes remain (UnexpectedEnd, the cursor at the end).
  std::optional<size_t> read_counted_length(size_t at_most = SIZE_MAX);

 private:
  // Where the input's own bytes end, from in_'s first byte; the zero tail lies past it.
  size_t input_end() const { return window_ != nullptr ? stop_ - base_ : in_.size(); }
  // The count of a byte string to view or copy: read_counted_length's, but the string must lie
  // in the input's own bytes (or bytes still to arrive), never in the zero tail.
  std::optional<size_t> read_lying_length();
  // Takes up the window's bytes, up to where this reader's input stops.
  void take_window();
  // Takes one byte; UnexpectedEnd (and 0) at the end of the input or after an earlier error.
  bool take(uint8_t& b);
  // Copies n bytes from the cursor on (zeros past the input) and moves past them; n <= remaining.
  void copy_out(uint8_t* out, size_t n);
  // For a reader of a window: makes the next n bytes (n <= remaining) lie in in_; false, with the
  // read failed (UnexpectedEnd), when they cannot arrive. True at once for a reader of a span.
  bool arrive(size_t n) {
    if (window_ == nullptr || (pos_ <= in_.size() && in_.size() - pos_ >= n)) return true;
    return arrive_slow(n);
  }
  bool arrive_slow(size_t n);

  std::span<const uint8_t> in_;
  size_t end_;  // the input's size plus the zero tail, from in_'s first byte
  size_t pos_ = 0;
  std::optional<EncodingError> error_;
  ByteWindow* window_ = nullptr;
  size_t base_ = 0;  // the offset of in_'s first byte in the input
  size_t hold_ = std::numeric_limits<size_t>::max();
  // For a reader of a window: where its input stops in the window's input, and its zero tail.
  size_t stop_ = 0;
  size_t zero_tail_ = 0;
};

// ---- template definitions ----

namespace compact_detail {

template <class T>
struct VarintLimits;
// At most L bytes; the last permitted byte may be at most M (the bits the width has left).
template <>
struct VarintLimits<uint16_t> {
  static constexpr int L = 3;
  static constexpr uint8_t M = 3;
};
template <>
struct VarintLimits<uint32_t> {
  static constexpr int L = 5;
  static constexpr uint8_t M = 15;
};
template <>
struct VarintLimits<uint64_t> {
  static constexpr int L = 10;
  static constexpr uint8_t M = 1;
};
template <>
struct VarintLimits<u128> {
  static constexpr int L = 19;
  static constexpr uint8_t M = 3;
};

template <class S>
struct UnsignedOf;
template <>
struct UnsignedOf<int16_t> {
  using type = uint16_t;
};
template <>
struct UnsignedOf<int32_t> {
  using type = uint32_t;
};
template <>
struct UnsignedOf<int64_t> {
  using type = uint64_t;
};

}  // namespace compact_detail

template <VarintType T>
void CompactWriter::write_unsigned(T value) {
  uint8_t buf[compact_detail::VarintLimits<T>::L];
  size_t n = 0;
  while (value >= 0x80) {
    buf[n++] = static_cast<uint8_t>(static_cast<uint8_t>(value) | 0x80);
    value >>= 7;
  }
  buf[n++] = static_cast<uint8_t>(value);
  append(buf, n);
}

template <ZigzagType T>
void CompactWriter::write_signed(T value) {
  using U = typename compact_detail::UnsignedOf<T>::type;
  constexpr int W = sizeof(T) * 8;
  // The right shift of a signed value is arithmetic: all ones for a negative value.
  const U u = static_cast<U>(static_cast<U>(value) << 1) ^ static_cast<U>(value >> (W - 1));
  write_unsigned(u);
}

template <VarintType T>
T CompactReader::read_unsigned() {
  constexpr int L = compact_detail::VarintLimits<T>::L;
  constexpr uint8_t M = compact_detail::VarintLimits<T>::M;
  T result = 0;
  uint8_t b = 0;
  if (!error_ && pos_ <= in_.size() && in_.size() - pos_ >= static_cast<size_t>(L)) {
    // Every byte the value may take is in the input: no test for the end per byte. Long
    // sequences of small values spend most of their time here.
    const uint8_t* p = in_.data() + pos_;
    for (int k = 0; k < L - 1; ++k) {
      b = p[k];
      result |= static_cast<T>(static_cast<T>(b & 0x7F) << (7 * k));
      if ((b & 0x80) == 0) {
        pos_ += static_cast<size_t>(k) + 1;
        return result;
      }
    }
    b = p[L - 1];
    pos_ += L;
    if (b > M) {
      fail(EncodingError::BadVarint);
      return 0;
    }
    return result | static_cast<T>(static_cast<T>(b) << (7 * (L - 1)));
  }
  for (int k = 0; k < L - 1; ++k) {
    if (!take(b)) return 0;
    result |= static_cast<T>(static_cast<T>(b & 0x7F) << (7 * k));
    if ((b & 0x80) == 0) return result;
  }
  if (!take(b)) return 0;
  if (b > M) {
    fail(EncodingError::BadVarint);
    return 0;
  }
  return result | static_cast<T>(static_cast<T>(b) << (7 * (L - 1)));
}

template <ZigzagType T>
T CompactReader::read_signed() {
  using U = typename compact_detail::UnsignedOf<T>::type;
  const U u = read_unsigned<U>();
  return static_cast<T>(static_cast<U>(u >> 1) ^ static_cast<U>(U{0} - (u & 1)));
}

}  // namespace velmora::sim
