/*
 * Writes values into a compact byte form and reads them back, with floats lowest byte first and
 * texts and byte strings behind their length. The reader works on bytes in memory or on a window
 * that receives the input in pieces, and past the input it can serve a tail of zeros. Its
 * positions count from base_, so they are recomputed whenever the window moves. The first failure
 * is kept in error_, after which reads give zero or empty values; callers must look at the error
 * to tell these from real ones. Large reads are also charged to a budget set per thread.
 */
#include "encoding/compact.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "utf8.h"

namespace velmora::sim {

std::string_view describe(EncodingError e) {
  switch (e) {
    case EncodingError::NeverSupported:
      return "The encoding will never support the requested feature";
    case EncodingError::NotYetSupported:
      return "The encoding does not support the requested feature yet";
    case EncodingError::BufferFull:
      return "The serialize buffer is full";
    case EncodingError::LengthUnknown:
      return "The length of a sequence must be known";
    case EncodingError::UnexpectedEnd:
      return "Hit the end of buffer, expected more data";
    case EncodingError::BadVarint:
      return "A variable-length integer did not terminate. Is the value too large for the "
             "platform's size type?";
    case EncodingError::BadBool:
      return "Found a bool that wasn't 0 or 1";
    case EncodingError::BadChar:
      return "Found an invalid unicode char";
    case EncodingError::BadUtf8:
      return "Tried to parse invalid utf-8";
    case EncodingError::BadPresenceTag:
      return "Found an Option discriminant that wasn't 0 or 1";
    case EncodingError::EnumIndexTooLarge:
      return "An enum index was larger than the largest unsigned 32-bit value";
    case EncodingError::BadEncoding:
      return "The original data was not well encoded";
    case EncodingError::BadChecksum:
      return "Bad CRC while deserializing";
    case EncodingError::EncodeRejected:
      return "A value could not be serialized";
    case EncodingError::DecodeRejected:
      return "A value could not be deserialized";
    case EncodingError::TextCollectFailed:
      return "An error occurred while a value was turned into text during serialization";
  }
  // Reached by a value that no case names.
  return "Unknown encoding error";
}

void CompactWriter::write_float32(float value) {
  // Shifting the bit pattern makes the bytes the same on any host: 1.0f is 0x3F800000 and goes out
  // as 00 00 80 3F.
  const uint32_t bits = std::bit_cast<uint32_t>(value);
  const uint8_t b[4] = {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
                        static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 24)};
  append(b, 4);
}

void CompactWriter::write_float64(double value) {
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  uint8_t b[8];
  for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(bits >> (8 * i));
  append(b, 8);
}

// The length counts bytes, not characters. The text must be valid UTF-8, since read_text refuses
// anything else.
void CompactWriter::write_text(std::string_view text) {
  write_length(text.size());
  append(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void CompactWriter::write_byte_string(std::span<const uint8_t> bytes) {
  write_length(bytes.size());
  append(bytes.data(), bytes.size());
}

// No length goes out, so whoever reads this back with read_raw must already know the size.
void CompactWriter::write_raw(std::span<const uint8_t> bytes) {
  append(bytes.data(), bytes.size());
}

// A reader over the next `length` bytes of outer, followed by zero_tail zeros. With a window it
// shares outer's base and position and ends at the absolute position stop_.
CompactReader::CompactReader(CompactReader& outer, size_t length, size_t zero_tail)
    : end_(length + zero_tail), window_(outer.window_), hold_(outer.hold_), zero_tail_(zero_tail) {
  if (window_ != nullptr) {
    base_ = outer.base_;
    pos_ = outer.pos_;
    stop_ = outer.position() + length;
    take_window();
    return;
  }
  base_ = outer.position();
  // Outer may have fewer bytes left than length because it is running into its own zero tail. With
  // length 10, 6 bytes lying and a zero_tail of 2, in_ gets 6 bytes and end_ stays 12, so the last
  // 6 read as zero.
  const size_t lying = outer.pos_ < outer.in_.size() ? outer.in_.size() - outer.pos_ : 0;
  in_ = outer.in_.subspan(std::min(outer.pos_, outer.in_.size()), std::min(length, lying));
}

// base_ must be up to date before this runs. With base_ 100, stop_ 150, a tail of 3 and 80 bytes
// held, in_ is cut to 50 bytes and end_ becomes 53.
void CompactReader::take_window() {
  in_ = window_->held();
  if (in_.size() > stop_ - base_) in_ = in_.first(stop_ - base_);
  end_ = stop_ + zero_tail_ - base_;
}

void CompactReader::follow_window() {
  if (window_ == nullptr) return;
  // The absolute position survives the move: base_ 100 and pos_ 30 stand for 130, so a new base of
  // 120 makes pos_ 10.
  const size_t at = base_ + pos_;
  base_ = window_->base();
  take_window();
  pos_ = at - base_;
}

bool CompactReader::arrive_slow(size_t n) {
  // Only the input's own bytes arrive; the zero tail is read where in_ ends.
  const size_t at = base_ + pos_;
  const size_t want = std::min(at + n, stop_);
  bool arrived = base_ + in_.size() >= want;
  if (!arrived) {
    // In the zero tail `at` lies beyond stop_ and so beyond want; taking want into the minimum
    // keeps the range from starting after its end. A smaller hold_ moves the start further back.
    arrived = window_->hold(std::min({hold_, at, want}), want);
    follow_window();
  }
  if (!arrived || base_ + in_.size() < want) {
    // Moving to the end leaves nothing to read after the failure.
    pos_ = end_;
    fail(EncodingError::UnexpectedEnd);
    return false;
  }
  return true;
}

bool CompactReader::take(uint8_t& b) {
  if (error_) return false;
  if (pos_ == end_) {
    fail(EncodingError::UnexpectedEnd);
    return false;
  }
  if (!arrive(1)) return false;
  // Between the end of in_ and end_ lies the zero tail.
  b = pos_ < in_.size() ? in_[pos_] : 0;
  ++pos_;
  return true;
}

// The caller must have checked that n bytes remain, as read_raw does. With n 8 and 5 input bytes
// left, 5 are copied and 3 are set to zero.
void CompactReader::copy_out(uint8_t* out, size_t n) {
  if (!arrive(n)) return;
  const size_t from_input = pos_ < in_.size() ? std::min(n, in_.size() - pos_) : 0;
  if (from_input > 0) std::memcpy(out, in_.data() + pos_, from_input);
  if (n > from_input) std::memset(out + from_input, 0, n - from_input);
  pos_ += n;
}

uint8_t CompactReader::read_byte() {
  uint8_t b = 0;
  return take(b) ? b : 0;
}

bool CompactReader::read_bool() {
  uint8_t b = 0;
  if (!take(b)) return false;
  if (b > 1) {
    fail(EncodingError::BadBool);
    return false;
  }
  return b == 1;
}

float CompactReader::read_float32() {
  uint8_t b[4] = {};
  read_raw(b);
  uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits |= static_cast<uint32_t>(b[i]) << (8 * i);
  return error_ ? 0.0f : std::bit_cast<float>(bits);
}

double CompactReader::read_float64() {
  uint8_t b[8] = {};
  read_raw(b);
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(b[i]) << (8 * i);
  return error_ ? 0.0 : std::bit_cast<double>(bits);
}

bool CompactReader::read_presence() {
  uint8_t b = 0;
  if (!take(b)) return false;
  if (b > 1) {
    fail(EncodingError::BadPresenceTag);
    return false;
  }
  return b == 1;
}

// Valid indexes run from 0 to variants - 1, so with 3 variants an index of 3 is rejected. The 0
// returned on failure is also a valid index.
uint32_t CompactReader::read_variant_index(uint32_t variants) {
  const uint32_t index = read_unsigned<uint32_t>();
  if (error_) return 0;
  if (index >= variants) {
    fail(EncodingError::DecodeRejected);
    return 0;
  }
  return index;
}

uint64_t CompactReader::read_length() { return read_unsigned<uint64_t>(); }

std::optional<size_t> CompactReader::read_counted_length(size_t at_most) {
  const uint64_t count = read_length();
  if (error_) return std::nullopt;
  // The caller's limit is tested before the bytes left: with at_most 16 and 10 remaining, a count
  // of 20 gives DecodeRejected and 12 gives UnexpectedEnd. Both tests come before any caller
  // allocates.
  if (count > at_most) {
    fail(EncodingError::DecodeRejected);
    return std::nullopt;
  }
  if (count > remaining()) {
    pos_ = end_;
    fail(EncodingError::UnexpectedEnd);
    return std::nullopt;
  }
  return static_cast<size_t>(count);
}

std::string CompactReader::read_text() {
  const std::optional<size_t> counted = read_counted_length();
  if (!counted) return {};
  const size_t n = *counted;
  // A text may run to hundreds of megabytes: it is checked where it lies and copied once, straight
  // into the string, with no staging buffer and no zero fill ahead of the copy.
  if (!arrive(n)) return {};
  // Taken after arrive, which may move the window and change pos_ and in_.
  const size_t start = pos_;
  const size_t from_input = start < in_.size() ? std::min(n, in_.size() - start) : 0;
  pos_ += n;
  // Bytes in the zero tail are whole characters, so the text is valid exactly when the part
  // that lies in the input is.
  const std::string_view lying =
      from_input > 0
          ? std::string_view(reinterpret_cast<const char*>(in_.data()) + start, from_input)
          : std::string_view();
  if (!text::is_valid_utf8(lying)) {
    fail(EncodingError::BadUtf8);
    return {};
  }
  // The budget is charged once the text has proved valid and before the string is allocated.
  if (!charge(n, 1)) return {};
  std::string out(lying);
  out.append(n - from_input, '\0');
  return out;
}

std::vector<uint8_t> CompactReader::read_byte_string(size_t at_most) {
  const std::optional<size_t> counted = read_counted_length(at_most);
  if (!counted) return {};
  const size_t n = *counted;
  // Copied once from the input, without a zero fill ahead of the copy; only a zero tail is filled.
  if (!charge(n, 1) || !arrive(n)) return {};
  const size_t from_input = pos_ < in_.size() ? std::min(n, in_.size() - pos_) : 0;
  std::vector<uint8_t> bytes;
  bytes.reserve(n);
  if (from_input > 0)
    bytes.assign(in_.begin() + static_cast<std::ptrdiff_t>(pos_),
                 in_.begin() + static_cast<std::ptrdiff_t>(pos_ + from_input));
  // Adds the zeros of the tail within the reserved space; it changes nothing when all n bytes came
  // from the input.
  bytes.resize(n);
  pos_ += n;
  return bytes;
}

void CompactReader::skip_text() {
  const std::optional<size_t> counted = read_counted_length();
  if (!counted) return;
  const size_t count = *counted;
  // The bytes must be present even for a skip, because the text is checked as in read_text.
  // Nothing is stored, so nothing is charged.
  if (!arrive(count)) return;
  const size_t start = pos_;
  pos_ += count;
  // Bytes in the zero tail are whole characters, so the text is valid exactly when the part
  // that lies in the input is.
  const size_t input_end = std::min(pos_, in_.size());
  if (start < input_end && !text::is_valid_utf8(in_.subspan(start, input_end - start))) {
    fail(EncodingError::BadUtf8);
  }
}

void CompactReader::skip_byte_string() {
  const std::optional<size_t> counted = read_counted_length();
  if (!counted) return;
  const size_t count = *counted;
  // There is no content to check, so the bytes are not waited for. With a window pos_ may pass
  // what in_ holds; the next arrival is worked out from the absolute position.
  pos_ += count;
}

std::optional<size_t> CompactReader::read_lying_length() {
  const uint64_t count = read_length();
  if (error_) return std::nullopt;
  // Input still to arrive is there to be viewed once it has; a zero tail never is.
  const size_t lying = pos_ < input_end() ? input_end() - pos_ : 0;
  // A view needs real bytes, so the tail does not count: with 5 input bytes and 3 tail zeros left,
  // a count of 6 fails here though read_counted_length can accept it.
  if (count > lying) {
    pos_ = end_;
    fail(EncodingError::UnexpectedEnd);
    return std::nullopt;
  }
  return static_cast<size_t>(count);
}

std::span<const uint8_t> CompactReader::read_byte_view() {
  const std::optional<size_t> count = read_lying_length();
  if (!count || !arrive(*count)) return {};
  // The view borrows the memory behind in_ and lasts no longer than those bytes do.
  const std::span<const uint8_t> view = in_.subspan(pos_, *count);
  pos_ += view.size();
  return view;
}

std::vector<uint8_t> CompactReader::read_byte_copy() {
  if (window_ == nullptr) {
    const std::span<const uint8_t> view = read_byte_view();
    return std::vector<uint8_t>(view.begin(), view.end());
  }
  const std::optional<size_t> counted = read_lying_length();
  if (!counted) return {};
  const size_t count = *counted;
  // Copied a piece at a time as the input arrives, so the window never holds the whole string.
  std::vector<uint8_t> bytes;
  bytes.reserve(count);
  for (size_t left = count; left > 0;) {
    // One byte is enough to go on, since the piece then takes whatever else has arrived. A count
    // of 100 arriving as 30, 50 and 20 takes three rounds.
    if (!arrive(1)) return {};
    const size_t piece = std::min(left, in_.size() - pos_);
    bytes.insert(bytes.end(), in_.begin() + static_cast<std::ptrdiff_t>(pos_),
                 in_.begin() + static_cast<std::ptrdiff_t>(pos_ + piece));
    pos_ += piece;
    left -= piece;
  }
  return bytes;
}

void CompactReader::read_raw(std::span<uint8_t> out) {
  if (error_) return;
  // All or nothing: when too few bytes remain, out is left untouched.
  if (out.size() > remaining()) {
    pos_ = end_;
    fail(EncodingError::UnexpectedEnd);
    return;
  }
  copy_out(out.data(), out.size());
}

namespace {
// Each thread has its own pointer, so a budget set on one thread does not limit decoding on
// another. Null means no limit.
thread_local DecodeBudget* budget_in_force = nullptr;
}  // namespace

// Scopes nest: each remembers the budget it replaced and puts it back, so they must end in reverse
// order on the thread that made them. The budget must outlive its scope.
DecodeBudget::Scope::Scope(DecodeBudget& budget) : replaced_(budget_in_force) {
  budget_in_force = &budget;
}

DecodeBudget::Scope::~Scope() { budget_in_force = replaced_; }

DecodeBudget* DecodeBudget::in_force() { return budget_in_force; }

bool CompactReader::charge(uint64_t count, size_t element_size) {
  DecodeBudget* budget = budget_in_force;
  if (budget == nullptr || error_) return !error_;
  // The product saturates because a wrapped one could look small: 2^62 elements of 8 bytes would
  // wrap to 0 in 64 bits.
  if (budget->charge(sat_mul<uint64_t>(count, element_size))) return true;
  fail(EncodingError::DecodeRejected);
  return false;
}

// A hint for reserving, not a limit on the count. A count above the bytes left reserves nothing,
// and larger ones are cut to MAX_RESERVE_BYTES worth of elements; an element size of 0 is taken as
// 1 to avoid dividing by zero.
size_t CompactReader::reserve_capacity(uint64_t count, size_t element_size) const {
  if (count > remaining()) return 0;
  const size_t cap = MAX_RESERVE_BYTES / std::max<size_t>(element_size, 1);
  return static_cast<size_t>(std::min<uint64_t>(count, cap));
}

}  // namespace velmora::sim
