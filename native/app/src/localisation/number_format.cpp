// Number and temperature formatting of the Localiser.

#include <charconv>
#include <cmath>

#include "fatal.h"
#include "localiser.h"
#include "message_keys.h"
#include "unicode_text.h"

namespace velmora::localisation {

namespace {

constexpr size_t MAX_DECIMALS = 65535;

// Inserts the separator before digit i (i > 0) whenever the count of digits from i to the end
// is a multiple of the group size, so groups count from the right.
std::string group_digits(std::string_view digits, char32_t separator, uint8_t group_size) {
  const std::string sep = utf8_of(separator);
  const size_t n = digits.size();
  const size_t g = group_size == 0 ? n + 1 : group_size;  // 0 never passes validation
  std::string out;
  out.reserve(n + (n / g) * sep.size());
  for (size_t i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % g == 0) out += sep;
    out += digits[i];
  }
  return out;
}

}  // namespace

std::string Localiser::format_integer(uint64_t n) const {
  char buf[24];
  const auto result = std::to_chars(buf, buf + sizeof buf, n);
  const LocaleCatalogue& c = current_catalogue();
  return group_digits(std::string_view(buf, static_cast<size_t>(result.ptr - buf)),
                      c.grouping_separator, c.grouping_size);
}

std::string Localiser::format_fixed(double value, size_t decimals) const {
  if (decimals > MAX_DECIMALS) fatal("format decimals within 65535");
  // NaN and the infinities have no digits to group; they are written as "NaN" and "inf".
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // The largest double has 309 integer digits.
  std::string buf(330 + decimals, '\0');
  // to_chars in fixed form rounds on the exact binary value with ties to even and never uses
  // an exponent.
  const auto result = std::to_chars(buf.data(), buf.data() + buf.size(), value,
                                    std::chars_format::fixed, static_cast<int>(decimals));
  std::string_view text(buf.data(), static_cast<size_t>(result.ptr - buf.data()));
  std::string out;
  if (text.starts_with('-')) {
    out += '-';
    text.remove_prefix(1);
  }
  const size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const LocaleCatalogue& c = current_catalogue();
  // The digit string is grouped as written: the same result as reading it as an unsigned 64-bit
  // integer and formatting that, without an upper bound.
  out += group_digits(whole, c.grouping_separator, c.grouping_size);
  if (decimals > 0 && point != std::string_view::npos) {
    append_utf8(out, c.decimal_separator);
    out.append(text.substr(point + 1));
  }
  return out;
}

std::string Localiser::format_signed(double value, size_t decimals) const {
  const std::string magnitude = format_fixed(std::fabs(value), decimals);
  if (!std::signbit(value)) return magnitude;
  return translate_with(keys::NUMBER_NEGATIVE.key, {{"value", magnitude}});
}

std::string Localiser::format_trimmed(double value, size_t decimals) const {
  std::string text = format_fixed(std::fabs(value), decimals);
  const std::string sep = utf8_of(current_catalogue().decimal_separator);
  if (decimals > 0 && text.find(sep) != std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (text.ends_with(sep)) text.resize(text.size() - sep.size());
  }
  if (!std::signbit(value)) return text;
  return translate_with(keys::NUMBER_NEGATIVE.key, {{"value", text}});
}

std::string Localiser::format_temperature(double celsius, size_t decimals) const {
  const bool fahrenheit = current_catalogue().temperature_scale == TemperatureScale::Fahrenheit;
  const double value = fahrenheit ? ((celsius * 9.0) / 5.0) + 32.0 : celsius;
  const std::string number = format_signed(value, decimals);
  const keys::MessageKey& unit =
      fahrenheit ? keys::UNIT_TEMPERATURE_FAHRENHEIT : keys::UNIT_TEMPERATURE_CELSIUS;
  return translate_with(unit.key, {{"value", number}});
}

}  // namespace velmora::localisation
