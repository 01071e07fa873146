#include "saved_record_scan.h"

#include <bit>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "encoding/compact_codec.h"
#include "utf8.h"

namespace velmora::causality {

namespace {

// The length of the shortest varint holding `value`: one byte per started group of 7 bits.
constexpr size_t varint_size(uint64_t value) {
  return value == 0 ? 1 : (static_cast<size_t>(std::bit_width(value)) + 6) / 7;
}

// Walks a record's fields as its visit() lists them, making the reader calls that reading them
// makes, in the same order, so that the first refusal is the same; texts and lists are checked
// and passed over rather than built. Only the scalars of the record itself and its related
// subjects are kept.
class Scan {
 public:
  Scan(sim::CompactReader& r, SavedRecordScan& out) : r_(r), out_(out) {}

  template <class T>
  void operator()(T& field) {
    if (!r_.failed()) scan(field);
  }
  template <class T, class Form>
  void operator()(T& field, const Form& form) {
    if (!r_.failed()) scan(field, form);
  }

 private:
  // A varint read by `read`, its length compared with the shortest form of the value.
  template <class Read>
  auto varint(Read read) {
    const size_t start = r_.position();
    const auto value = read();
    if (!r_.failed() && r_.position() - start != varint_size(static_cast<uint64_t>(value))) {
      out_.canonical = false;
    }
    return value;
  }
  uint64_t length() {
    return varint([&] { return r_.read_length(); });
  }
  uint32_t index_below(uint32_t variants) {
    return varint([&] { return r_.read_variant_index(variants); });
  }

  template <class T>
  void scan(T& field) {
    if constexpr (sim::VarintType<T>) {
      field = varint([&] { return r_.read_unsigned<T>(); });
    } else if constexpr (sim::ZigzagType<T>) {
      // The varint behind the zigzag form: the same read and refusals as read_signed.
      using U = std::make_unsigned_t<T>;
      const U u = varint([&] { return r_.read_unsigned<U>(); });
      field = static_cast<T>(static_cast<U>(u >> 1) ^ static_cast<U>(U{0} - (u & 1)));
    } else if constexpr (std::is_same_v<T, float>) {
      field = r_.read_float32();
    } else if constexpr (std::is_same_v<T, double>) {
      field = r_.read_float64();
    } else if constexpr (std::is_same_v<T, bool>) {
      field = r_.read_bool();
    } else if constexpr (std::is_same_v<T, std::string>) {
      // The count is read once to judge its form, then again by the skip that checks the text.
      const size_t start = r_.position();
      const sim::CompactReader::Hold hold(r_, start);
      (void)length();
      if (r_.failed()) return;
      r_.rewind(start);
      r_.skip_text();
    } else if constexpr (sim::CompactRecord<T>) {
      field.visit(*this);
    } else {
      scan_composite(field);
    }
  }

  template <class T>
  void scan_composite(std::vector<T>&) {
    const uint64_t count = length();
    for (uint64_t i = 0; i < count && !r_.failed(); ++i) {
      T scratch{};
      scan(scratch);
    }
  }
  template <class T>
  void scan_composite(std::optional<T>&) {
    if (!r_.read_presence()) return;
    T scratch{};
    scan(scratch);
  }
  template <class... Ts>
  void scan_composite(std::variant<Ts...>&) {
    const uint32_t index = index_below(sizeof...(Ts));
    if (!r_.failed()) scan_alternative<Ts...>(index, std::index_sequence_for<Ts...>{});
  }
  template <class... Ts, size_t... I>
  void scan_alternative(uint32_t index, std::index_sequence<I...>) {
    const auto one = [&](auto scratch) { scan(scratch); };
    (void)((index == I ? (one(Ts{}), true) : false) || ...);
  }

  template <class T>
  void scan(T& field, sim::IndexBelow form) {
    field = static_cast<T>(index_below(form.variants));
  }
  void scan(SubjectRef& field, SubjectForm) {
    field.kind =
        static_cast<records::SubjectKind>(index_below(sim::enum_count<records::SubjectKind>));
    if (!r_.failed()) field.id = varint([&] { return r_.read_unsigned<uint64_t>(); });
  }
  // A record's list: its count judged against its bound before any element, as reading does.
  uint64_t bounded_length(size_t bound) {
    const uint64_t count = length();
    if (!r_.failed() && count > bound) r_.fail(sim::EncodingError::DecodeRejected);
    return r_.failed() ? 0 : count;
  }
  template <class T>
  void scan(std::vector<T>&, sim::CountAtMost form) {
    const uint64_t count = bounded_length(form.count);
    for (uint64_t i = 0; i < count && !r_.failed(); ++i) {
      T scratch{};
      scan(scratch);
    }
  }
  // The related subjects, the one list a scan keeps.
  void scan(std::vector<SubjectRef>& field, const sim::StoreColumn<SubjectForm>& form) {
    field.clear();
    const uint64_t count = bounded_length(form.rows);
    for (uint64_t i = 0; i < count && !r_.failed(); ++i) {
      SubjectRef s;
      scan(s, form.form);
      if (!r_.failed()) field.push_back(s);
    }
  }

  sim::CompactReader& r_;
  SavedRecordScan& out_;
};

// Walks a record's fields over its bytes as Scan does over a reader, accepting only what the
// reader accepts and only in the shortest form: varints no longer than needed and within their
// width, indexes below their bound, tags and flags 0 or 1, texts of valid UTF-8, all within the
// input. Anything else stops the walk, for Scan to judge.
class EncodedScan {
 public:
  // The related subjects go to `related`, whatever the record walked holds.
  EncodedScan(std::span<const uint8_t> input, size_t position, bool check_texts,
              std::vector<SubjectRef>& related)
      : begin_(input.data()),
        p_(begin_ + position),
        end_(begin_ + input.size()),
        check_texts_(check_texts),
        related_(related) {}

  bool ok() const { return ok_; }
  size_t position() const { return static_cast<size_t>(p_ - begin_); }

  // Each field is walked even after the walk has failed: every step stays within the input and
  // every loop stops on a failure, so the fields of the commonest record run without a test
  // between them.
  template <class T>
  void operator()(T& field) {
    scan(field);
  }
  template <class T, class Form>
  void operator()(T& field, const Form& form) {
    scan(field, form);
  }

 private:
  // A varint of `bits` bits: the reader takes at most as many bytes as the width needs, and of
  // the last only the bits the width has left.
  [[gnu::always_inline]] uint64_t varint(unsigned bits) {
    // Most values take one byte, which is always their shortest form and within every width.
    if (p_ != end_ && *p_ < 0x80) [[likely]] return *p_++;
    const LongVarint read = long_varint(p_, end_, bits);
    if (read.next == nullptr) {
      ok_ = false;
      return 0;
    }
    p_ = read.next;
    return read.value;
  }
  // Apart from the walk, whose place then stays in a register: the value and the byte after it,
  // or no byte when the varint is cut off, too wide or longer than needed.
  struct LongVarint {
    uint64_t value;
    const uint8_t* next;
  };
  [[gnu::noinline]] static LongVarint long_varint(const uint8_t* p, const uint8_t* end,
                                                  unsigned bits) {
    uint64_t value = 0;
    for (unsigned shift = 0; shift < bits; shift += 7) {
      if (p == end) break;
      const uint8_t b = *p++;
      value |= static_cast<uint64_t>(b & 0x7F) << shift;
      if ((b & 0x80) != 0) continue;
      // A last byte of 0 after others is a longer form than needed.
      const bool shortest = b != 0 || shift == 0;
      const bool fits = bits - shift >= 7 || (b >> (bits - shift)) == 0;
      if (shortest && fits) return {value, p};
      break;
    }
    return {0, nullptr};
  }
  uint64_t index_below(uint64_t variants) {
    if (variants <= 0x80) {
      // Every index below the bound is one byte, and any longer varint is past it.
      if (p_ != end_ && *p_ < variants) [[likely]] return *p_++;
      ok_ = false;
      return 0;
    }
    const uint64_t index = varint(32);
    if (index >= variants) ok_ = false;
    return index;
  }
  const uint8_t* take(uint64_t bytes) {
    if (static_cast<uint64_t>(end_ - p_) < bytes) {
      ok_ = false;
      return nullptr;
    }
    const uint8_t* at = p_;
    p_ += bytes;
    return at;
  }
  // An empty list or text, or an absent value: one 0 byte, which is always its shortest form.
  [[gnu::always_inline]] bool none_here() {
    if (p_ != end_ && *p_ == 0) {
      ++p_;
      return true;
    }
    return false;
  }
  bool flag() {
    const uint8_t* b = take(1);
    if (b == nullptr) return false;
    if (*b > 1) ok_ = false;
    return *b == 1;
  }

  template <class T>
  [[gnu::always_inline]] void scan(T& field) {
    if constexpr (std::is_same_v<T, uint64_t>) {
      field = varint(64);
    } else if constexpr (std::is_same_v<T, int64_t>) {
      (void)varint(64);
    } else if constexpr (std::is_same_v<T, float>) {
      (void)take(4);
    } else if constexpr (std::is_same_v<T, double>) {
      (void)take(8);
    } else if constexpr (std::is_same_v<T, bool>) {
      (void)flag();
    } else if constexpr (std::is_same_v<T, std::string>) {
      if (none_here()) return;
      const uint64_t count = varint(64);
      if (!ok_) return;
      const uint8_t* text = take(count);
      if (ok_ && check_texts_ && count != 0 &&
          !text::is_valid_utf8(std::span<const uint8_t>(text, static_cast<size_t>(count)))) {
        ok_ = false;
      }
    } else if constexpr (sim::CompactRecord<T>) {
      field.visit(*this);
    } else {
      scan_composite(field);
    }
  }
  template <class T>
  void scan_composite(std::vector<T>&) {
    if (none_here()) return;
    // Every element takes at least one byte, so a count the input cannot back ends with it.
    const uint64_t count = varint(64);
    for (uint64_t i = 0; i < count && ok_; ++i) {
      T scratch{};
      scan(scratch);
    }
  }
  template <class T>
  void scan_composite(std::optional<T>&) {
    if (none_here() || !flag() || !ok_) return;
    T scratch{};
    scan(scratch);
  }
  template <class... Ts>
  void scan_composite(std::variant<Ts...>&) {
    const uint64_t index = index_below(sizeof...(Ts));
    if (ok_) scan_alternative<Ts...>(index, std::index_sequence_for<Ts...>{});
  }
  template <class... Ts, size_t... I>
  [[gnu::always_inline]] void scan_alternative(uint64_t index, std::index_sequence<I...>) {
    (void)((index == I ? (scan_one<Ts>(), true) : false) || ...);
  }
  template <class T>
  [[gnu::always_inline]] void scan_one() {
    T scratch{};
    scan(scratch);
  }

  template <class T>
  void scan(T& field, sim::IndexBelow form) {
    field = static_cast<T>(index_below(form.variants));
  }
  void scan(SubjectRef& field, SubjectForm) {
    field.kind =
        static_cast<records::SubjectKind>(index_below(sim::enum_count<records::SubjectKind>));
    field.id = varint(64);
  }
  // A record's list: a count past its bound stops the walk, for Scan to refuse.
  uint64_t bounded_length(size_t bound) {
    const uint64_t count = varint(64);
    if (count > bound) ok_ = false;
    return ok_ ? count : 0;
  }
  template <class T>
  void scan(std::vector<T>&, sim::CountAtMost form) {
    if (none_here()) return;
    uint64_t count = bounded_length(form.count);
    if constexpr (std::is_same_v<T, uint64_t>) {
      if (count >= 8) count = pass_short_varints(count);
    }
    for (uint64_t i = 0; i < count && ok_; ++i) {
      T scratch{};
      scan(scratch);
    }
  }
  // Passes over as many of the next `count` varints as a word at a time can judge, eight bytes
  // at once, and tells how many are left: a list of causes runs to many millions of them. A
  // word is taken when every varint ending in it is in its shortest form and none is longer than
  // nine bytes, which also keeps each within 64 bits; anything else is left to varint().
  uint64_t pass_short_varints(uint64_t count) {
    if constexpr (std::endian::native != std::endian::little) return count;
    constexpr uint64_t HIGH = 0x8080808080808080u;
    constexpr uint64_t LOW = 0x7F7F7F7F7F7F7F7Fu;
    unsigned carried = 0;  // the bytes of an unfinished varint at the end of the last word
    while (count >= 8 && end_ - p_ >= 8) {
      uint64_t word = 0;
      std::memcpy(&word, p_, sizeof word);
      const uint64_t stops = ~word & HIGH;  // the last byte of each varint
      if (stops == 0 || carried + static_cast<unsigned>(std::countr_zero(stops)) / 8 > 8) break;
      // A last byte of 0 after others is a longer form than needed.
      const uint64_t zero = ~(((word & LOW) + LOW) | word) & HIGH;
      const uint64_t after_more = ((word & HIGH) << 8) | (carried > 0 ? 0x80u : 0u);
      if ((zero & after_more) != 0) break;
      // One bit per byte at most: the bytes' sum, gathered in the top byte (a multiply rather
      // than a count of bits, which needs a call on the baseline instruction set).
      count -= ((stops >> 7) * 0x0101010101010101u) >> 56;
      carried = static_cast<unsigned>(std::countl_zero(stops)) / 8;
      p_ += 8;
    }
    // The unfinished varint, still counted, is read again whole.
    p_ -= carried;
    return count;
  }
  void scan(std::vector<SubjectRef>&, const sim::StoreColumn<SubjectForm>& form) {
    related_.clear();
    if (none_here()) return;
    const uint64_t count = bounded_length(form.rows);
    for (uint64_t i = 0; i < count && ok_; ++i) {
      SubjectRef s;
      scan(s, form.form);
      if (ok_) related_.push_back(s);
    }
  }

  const uint8_t* begin_;
  const uint8_t* p_;
  const uint8_t* end_;
  bool check_texts_;
  std::vector<SubjectRef>& related_;
  bool ok_ = true;
};

}  // namespace

bool scan_encoded_record(std::span<const uint8_t> input, size_t position, SavedRecordScan& out,
                         size_t& end, bool check_texts) {
  if (position > input.size()) return false;
  CausalRecord& shape = out.shape;
  EncodedScan scan(input, position, check_texts, out.related);
  shape.visit(scan);
  out.seq = shape.seq;
  out.tier = shape.tier;
  // Field by field, as the walk wrote them: a load of the whole subject at once would wait for
  // both of those writes to reach memory.
  out.subject.kind = shape.subject.kind;
  out.subject.id = shape.subject.id;
  out.canonical = true;
  end = scan.position();
  return scan.ok();
}

void scan_saved_record(sim::CompactReader& reader, SavedRecordScan& out) {
  out.canonical = true;
  // A record with no texts or lists of its own, whose visit() drives the walk: its scalar fields
  // are written by the scan and copied out after it, and its related list is the scan's own.
  CausalRecord& shape = out.shape;
  shape.related = std::move(out.related);
  Scan scan(reader, out);
  shape.visit(scan);
  out.seq = shape.seq;
  out.tier = shape.tier;
  out.subject = shape.subject;
  out.related = std::move(shape.related);
}

}  // namespace velmora::causality
