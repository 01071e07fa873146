#pragma once
// String data as the Windows registry stores it: UTF-16 little-endian code units ending in a
// NUL unit, tagged with a type number. Kept so that start-at-login values moved from that
// system read as they did there.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace velmora::platform {

inline constexpr uint32_t REG_SZ = 1;
inline constexpr uint32_t REG_EXPAND_SZ = 2;
inline constexpr uint32_t REG_MULTI_SZ = 7;

// The system error code for data of a type that holds no text.
inline constexpr int UNSUPPORTED_TYPE_ERROR = 222;

struct RegistryValue {
  std::vector<uint8_t> bytes;
  uint32_t type = REG_SZ;
  friend bool operator==(const RegistryValue&, const RegistryValue&) = default;
};

// REG_SZ data of UTF-8 text with its terminating NUL; a malformed byte becomes U+FFFD.
RegistryValue string_to_registry_value(std::string_view text);

// The text of REG_SZ, REG_EXPAND_SZ (not expanded) or REG_MULTI_SZ data (its strings joined by
// line feeds), without trailing NULs; an odd last byte is ignored and an unpaired surrogate
// becomes U+FFFD. Any other type fails with UNSUPPORTED_TYPE_ERROR.
Result<std::string, int> registry_value_to_string(const RegistryValue& value);

}  // namespace velmora::platform
