#pragma once
// How the system's small enumerations are declared: one list per enumeration makes both the
// enumerators (values from 0 without gaps, one unsigned byte) and the table of printed names, so
// a name can never drift from its value. The simulation declares its own here; the record types
// the upper layers share declare theirs with the same machinery.

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string_view>

namespace velmora::sim {

// The number of values of an enumeration; a byte at or above it is not a value.
template <typename E>
inline constexpr uint8_t enum_count = 0;

// The enumeration value of a byte read from outside, or none when the byte is not a value.
template <typename E>
constexpr std::optional<E> enum_from_byte(uint8_t raw) {
  if (raw >= enum_count<E>) return std::nullopt;
  return static_cast<E>(raw);
}

}  // namespace velmora::sim

#define VELMORA_ENUMERATOR(name) name,
#define VELMORA_ENUM_NAME(name) std::string_view{#name},

// Declares, in the current namespace, the enumeration, its name table and fmt_name, which
// returns the bare name of a value and an empty text for a byte outside the enumeration
// (decoders refuse those before they get here).
#define VELMORA_DECLARE_ENUM_NAMES(Type, LIST)                                                     \
  enum class Type : uint8_t { LIST(VELMORA_ENUMERATOR) };                                          \
  inline constexpr auto Type##_NAMES = std::to_array<std::string_view>({LIST(VELMORA_ENUM_NAME)}); \
  constexpr std::string_view fmt_name(Type v) {                                                    \
    const auto i = static_cast<size_t>(v);                                                         \
    return i < std::size(Type##_NAMES) ? Type##_NAMES[i] : std::string_view{};                     \
  }

// Registers the count of an enumeration declared with its names; written in namespace
// velmora::sim, with the enumeration's qualified name and its name table.
#define VELMORA_ENUM_COUNT(QualifiedType, names) \
  template <>                                    \
  inline constexpr uint8_t enum_count<QualifiedType> = static_cast<uint8_t>(std::size(names));

// Both steps for an enumeration of the simulation itself.
#define VELMORA_DECLARE_ENUM(Type, LIST) \
  VELMORA_DECLARE_ENUM_NAMES(Type, LIST) \
  VELMORA_ENUM_COUNT(Type, Type##_NAMES)
