/*
 * Converts between UTF-8 and UTF-16 bytes by way of whole code points, splitting those above
 * U+FFFF into surrogate pairs and joining them again on the way back. Undecodable input is
 * replaced in both directions, so an unsupported type is the one error reported.
 */
#include "registry_value.h"

#include "utf8.h"

namespace velmora::platform {
namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

void append_unit(std::vector<uint8_t>& out, uint32_t unit) {
  out.push_back(static_cast<uint8_t>(unit & 0xFF));
  out.push_back(static_cast<uint8_t>(unit >> 8));
}

bool is_high_surrogate(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low_surrogate(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

RegistryValue string_to_registry_value(std::string_view text) {
  RegistryValue value;
  // An input byte yields at most two output bytes; the last two are for the NUL unit.
  value.bytes.reserve(text.size() * 2 + 2);
  size_t pos = 0;
  while (pos < text.size()) {
    char32_t c = 0;
    if (!text::next_scalar(text, pos, c)) {
      c = REPLACEMENT;
      ++pos;
    }
    if (c >= 0x10000) {
      // U+1F600 leaves 0xF600: its upper bits, 0x3D, give 0xD83D and its lower ten, 0x200, give
      // 0xDE00.
      const uint32_t v = static_cast<uint32_t>(c) - 0x10000;
      append_unit(value.bytes, 0xD800 + (v >> 10));
      append_unit(value.bytes, 0xDC00 + (v & 0x3FF));
    } else {
      append_unit(value.bytes, static_cast<uint32_t>(c));
    }
  }
  append_unit(value.bytes, 0);
  return value;
}

Result<std::string, int> registry_value_to_string(const RegistryValue& value) {
  if (value.type != REG_SZ && value.type != REG_EXPAND_SZ && value.type != REG_MULTI_SZ)
    return Fail{UNSUPPORTED_TYPE_ERROR};
  std::vector<uint32_t> units;
  units.reserve(value.bytes.size() / 2);
  for (size_t i = 0; i + 1 < value.bytes.size(); i += 2)
    units.push_back(uint32_t{value.bytes[i]} | (uint32_t{value.bytes[i + 1]} << 8));

  std::u32string chars;
  chars.reserve(units.size());
  for (size_t i = 0; i < units.size(); ++i) {
    const uint32_t u = units[i];
    if (is_high_surrogate(u) && i + 1 < units.size() && is_low_surrogate(units[i + 1])) {
      chars.push_back(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else if (is_high_surrogate(u) || is_low_surrogate(u)) {
      chars.push_back(REPLACEMENT);
    } else {
      chars.push_back(u);
    }
  }
  while (!chars.empty() && chars.back() == 0) chars.pop_back();

  std::string text;
  text.reserve(chars.size());
  for (char32_t c : chars) {
    // Trailing NULs are gone by now, so one found here separates two strings: units a, NUL, b,
    // NUL, NUL read as "a", a line feed and "b".
    if (c == 0 && value.type == REG_MULTI_SZ) c = U'\n';
    text::append_utf8(text, c);
  }
  return text;
}

}  // namespace velmora::platform
