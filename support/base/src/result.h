#pragma once
// Result<T, E>: a value or an error code, for failures that input can cause. The member names
// follow std::expected so that moving to C++23 is a rename; Fail{e} plays std::unexpected.

#include <cassert>
#include <type_traits>
#include <utility>
#include <variant>

namespace velmora {

template <typename E>
struct Fail {
  E error;
};
template <typename E>
Fail(E) -> Fail<E>;

template <typename T, typename E>
class [[nodiscard]] Result {
 public:
  Result(const T& v) : v_(std::in_place_index<0>, v) {}
  Result(T&& v) : v_(std::in_place_index<0>, std::move(v)) {}
  template <typename U>
    requires std::is_convertible_v<U, E>
  Result(Fail<U> f) : v_(std::in_place_index<1>, E(std::move(f.error))) {}

  bool has_value() const { return v_.index() == 0; }
  explicit operator bool() const { return has_value(); }

  T& value() & {
    assert(has_value());
    return std::get<0>(v_);
  }
  const T& value() const& {
    assert(has_value());
    return std::get<0>(v_);
  }
  T&& value() && {
    assert(has_value());
    return std::get<0>(std::move(v_));
  }
  const E& error() const {
    assert(!has_value());
    return std::get<1>(v_);
  }
  E& error() {
    assert(!has_value());
    return std::get<1>(v_);
  }
  template <typename U>
  T value_or(U&& fallback) const& {
    return has_value() ? std::get<0>(v_) : static_cast<T>(std::forward<U>(fallback));
  }

  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

 private:
  std::variant<T, E> v_;
};

// Result of an operation that yields nothing but may fail.
struct Unit {
  friend bool operator==(Unit, Unit) { return true; }
};

}  // namespace velmora
