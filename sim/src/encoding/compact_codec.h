#pragma once
// Record codecs over the compact encoding, chosen by each value's C++ type:
//   uint8_t, int8_t     one byte (int8_t as its two's-complement bits)
//   bool                one byte, 0 or 1
//   uint16/32/64_t, u128  the varint of that width
//   int16/32/64_t       zigzag, then the varint of that width
//   float, double       the little-endian bits
//   std::string         UTF-8 text; std::vector<uint8_t> a byte string
//   std::optional<T>    presence tag, then the value
//   std::vector<T>      count, then the elements
//   CappedList<T, N>    as the vector of its kept entries; read back whole, however long
//   std::map<K, V>      count, then key and value per entry in ascending key order
//   std::variant<...>   variant index, then that alternative
//   pair, tuple, array  the members in order, no count
//   records             their fields as listed by visit(), nothing before, between or after
//
// A record lists its fields once, in wire order, and both directions walk that list:
//   struct Brood {
//     uint32_t id;
//     std::vector<uint8_t> stages;
//     template <class V> void visit(V& v) { v(id); v(stages, IndexBelow{3}); }
//   };
// The second argument names a wire form that the type does not tell by itself (see the forms
// below); forms carry through sequences and optional values to their elements. A type whose
// header cannot list its fields (it belongs to a layer that knows nothing of saves) gets its list
// from a CompactFields specialisation beside its codec instead, walked the same way.
//
// compact_skip moves a reader past a value with every refusal of compact_read, building nothing.
//
// Every element form reads at least one byte, so a hostile count runs out of input before it
// runs out of memory. Storage reserved up front on the strength of a count follows
// CompactReader::reserve_capacity; a sequence longer than that is first checked to the end
// without being kept, and then read into storage of exactly its size. So a sequence that fails
// holds no memory, and one that decodes holds its own elements and no growth slack, which for a
// wide element type (an optional 64-bit value takes 16 bytes from a 1-byte tag) matters.

#include <array>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "capped_list.h"
#include "encoding/compact.h"
#include "result.h"

namespace velmora::sim {

// A byte (or enum) holding an enumeration value below `variants`: written as the variant index,
// read back with the bound checked (DecodeRejected).
struct IndexBelow {
  uint32_t variants;
};
// A byte that holds 0 or 1: written as it is, read as a boolean (BadBool for any other byte).
struct AsBool {};
// A signed 32-bit value written as the varint of its two's-complement bits, not zigzag-mapped.
struct AsBits {};
// The element form of a value that its type alone describes.
struct ByType {};
// An enumeration (or byte) as its one raw byte, any byte read back as it is: for kinds that a
// reader carries through and their user judges.
struct AsByte {};
// An enumeration (or byte) below `count` as its one raw byte, not a variant index: any other
// byte is refused (DecodeRejected) once read.
struct ByteBelow {
  uint8_t count;
};
// A sequence of at most `count` elements, each in its type's own form; a longer count is refused
// (DecodeRejected) as soon as it is read.
struct CountAtMost {
  size_t count;
};
// The id column of an entity store, each row's id its own: an id equal to the one before it is
// refused (DecodeRejected) as soon as it is read, so that a store of one row copied many times
// costs no more than its first two rows. Repeats further apart are for the loader's rules, which
// see the column whole.
struct OwnIds {};
// A column of an entity store whose leading column, read before it, has `rows` elements: the
// column holds at most that many, each in the element form `form`. A longer column is refused
// (DecodeRejected) as soon as its count is read: no store writes one, and its elements would
// take memory out of all proportion to the rows the input actually holds.
template <class Form = ByType>
struct StoreColumn {
  size_t rows;
  Form form = {};
};
// A sequence each of whose elements the load builds more from than the element itself (a frame
// row, a baseline, an index entry): `row_bytes` per element is charged to the decode budget in
// force as soon as the count is read, before any element is, and the sequence is then read in the
// element form `form`. So a list that no rule bounds cannot claim, a few bytes an element, room
// out of all proportion to the input for what is built from it after the decode.
template <class Form = ByType>
struct WeighedRows {
  size_t row_bytes;
  Form form = {};
};

namespace compact_detail {
struct AnyVisitor {
  template <class... A>
  void operator()(A&&...) {}
};
}  // namespace compact_detail

template <class T>
concept CompactRecord = requires(T& t, compact_detail::AnyVisitor& v) {
  t.visit(v);
};

// write(CompactWriter&, const T&) and read(CompactReader&, T&) for each supported type.
template <class T>
struct CompactCodec;
// The same for a type under a wire form.
template <class T, class Form>
struct CompactFormCodec;

// The field list of a record kept beside its codec rather than in its type:
//   template <> struct CompactFields<TilePos> {
//     template <class V> static void visit(V& v, TilePos& t) { v(t.x); v(t.y); }
//   };
template <class T>
struct CompactFields;

template <class T>
concept CompactFieldList = requires(T& t, compact_detail::AnyVisitor& v) {
  CompactFields<T>::visit(v, t);
};

template <class T>
void compact_write(CompactWriter& w, const T& value) {
  CompactCodec<T>::write(w, value);
}
template <class T, class Form>
void compact_write(CompactWriter& w, const T& value, const Form& form) {
  CompactFormCodec<T, Form>::write(w, value, form);
}
template <class T>
void compact_read(CompactReader& r, T& value) {
  CompactCodec<T>::read(r, value);
}
template <class T, class Form>
void compact_read(CompactReader& r, T& value, const Form& form) {
  CompactFormCodec<T, Form>::read(r, value, form);
}

// Encodes one value into a new byte vector. Writing cannot fail: the vector grows and every
// sequence knows its count.
template <class T>
std::vector<uint8_t> to_compact_bytes(const T& value) {
  CompactWriter w;
  compact_write(w, value);
  return std::move(w).take();
}

// Decodes one value from the start of `bytes`; bytes after its last field are ignored. Nothing
// of a value that failed half-way is returned.
template <class T>
Result<T, EncodingError> from_compact_bytes(std::span<const uint8_t> bytes) {
  T value{};
  CompactReader r(bytes);
  compact_read(r, value);
  if (auto e = r.finish()) return Fail{*e};
  return value;
}

// The visitors a record's visit() is called with.
class CompactFieldWriter {
 public:
  explicit CompactFieldWriter(CompactWriter& w) : w_(w) {}
  template <class T>
  void operator()(const T& value) {
    compact_write(w_, value);
  }
  template <class T, class Form>
  void operator()(const T& value, const Form& form) {
    compact_write(w_, value, form);
  }

 private:
  CompactWriter& w_;
};

class CompactFieldReader {
 public:
  explicit CompactFieldReader(CompactReader& r) : r_(r) {}
  template <class T>
  void operator()(T& value) {
    if (!r_.failed()) compact_read(r_, value);
  }
  template <class T, class Form>
  void operator()(T& value, const Form& form) {
    if (!r_.failed()) compact_read(r_, value, form);
  }

 private:
  CompactReader& r_;
};

// ---- scalars ----

template <>
struct CompactCodec<uint8_t> {
  static void write(CompactWriter& w, uint8_t v) { w.write_byte(v); }
  static void read(CompactReader& r, uint8_t& v) { v = r.read_byte(); }
};
template <>
struct CompactCodec<int8_t> {
  static void write(CompactWriter& w, int8_t v) { w.write_byte(static_cast<uint8_t>(v)); }
  static void read(CompactReader& r, int8_t& v) { v = static_cast<int8_t>(r.read_byte()); }
};
template <>
struct CompactCodec<bool> {
  static void write(CompactWriter& w, bool v) { w.write_bool(v); }
  static void read(CompactReader& r, bool& v) { v = r.read_bool(); }
};
template <VarintType T>
struct CompactCodec<T> {
  static void write(CompactWriter& w, T v) { w.write_unsigned(v); }
  static void read(CompactReader& r, T& v) { v = r.template read_unsigned<T>(); }
};
template <ZigzagType T>
struct CompactCodec<T> {
  static void write(CompactWriter& w, T v) { w.write_signed(v); }
  static void read(CompactReader& r, T& v) { v = r.template read_signed<T>(); }
};
template <>
struct CompactCodec<float> {
  static void write(CompactWriter& w, float v) { w.write_float32(v); }
  static void read(CompactReader& r, float& v) { v = r.read_float32(); }
};
template <>
struct CompactCodec<double> {
  static void write(CompactWriter& w, double v) { w.write_float64(v); }
  static void read(CompactReader& r, double& v) { v = r.read_float64(); }
};
template <>
struct CompactCodec<std::string> {
  static void write(CompactWriter& w, const std::string& v) { w.write_text(v); }
  static void read(CompactReader& r, std::string& v) { v = r.read_text(); }
};
template <>
struct CompactCodec<std::vector<uint8_t>> {
  static void write(CompactWriter& w, const std::vector<uint8_t>& v) { w.write_byte_string(v); }
  static void read(CompactReader& r, std::vector<uint8_t>& v) { v = r.read_byte_string(); }
};

// Float grids dominate the size of every record that has them, so a run of floats moves as one
// block of little-endian bytes.
template <>
struct CompactCodec<std::vector<float>> {
  static void write(CompactWriter& w, const std::vector<float>& v) {
    w.write_length(v.size());
    if constexpr (std::endian::native == std::endian::little) {
      w.write_raw({reinterpret_cast<const uint8_t*>(v.data()), v.size() * sizeof(float)});
    } else {
      for (float f : v) w.write_float32(f);
    }
  }
  static void read(CompactReader& r, std::vector<float>& v) {
    v.clear();
    const uint64_t count = r.read_length();
    if (!r.failed()) read_items(r, v, count);
  }
  // The elements of a sequence whose count has been read.
  static void read_items(CompactReader& r, std::vector<float>& v, uint64_t count) {
    v.clear();
    // A count the input cannot hold fails before anything is allocated; otherwise the elements
    // are all there and take exactly their own size.
    if (count > r.remaining() / 4) {
      r.fail(EncodingError::UnexpectedEnd);
      return;
    }
    if (!r.charge(count, sizeof(float))) return;
    std::vector<float> items(static_cast<size_t>(count));
    r.read_raw({reinterpret_cast<uint8_t*>(items.data()), items.size() * 4});
    if constexpr (std::endian::native != std::endian::little) {
      for (float& f : items) {
        const uint32_t b = std::bit_cast<uint32_t>(f);
        f = std::bit_cast<float>((b >> 24) | ((b >> 8) & 0xFF00u) | ((b << 8) & 0xFF0000u) |
                                 (b << 24));
      }
    }
    v = std::move(items);
  }
};

// ---- containers ----

namespace compact_detail {

// Reads `count` elements (the count itself already read) with `read_one`; on the first error
// nothing of the partial sequence survives.
template <class T, class ReadOne>
void read_items(CompactReader& r, std::vector<T>& out, uint64_t count, ReadOne read_one) {
  out.clear();
  if (r.failed() || !r.charge(count, sizeof(T))) return;
  const size_t reserve = r.reserve_capacity(count, sizeof(T));
  if (reserve < count) {
    // More than the reservation allows: check every element first, keeping none, so that the
    // storage below is sized by elements that are there rather than by the count.
    const size_t start = r.position();
    const CompactReader::Hold hold(r, start);
    for (uint64_t i = 0; i < count; ++i) {
      T scratch{};
      read_one(scratch);
      if (r.failed()) return;
    }
    r.rewind(start);
  }
  std::vector<T> items;
  items.reserve(reserve < count ? static_cast<size_t>(count) : reserve);
  for (uint64_t i = 0; i < count; ++i) {
    T item{};
    read_one(item);
    if (r.failed()) return;
    items.push_back(std::move(item));
  }
  out = std::move(items);
}

// Reads a count and then that many elements with `read_one`.
template <class T, class ReadOne>
void read_sequence(CompactReader& r, std::vector<T>& out, ReadOne read_one) {
  out.clear();
  const uint64_t count = r.read_length();
  if (!r.failed()) read_items(r, out, count, read_one);
}

}  // namespace compact_detail

template <class T>
struct CompactCodec<std::vector<T>> {
  static void write(CompactWriter& w, const std::vector<T>& v) {
    w.write_length(v.size());
    for (const T& e : v) compact_write(w, e);
  }
  static void read(CompactReader& r, std::vector<T>& v) {
    compact_detail::read_sequence(r, v, [&](T& e) { compact_read(r, e); });
  }
};

template <class T, size_t N>
struct CompactCodec<CappedList<T, N>> {
  static void write(CompactWriter& w, const CappedList<T, N>& v) {
    w.write_length(v.size());
    for (const T& e : v) compact_write(w, e);
  }
  static void read(CompactReader& r, CappedList<T, N>& v) {
    std::vector<T> entries;
    compact_read(r, entries);
    v.assign(r.failed() ? std::vector<T>{} : std::move(entries));
  }
};

template <class T>
struct CompactCodec<std::optional<T>> {
  static void write(CompactWriter& w, const std::optional<T>& v) {
    w.write_presence(v.has_value());
    if (v) compact_write(w, *v);
  }
  static void read(CompactReader& r, std::optional<T>& v) {
    v.reset();
    if (!r.read_presence()) return;
    T value{};
    compact_read(r, value);
    if (!r.failed()) v = std::move(value);
  }
};

template <class A, class B>
struct CompactCodec<std::pair<A, B>> {
  static void write(CompactWriter& w, const std::pair<A, B>& v) {
    compact_write(w, v.first);
    compact_write(w, v.second);
  }
  static void read(CompactReader& r, std::pair<A, B>& v) {
    compact_read(r, v.first);
    compact_read(r, v.second);
  }
};

template <class... Ts>
struct CompactCodec<std::tuple<Ts...>> {
  static void write(CompactWriter& w, const std::tuple<Ts...>& v) {
    std::apply([&](const Ts&... e) { (compact_write(w, e), ...); }, v);
  }
  static void read(CompactReader& r, std::tuple<Ts...>& v) {
    std::apply([&](Ts&... e) { (compact_read(r, e), ...); }, v);
  }
};

template <class T, size_t N>
struct CompactCodec<std::array<T, N>> {
  static void write(CompactWriter& w, const std::array<T, N>& v) {
    for (const T& e : v) compact_write(w, e);
  }
  static void read(CompactReader& r, std::array<T, N>& v) {
    for (T& e : v) compact_read(r, e);
  }
};

// Written in ascending key order; read entry by entry, where a repeated key replaces the earlier
// value. Nothing is reserved for a map in advance.
template <class K, class V, class C, class A>
struct CompactCodec<std::map<K, V, C, A>> {
  static void write(CompactWriter& w, const std::map<K, V, C, A>& m) {
    w.write_length(m.size());
    for (const auto& [k, v] : m) {
      compact_write(w, k);
      compact_write(w, v);
    }
  }
  static void read(CompactReader& r, std::map<K, V, C, A>& m) {
    m.clear();
    const uint64_t count = r.read_length();
    // A tree node holds its entry and about four pointers' worth of links and colour.
    if (!r.failed() && !r.charge(count, sizeof(std::pair<const K, V>) + 4 * sizeof(void*))) return;
    for (uint64_t i = 0; i < count && !r.failed(); ++i) {
      K key{};
      V value{};
      compact_read(r, key);
      compact_read(r, value);
      if (!r.failed()) m.insert_or_assign(std::move(key), std::move(value));
    }
    if (r.failed()) m.clear();
  }
};

// An enumeration with fields: the index of the alternative, then the alternative itself.
template <class... Ts>
struct CompactCodec<std::variant<Ts...>> {
  static void write(CompactWriter& w, const std::variant<Ts...>& v) {
    w.write_variant_index(static_cast<uint32_t>(v.index()));
    std::visit([&](const auto& alternative) { compact_write(w, alternative); }, v);
  }
  static void read(CompactReader& r, std::variant<Ts...>& v) {
    const uint32_t index = r.read_variant_index(sizeof...(Ts));
    if (!r.failed()) read_alternative(r, v, index, std::index_sequence_for<Ts...>{});
  }

 private:
  template <size_t... I>
  static void read_alternative(CompactReader& r, std::variant<Ts...>& v, uint32_t index,
                               std::index_sequence<I...>) {
    (void)((index == I ? (compact_read(r, v.template emplace<I>()), true) : false) || ...);
  }
};

template <CompactRecord T>
struct CompactCodec<T> {
  static void write(CompactWriter& w, const T& value) {
    CompactFieldWriter v(w);
    // One visit() serves both directions and so takes the record by non-const reference; the
    // writing visitor only reads the fields.
    const_cast<T&>(value).visit(v);
  }
  static void read(CompactReader& r, T& value) {
    CompactFieldReader v(r);
    value.visit(v);
  }
};

template <CompactFieldList T>
struct CompactCodec<T> {
  static void write(CompactWriter& w, const T& value) {
    CompactFieldWriter v(w);
    // As for a record's own visit(): one list for both directions, read-only when writing.
    CompactFields<T>::visit(v, const_cast<T&>(value));
  }
  static void read(CompactReader& r, T& value) {
    CompactFieldReader v(r);
    CompactFields<T>::visit(v, value);
  }
};

// ---- wire forms ----

// A byte, or an enumeration whose values are bytes.
template <class T>
concept OneByte = std::same_as<T, uint8_t> ||(std::is_enum_v<T> && sizeof(T) == 1);

template <OneByte T>
struct CompactFormCodec<T, AsByte> {
  static void write(CompactWriter& w, T v, AsByte) { w.write_byte(static_cast<uint8_t>(v)); }
  static void read(CompactReader& r, T& v, AsByte) { v = static_cast<T>(r.read_byte()); }
};

template <OneByte T>
struct CompactFormCodec<T, ByteBelow> {
  static void write(CompactWriter& w, T v, ByteBelow form) {
    assert(static_cast<uint8_t>(v) < form.count);
    (void)form;
    w.write_byte(static_cast<uint8_t>(v));
  }
  static void read(CompactReader& r, T& v, ByteBelow form) {
    const uint8_t b = r.read_byte();
    if (b >= form.count) r.fail(EncodingError::DecodeRejected);
    v = static_cast<T>(b);
  }
};

template <class T>
requires std::same_as<T, uint8_t> || std::is_enum_v<T>
struct CompactFormCodec<T, IndexBelow> {
  static void write(CompactWriter& w, T v, IndexBelow form) {
    const auto index = static_cast<uint32_t>(v);
    assert(index < form.variants);
    (void)form;
    w.write_variant_index(index);
  }
  static void read(CompactReader& r, T& v, IndexBelow form) {
    v = static_cast<T>(r.read_variant_index(form.variants));
  }
};

template <>
struct CompactFormCodec<uint8_t, AsBool> {
  // The byte goes out as it is: a flag that is neither 0 nor 1 is a fault of its owner, and
  // normalising it here would let a save and a load change the state.
  static void write(CompactWriter& w, uint8_t v, AsBool) {
    assert(v <= 1);
    w.write_byte(v);
  }
  static void read(CompactReader& r, uint8_t& v, AsBool) { v = r.read_bool() ? 1 : 0; }
};

template <>
struct CompactFormCodec<int32_t, AsBits> {
  static void write(CompactWriter& w, int32_t v, AsBits) {
    w.write_unsigned(static_cast<uint32_t>(v));
  }
  static void read(CompactReader& r, int32_t& v, AsBits) {
    v = static_cast<int32_t>(r.read_unsigned<uint32_t>());
  }
};

template <class T, class Form>
struct CompactFormCodec<std::vector<T>, Form> {
  static void write(CompactWriter& w, const std::vector<T>& v, const Form& form) {
    w.write_length(v.size());
    for (const T& e : v) compact_write(w, e, form);
  }
  static void read(CompactReader& r, std::vector<T>& v, const Form& form) {
    compact_detail::read_sequence(r, v, [&](T& e) { compact_read(r, e, form); });
  }
};

namespace compact_detail {
// A sequence whose elements are in `form`, or in their type's own form where that is ByType.
template <class T, class Form>
void write_in_form(CompactWriter& w, const std::vector<T>& v, const Form& form) {
  if constexpr (std::is_same_v<Form, ByType>) {
    compact_write(w, v);
  } else {
    compact_write(w, v, form);
  }
}
// The count of a column of at most `rows` rows, read and checked before any element: none once
// the reader has failed, a count past the bound failing it (DecodeRejected).
inline std::optional<uint64_t> read_column_count(CompactReader& r, size_t rows) {
  const uint64_t count = r.read_length();
  if (r.failed()) return std::nullopt;
  if (count > rows) {
    r.fail(EncodingError::DecodeRejected);
    return std::nullopt;
  }
  return count;
}
}  // namespace compact_detail

template <class T, class Form>
struct CompactFormCodec<std::vector<T>, StoreColumn<Form>> {
  static void write(CompactWriter& w, const std::vector<T>& v, const StoreColumn<Form>& column) {
    compact_detail::write_in_form(w, v, column.form);
  }
  static void read(CompactReader& r, std::vector<T>& v, const StoreColumn<Form>& column) {
    v.clear();
    const std::optional<uint64_t> counted = compact_detail::read_column_count(r, column.rows);
    if (!counted) return;
    const uint64_t count = *counted;
    if constexpr (std::is_same_v<T, float> && std::is_same_v<Form, ByType>) {
      CompactCodec<std::vector<float>>::read_items(r, v, count);
    } else if constexpr (std::is_same_v<Form, ByType>) {
      compact_detail::read_items(r, v, count, [&](T& e) { compact_read(r, e); });
    } else {
      compact_detail::read_items(r, v, count, [&](T& e) { compact_read(r, e, column.form); });
    }
  }
};

template <class T>
struct CompactFormCodec<std::vector<T>, CountAtMost> {
  static void write(CompactWriter& w, const std::vector<T>& v, CountAtMost form) {
    assert(v.size() <= form.count);
    (void)form;
    compact_write(w, v);
  }
  static void read(CompactReader& r, std::vector<T>& v, CountAtMost form) {
    if constexpr (std::is_same_v<T, uint8_t>) {
      v = r.read_byte_string(form.count);  // copied at once, as a byte string is
    } else {
      compact_read(r, v, StoreColumn<>{form.count});
    }
  }
};

namespace compact_detail {

// The `count` ids of an id column whose count has been read, an id equal to the one before it
// refused as it is read.
inline void read_own_ids(CompactReader& r, std::vector<uint32_t>& v, uint64_t count) {
  // A long column is walked twice, a check and then the read; each starts at the first id.
  std::optional<size_t> first;
  std::optional<uint32_t> before;
  read_items(r, v, count, [&](uint32_t& id) {
    if (!first) first = r.position();
    if (r.position() == *first) before.reset();
    id = r.read_unsigned<uint32_t>();
    if (!r.failed() && before == id) r.fail(EncodingError::DecodeRejected);
    before = id;
  });
}

}  // namespace compact_detail

template <>
struct CompactFormCodec<std::vector<uint32_t>, OwnIds> {
  static void write(CompactWriter& w, const std::vector<uint32_t>& v, OwnIds) {
    compact_write(w, v);
  }
  static void read(CompactReader& r, std::vector<uint32_t>& v, OwnIds) {
    v.clear();
    const uint64_t count = r.read_length();
    if (!r.failed()) compact_detail::read_own_ids(r, v, count);
  }
};

// The id column of a store that another column leads: at most `rows` ids, as StoreColumn, each
// its row's own, as OwnIds.
template <>
struct CompactFormCodec<std::vector<uint32_t>, StoreColumn<OwnIds>> {
  static void write(CompactWriter& w, const std::vector<uint32_t>& v, const StoreColumn<OwnIds>&) {
    compact_write(w, v);
  }
  static void read(CompactReader& r, std::vector<uint32_t>& v, const StoreColumn<OwnIds>& column) {
    v.clear();
    const std::optional<uint64_t> counted = compact_detail::read_column_count(r, column.rows);
    if (!counted) return;
    const uint64_t count = *counted;
    compact_detail::read_own_ids(r, v, count);
  }
};

template <class T, class Form>
struct CompactFormCodec<std::vector<T>, WeighedRows<Form>> {
  static void write(CompactWriter& w, const std::vector<T>& v, const WeighedRows<Form>& rows) {
    compact_detail::write_in_form(w, v, rows.form);
  }
  static void read(CompactReader& r, std::vector<T>& v, const WeighedRows<Form>& rows) {
    v.clear();
    // The count is read twice: here to weigh the rows, then by the sequence's own read.
    const size_t start = r.position();
    const CompactReader::Hold hold(r, start);
    const uint64_t count = r.read_length();
    if (r.failed() || !r.charge(count, rows.row_bytes)) return;
    r.rewind(start);
    if constexpr (std::is_same_v<Form, ByType>) {
      compact_read(r, v);
    } else {
      compact_read(r, v, rows.form);
    }
  }
};

template <class T, size_t N, class Form>
struct CompactFormCodec<std::array<T, N>, Form> {
  static void write(CompactWriter& w, const std::array<T, N>& v, const Form& form) {
    for (const T& e : v) compact_write(w, e, form);
  }
  static void read(CompactReader& r, std::array<T, N>& v, const Form& form) {
    for (T& e : v) compact_read(r, e, form);
  }
};

template <class T, class Form>
struct CompactFormCodec<std::optional<T>, Form> {
  static void write(CompactWriter& w, const std::optional<T>& v, const Form& form) {
    w.write_presence(v.has_value());
    if (v) compact_write(w, *v, form);
  }
  static void read(CompactReader& r, std::optional<T>& v, const Form& form) {
    v.reset();
    if (!r.read_presence()) return;
    T value{};
    compact_read(r, value, form);
    if (!r.failed()) v = value;
  }
};

// ---- skipping ----

// compact_skip<T>(r) moves the reader past one value of T with exactly the refusals and the
// consumption of compact_read, but keeps nothing: texts and byte strings are checked where they
// lie, and sequences, optional values, variants and records are walked element by element. A
// reader that must only find where a long run of records ends (and that it reads) uses it to
// spare building every record.
//
// A record is walked over a scratch record, and values with no parts to skip (numbers, flags,
// enumerations) are read into the scratch's own fields: so a field list that bounds a later field
// by an earlier one (a column by its store's row count) skips exactly as it reads.
template <class T>
struct CompactSkip {
  static void skip(CompactReader& r, T& scratch) { compact_read(r, scratch); }
};
template <class T, class Form>
struct CompactFormSkip {
  static void skip(CompactReader& r, T& scratch, const Form& form) {
    compact_read(r, scratch, form);
  }
};
// Bounded sequences check their count before any element, as their read does.
template <class T, class F>
struct CompactFormSkip<std::vector<T>, StoreColumn<F>> {
  static void skip(CompactReader& r, std::vector<T>&, const StoreColumn<F>& column) {
    const std::optional<uint64_t> counted = compact_detail::read_column_count(r, column.rows);
    if (!counted) return;
    const uint64_t count = *counted;
    if constexpr (std::is_same_v<T, float> && std::is_same_v<F, ByType>) {
      if (count > r.remaining() / 4) {
        r.fail(EncodingError::UnexpectedEnd);
        return;
      }
      r.skip_raw(static_cast<size_t>(count) * 4);
    } else if constexpr (std::is_same_v<F, ByType>) {
      for (uint64_t i = 0; i < count && !r.failed(); ++i) compact_skip<T>(r);
    } else {
      for (uint64_t i = 0; i < count && !r.failed(); ++i) compact_skip<T>(r, column.form);
    }
  }
};
template <class T>
struct CompactFormSkip<std::vector<T>, CountAtMost> {
  static void skip(CompactReader& r, std::vector<T>& scratch, const CountAtMost& form) {
    CompactFormSkip<std::vector<T>, StoreColumn<>>::skip(r, scratch, StoreColumn<>{form.count});
  }
};

// A weighed sequence skips as its element form does: skipping builds nothing to weigh.
template <class T, class F>
struct CompactFormSkip<std::vector<T>, WeighedRows<F>> {
  static void skip(CompactReader& r, std::vector<T>& scratch, const WeighedRows<F>& rows) {
    if constexpr (std::is_same_v<F, ByType>) {
      CompactSkip<std::vector<T>>::skip(r, scratch);
    } else {
      CompactFormSkip<std::vector<T>, F>::skip(r, scratch, rows.form);
    }
  }
};

template <class T>
void compact_skip(CompactReader& r) {
  T scratch{};
  CompactSkip<T>::skip(r, scratch);
}
template <class T, class Form>
void compact_skip(CompactReader& r, const Form& form) {
  T scratch{};
  CompactFormSkip<T, Form>::skip(r, scratch, form);
}

// The visitor a record's field list is walked with to skip it, over a scratch record.
class CompactFieldSkipper {
 public:
  explicit CompactFieldSkipper(CompactReader& r) : r_(r) {}
  template <class T>
  void operator()(T& field) {
    if (!r_.failed()) CompactSkip<T>::skip(r_, field);
  }
  template <class T, class Form>
  void operator()(T& field, const Form& form) {
    if (!r_.failed()) CompactFormSkip<T, Form>::skip(r_, field, form);
  }

 private:
  CompactReader& r_;
};

template <>
struct CompactSkip<std::string> {
  static void skip(CompactReader& r, std::string&) { r.skip_text(); }
};
template <>
struct CompactSkip<std::vector<uint8_t>> {
  static void skip(CompactReader& r, std::vector<uint8_t>&) { r.skip_byte_string(); }
};

template <class T>
struct CompactSkip<std::vector<T>> {
  static void skip(CompactReader& r, std::vector<T>&) {
    const uint64_t count = r.read_length();
    // Every element takes at least one byte, so a count the input cannot back ends with it.
    for (uint64_t i = 0; i < count && !r.failed(); ++i) compact_skip<T>(r);
  }
};
template <class T, size_t N>
struct CompactSkip<CappedList<T, N>> {
  static void skip(CompactReader& r, CappedList<T, N>&) { compact_skip<std::vector<T>>(r); }
};
template <class T, class Form>
struct CompactFormSkip<std::vector<T>, Form> {
  static void skip(CompactReader& r, std::vector<T>&, const Form& form) {
    const uint64_t count = r.read_length();
    for (uint64_t i = 0; i < count && !r.failed(); ++i) compact_skip<T>(r, form);
  }
};

template <class T>
struct CompactSkip<std::optional<T>> {
  static void skip(CompactReader& r, std::optional<T>&) {
    if (r.read_presence()) compact_skip<T>(r);
  }
};
template <class T, class Form>
struct CompactFormSkip<std::optional<T>, Form> {
  static void skip(CompactReader& r, std::optional<T>&, const Form& form) {
    if (r.read_presence()) compact_skip<T>(r, form);
  }
};

template <class... Ts>
struct CompactSkip<std::variant<Ts...>> {
  static void skip(CompactReader& r, std::variant<Ts...>&) {
    const uint32_t index = r.read_variant_index(sizeof...(Ts));
    if (!r.failed()) skip_alternative(r, index, std::index_sequence_for<Ts...>{});
  }

 private:
  template <size_t... I>
  static void skip_alternative(CompactReader& r, uint32_t index, std::index_sequence<I...>) {
    (void)((index == I ? (compact_skip<Ts>(r), true) : false) || ...);
  }
};

template <CompactRecord T>
struct CompactSkip<T> {
  static void skip(CompactReader& r, T& scratch) {
    CompactFieldSkipper v(r);
    scratch.visit(v);
  }
};
template <CompactFieldList T>
struct CompactSkip<T> {
  static void skip(CompactReader& r, T& scratch) {
    CompactFieldSkipper v(r);
    CompactFields<T>::visit(v, scratch);
  }
};

}  // namespace velmora::sim
