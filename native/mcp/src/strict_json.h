#pragma once
// A strict JSON reader that builds nlohmann values. Strict means: exactly one value with only
// space, tab, line feed and carriage return around it; nesting at most MAX_JSON_DEPTH arrays and
// objects deep; and a fixed description for every fault, with the line and the byte column at
// which it was found. A later duplicate key replaces the earlier one.
//
// Numbers without a fraction or exponent are held as unsigned 64-bit when not negative and in
// range, as signed 64-bit when negative and in range, and as double otherwise; a double that
// overflows is refused. The input is expected to be valid UTF-8 (callers check it); string
// escapes are decoded to UTF-8 and never produce an unpaired surrogate.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <new>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace velmora::mcp {

// The allocator of every array, object and string a Json holds: the plain allocation functions,
// so that memory running out while a value is built throws std::bad_alloc as anywhere else.
template <class T>
class JsonAllocator {
 public:
  using value_type = T;
  JsonAllocator() noexcept = default;
  template <class U>
  JsonAllocator(const JsonAllocator<U>& /*other*/) noexcept {}
  T* allocate(size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(::operator new(n * sizeof(T)));
  }
  void deallocate(T* p, size_t n) noexcept { ::operator delete(p, n * sizeof(T)); }
  friend bool operator==(const JsonAllocator&, const JsonAllocator&) noexcept { return true; }
};

// nlohmann's values, with the allocator above. A value that holds an array or object is taken
// apart, when it is destroyed, through a list of its members in a std::vector with the standard
// allocator (so that a deep value does not use up the stack); that list's allocator is the one
// below, which cannot fail, since a destructor must not throw.
using Json = nlohmann::basic_json<std::map, std::vector, std::string, bool, std::int64_t,
                                  std::uint64_t, double, JsonAllocator>;

// Room for the member lists of values taken apart while the system has no memory to give, as
// while an exception unwinds from memory running out: each comes from here only when the system
// refuses it. Enough for every value a request of 1 MiB or a reply can hold.
inline constexpr size_t JSON_TEARDOWN_RESERVE_BYTES = size_t{16} << 20;
void* take_json_teardown_room(size_t bytes) noexcept;
void give_back_json_teardown_room(void* block) noexcept;

}  // namespace velmora::mcp

// The member lists of values being destroyed (see Json above).
template <>
class std::allocator<velmora::mcp::Json> {
 public:
  using value_type = velmora::mcp::Json;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using propagate_on_container_move_assignment = std::true_type;
  using is_always_equal = std::true_type;
  constexpr allocator() noexcept = default;
  template <class U>
  constexpr allocator(const allocator<U>& /*other*/) noexcept {}
  value_type* allocate(size_type n) {
    if (n > SIZE_MAX / sizeof(value_type)) throw std::bad_array_new_length();
    return static_cast<value_type*>(velmora::mcp::take_json_teardown_room(n * sizeof(value_type)));
  }
  void deallocate(value_type* p, size_type /*n*/) noexcept {
    velmora::mcp::give_back_json_teardown_room(p);
  }
  friend constexpr bool operator==(const allocator&, const allocator&) noexcept { return true; }
};

namespace velmora::mcp {

// The outermost array or object is level 1; one level more is refused.
inline constexpr size_t MAX_JSON_DEPTH = 127;

enum class JsonSyntaxError : uint8_t {
  EofWhileParsingList,
  EofWhileParsingObject,
  EofWhileParsingString,
  EofWhileParsingValue,
  ExpectedColon,
  ExpectedListCommaOrEnd,
  ExpectedObjectCommaOrEnd,
  ExpectedIdent,
  ExpectedValue,
  InvalidEscape,
  InvalidNumber,
  NumberOutOfRange,
  InvalidUnicodeCodePoint,
  ControlCharacterInString,
  KeyMustBeAString,
  LoneLeadingSurrogateInHexEscape,
  TrailingComma,
  TrailingCharacters,
  UnexpectedEndOfHexEscape,
  RecursionLimitExceeded,
};

std::string_view describe(JsonSyntaxError e);

// Where a fault was found: line from 1; column in bytes from 1 within that line. When the input
// ended early the column is the length of the last line (0 for empty input).
struct JsonParseError {
  JsonSyntaxError code;
  size_t line;
  size_t column;
};

// "<description> at line <line> column <column>".
std::string describe(const JsonParseError& e);

Result<Json, JsonParseError> parse_json_strict(std::string_view text);

}  // namespace velmora::mcp
