#pragma once
// Helpers for tests of compact records: a filler that gives every field of a record a valid,
// non-default value, and a visitor that encodes a record's fields one by one so that a test can
// name the field whose bytes differ.

#include <array>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "encoding/compact_codec.h"
#include "snapshot/compact_world.h"

namespace velmora::test {

using velmora::u128;
using Bytes = std::vector<uint8_t>;

namespace detail {
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsArray : std::false_type {};
template <class T, size_t N>
struct IsArray<std::array<T, N>> : std::true_type {};
template <class T>
struct IsPair : std::false_type {};
template <class A, class B>
struct IsPair<std::pair<A, B>> : std::true_type {};
template <class T>
struct IsTuple : std::false_type {};
template <class... T>
struct IsTuple<std::tuple<T...>> : std::true_type {};
template <class T>
inline constexpr bool always_false = false;
template <class T>
struct IsStoreColumn : std::false_type {};
template <class F>
struct IsStoreColumn<sim::StoreColumn<F>> : std::true_type {};
template <class F>
struct IsWeighedRows : std::false_type {};
template <class F>
struct IsWeighedRows<sim::WeighedRows<F>> : std::true_type {};
}  // namespace detail

// Gives every field a value that is valid for its wire form, differs from the default, and
// takes more than one byte where the type allows. Sequences get two elements; optional values
// are absent every third time, so both tags appear.
class RecordFiller {
 public:
  explicit RecordFiller(uint32_t start = 1) : n_(start) {}

  template <class T>
  void operator()(T& v) {
    fill(v);
  }
  template <class T, class Form>
  void operator()(T& v, const Form& form) {
    fill_form(v, form);
  }

 private:
  uint32_t next() { return n_++; }

  template <class T>
  void fill(T& v) {
    if constexpr (std::is_same_v<T, bool>) {
      v = (next() & 1) == 1;
    } else if constexpr (std::is_same_v<T, uint8_t>) {
      v = static_cast<uint8_t>(next() % 250 + 1);
    } else if constexpr (std::is_same_v<T, int8_t>) {
      v = static_cast<int8_t>(-static_cast<int>(next() % 100) - 1);
    } else if constexpr (std::is_same_v<T, uint16_t>) {
      v = static_cast<uint16_t>(200 + next());
    } else if constexpr (std::is_same_v<T, uint32_t>) {
      v = 70'000 + next();
    } else if constexpr (std::is_same_v<T, uint64_t>) {
      v = 5'000'000'000ull + next();
    } else if constexpr (std::is_same_v<T, u128>) {
      v = (u128{next()} << 100) | 7;
    } else if constexpr (std::is_same_v<T, int16_t>) {
      v = static_cast<int16_t>(-100 - static_cast<int>(next() % 1000));
    } else if constexpr (std::is_same_v<T, int32_t>) {
      v = -70'000 - static_cast<int32_t>(next());
    } else if constexpr (std::is_same_v<T, int64_t>) {
      v = -5'000'000'000ll - next();
    } else if constexpr (std::is_same_v<T, float>) {
      v = static_cast<float>(next()) + 0.25f;
    } else if constexpr (std::is_same_v<T, double>) {
      v = static_cast<double>(next()) + 0.125;
    } else if constexpr (std::is_same_v<T, std::string>) {
      v = "s" + std::to_string(next());
    } else if constexpr (std::is_same_v<T, sim::TilePos>) {
      fill(v.x);
      fill(v.y);
    } else if constexpr (std::is_same_v<T, sim::Vec2f>) {
      fill(v.x);
      fill(v.y);
    } else if constexpr (detail::IsVector<T>::value) {
      v.resize(2);
      for (auto& e : v) fill(e);
    } else if constexpr (detail::IsOptional<T>::value) {
      if (next() % 3 == 0) {
        v.reset();
      } else {
        typename T::value_type x{};
        fill(x);
        v = x;
      }
    } else if constexpr (detail::IsArray<T>::value) {
      for (auto& e : v) fill(e);
    } else if constexpr (detail::IsPair<T>::value) {
      fill(v.first);
      fill(v.second);
    } else if constexpr (detail::IsTuple<T>::value) {
      std::apply([&](auto&... e) { (fill(e), ...); }, v);
    } else if constexpr (sim::CompactRecord<T>) {
      v.visit(*this);
    } else {
      static_assert(detail::always_false<T>, "no filler for this type");
    }
  }

  template <class T, class Form>
  void fill_form(T& v, const Form& form) {
    if constexpr (detail::IsStoreColumn<Form>::value) {
      // Every sequence gets the same length, so a column never outgrows its store.
      if constexpr (std::is_same_v<Form, sim::StoreColumn<sim::ByType>>) {
        fill(v);
      } else {
        fill_form(v, form.form);
      }
    } else if constexpr (detail::IsWeighedRows<Form>::value) {
      if constexpr (std::is_same_v<Form, sim::WeighedRows<sim::ByType>>) {
        fill(v);
      } else {
        fill_form(v, form.form);
      }
    } else if constexpr (std::is_same_v<Form, sim::OwnIds>) {
      fill(v);  // ids in a row, each another
    } else if constexpr (std::is_same_v<Form, sim::CountAtMost>) {
      // The same length again, which no bound of a store's leading column is below.
      fill(v);
      assert(v.size() <= form.count);
    } else if constexpr (detail::IsVector<T>::value) {
      v.resize(2);
      for (auto& e : v) fill_form(e, form);
    } else if constexpr (detail::IsOptional<T>::value) {
      if (next() % 3 == 0) {
        v.reset();
      } else {
        typename T::value_type x{};
        fill_form(x, form);
        v = x;
      }
    } else if constexpr (detail::IsArray<T>::value) {
      for (auto& e : v) fill_form(e, form);
    } else if constexpr (std::is_same_v<Form, sim::IndexBelow>) {
      v = static_cast<T>(next() % form.variants);
    } else if constexpr (std::is_same_v<Form, sim::AsBool>) {
      v = static_cast<T>(next() & 1);
    } else if constexpr (std::is_same_v<Form, sim::AsBits>) {
      v = -1 - static_cast<int32_t>(next());
    } else {
      static_assert(detail::always_false<T>, "no filler for this form");
    }
  }

  uint32_t n_;
};

// Encodes each field of a record on its own, in wire order. A top-level array takes one entry
// per element, as records number such runs of values.
class FieldBytes {
 public:
  template <class T>
  void operator()(const T& v) {
    add(v);
  }
  template <class T, class Form>
  void operator()(const T& v, const Form& form) {
    add(v, form);
  }

  std::vector<Bytes> fields;

 private:
  template <class T, class... Form>
  void add(const T& v, const Form&... form) {
    if constexpr (detail::IsArray<T>::value) {
      for (const auto& e : v) one(e, form...);
    } else {
      one(v, form...);
    }
  }
  template <class T, class... Form>
  void one(const T& v, const Form&... form) {
    sim::CompactWriter w;
    sim::compact_write(w, v, form...);
    fields.push_back(std::move(w).take());
  }
};

// The fields of a record, encoded one by one; element i is wire value i + 1.
template <class R>
std::vector<Bytes> field_bytes(R record) {
  FieldBytes fb;
  record.visit(fb);
  return std::move(fb.fields);
}

inline Bytes join(const std::vector<Bytes>& parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The bytes of "0a ff 01": two hex digits a byte, one separator between bytes.
inline Bytes hex(std::string_view text) {
  Bytes out;
  for (size_t i = 0; i < text.size(); i += 3) {
    const std::string pair(text.substr(i, 2));
    out.push_back(static_cast<uint8_t>(std::strtoul(pair.c_str(), nullptr, 16)));
  }
  return out;
}

// A value written, read back and written again.
struct RoundTrip {
  Bytes written;
  Bytes rewritten;
  bool same_value = false;
  bool failed = true;
  size_t left = 0;
};

template <class T>
RoundTrip round_trip(const T& value) {
  RoundTrip out;
  out.written = sim::to_compact_bytes(value);
  sim::CompactReader r(out.written);
  T back{};
  sim::compact_read(r, back);
  out.failed = r.failed();
  out.left = r.remaining();
  out.same_value = back == value;
  out.rewritten = sim::to_compact_bytes(back);
  return out;
}

}  // namespace velmora::test
