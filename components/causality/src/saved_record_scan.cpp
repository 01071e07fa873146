#include "saved_record_scan.h"

#include <bit>
#include <cstddef>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "encoding/compact_codec.h"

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
  // The related subjects, the one list a scan keeps.
  void scan(std::vector<SubjectRef>& field, SubjectForm form) {
    field.clear();
    const uint64_t count = length();
    for (uint64_t i = 0; i < count && !r_.failed(); ++i) {
      SubjectRef s;
      scan(s, form);
      if (!r_.failed()) field.push_back(s);
    }
  }

  sim::CompactReader& r_;
  SavedRecordScan& out_;
};

}  // namespace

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
