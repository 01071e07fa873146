#pragma once
// The one reader of a causal record's layout: its fields in the order CausalRecord::visit() lists
// them, each list under the bound its form gives, every number, count and index read through
// sim::CompactReader, so that it accepts and refuses exactly what reading a record does, in the
// same order. The scans of saved records (saved_record_scan.h) and the reads of a stored
// record's leading fields (record_head.h) are this reader; what they differ in is whether a
// number's form is judged, whether texts are checked, and where they stop.
//
// Only the scalar fields of the record itself and its related subjects are kept; every other
// list is passed over and left empty, its elements read into scratch.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "causal_record.h"
#include "encoding/compact.h"

namespace velmora::causality {

// The length of the shortest varint holding `value`: one byte per started group of 7 bits.
constexpr size_t shortest_varint_size(uint64_t value) {
  return value == 0 ? 1 : (static_cast<size_t>(std::bit_width(value)) + 6) / 7;
}

// What a read makes of a number, count or index written longer than it needs to be, which the
// compact reader accepts.
enum class VarintForm : uint8_t {
  Accept,   // nothing: a stored encoding, made or checked when it came in
  Note,     // accepted, but the record's bytes are then not its encoding (canonical() false)
  Require,  // refused: the read fails there
};

template <VarintForm Judged, bool HeadOnly>
class RecordLayoutRead {
 public:
  // Reads from `r`; texts are checked as UTF-8 when `check_texts` is set, and otherwise passed
  // over by their length. With HeadOnly the read stops after the tier.
  RecordLayoutRead(sim::CompactReader& r, bool check_texts) : r_(r), check_texts_(check_texts) {}

  // False once a varint was written longer than needed, under VarintForm::Note.
  bool canonical() const { return canonical_; }

  template <class T>
  void operator()(T& field) {
    if (!stopped()) read(field);
  }
  template <class T, class Form>
  void operator()(T& field, const Form& form) {
    if (stopped()) return;
    read(field, form);
    if constexpr (HeadOnly && std::is_same_v<T, RecordTier>) done_ = true;
  }

 private:
  bool stopped() const { return done_ || r_.failed(); }

  // Judges the form of the varint read from `start` on, whose value is `value`.
  void judge(size_t start, uint64_t value) {
    if constexpr (Judged != VarintForm::Accept) {
      if (r_.failed() || r_.position() - start == shortest_varint_size(value)) return;
      if constexpr (Judged == VarintForm::Note) {
        canonical_ = false;
      } else {
        r_.fail(sim::EncodingError::DecodeRejected);
      }
    }
  }
  template <sim::VarintType U>
  U number() {
    const size_t start = r_.position();
    const U value = r_.read_unsigned<U>();
    judge(start, static_cast<uint64_t>(value));
    return value;
  }
  uint64_t length() {
    const size_t start = r_.position();
    const uint64_t count = r_.read_length();
    judge(start, count);
    return count;
  }
  uint32_t index_below(uint32_t variants) {
    const size_t start = r_.position();
    const uint32_t index = r_.read_variant_index(variants);
    judge(start, index);
    return index;
  }
  // A record's list: its count judged against its bound before any element, as reading does.
  uint64_t bounded_length(size_t bound) {
    const uint64_t count = length();
    if (!r_.failed() && count > bound) r_.fail(sim::EncodingError::DecodeRejected);
    return r_.failed() ? 0 : count;
  }

  template <class T>
  void read(T& field) {
    if constexpr (sim::VarintType<T>) {
      field = number<T>();
    } else if constexpr (sim::ZigzagType<T>) {
      // The varint behind the zigzag form: the same read and refusals as read_signed.
      using U = std::make_unsigned_t<T>;
      const U u = number<U>();
      field = static_cast<T>(static_cast<U>(u >> 1) ^ static_cast<U>(U{0} - (u & 1)));
    } else if constexpr (std::is_same_v<T, float>) {
      field = r_.read_float32();
    } else if constexpr (std::is_same_v<T, double>) {
      field = r_.read_float64();
    } else if constexpr (std::is_same_v<T, bool>) {
      field = r_.read_bool();
    } else if constexpr (std::is_same_v<T, std::string>) {
      read_text();
    } else if constexpr (sim::CompactRecord<T>) {
      field.visit(*this);
    } else {
      read_composite(field);
    }
  }
  void read_text() {
    const size_t start = r_.position();
    const uint64_t count = length();
    if (r_.failed()) return;
    if (check_texts_) {
      // Read again by the skip that checks the text.
      r_.rewind(start);
      r_.skip_text();
    } else if (count > r_.remaining()) {
      r_.fail(sim::EncodingError::UnexpectedEnd);
    } else {
      r_.skip_raw(static_cast<size_t>(count));
    }
  }
  template <class T>
  void read_elements(std::vector<T>& field, uint64_t count) {
    field.clear();
    // Every element takes at least one byte, so a count the input cannot back ends with it.
    for (uint64_t i = 0; i < count && !r_.failed(); ++i) {
      T scratch{};
      read(scratch);
    }
  }
  template <class T>
  void read_composite(std::vector<T>& field) {
    read_elements(field, length());
  }
  template <class T>
  void read_composite(std::optional<T>&) {
    if (!r_.read_presence()) return;
    T scratch{};
    read(scratch);
  }
  template <class... Ts>
  void read_composite(std::variant<Ts...>&) {
    const uint32_t index = index_below(sizeof...(Ts));
    if (!r_.failed()) read_alternative<Ts...>(index, std::index_sequence_for<Ts...>{});
  }
  template <class... Ts, size_t... I>
  void read_alternative(uint32_t index, std::index_sequence<I...>) {
    const auto one = [&](auto scratch) { read(scratch); };
    (void)((index == I ? (one(Ts{}), true) : false) || ...);
  }

  template <class T>
  void read(T& field, sim::IndexBelow form) {
    field = static_cast<T>(index_below(form.variants));
  }
  void read(SubjectRef& field, SubjectForm) {
    field.kind =
        static_cast<records::SubjectKind>(index_below(sim::enum_count<records::SubjectKind>));
    if (!r_.failed()) field.id = number<uint64_t>();
  }
  template <class T>
  void read(std::vector<T>& field, sim::CountAtMost form) {
    read_elements(field, bounded_length(form.count));
  }
  // The related subjects, the one list kept, into the room the list already has.
  void read(std::vector<SubjectRef>& field, const sim::StoreColumn<SubjectForm>& form) {
    field.clear();
    const uint64_t count = bounded_length(form.rows);
    for (uint64_t i = 0; i < count && !r_.failed(); ++i) {
      SubjectRef s;
      read(s, form.form);
      if (!r_.failed()) field.push_back(s);
    }
  }

  sim::CompactReader& r_;
  bool check_texts_;
  bool canonical_ = true;
  bool done_ = false;
};

}  // namespace velmora::causality
