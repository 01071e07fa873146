/*
 * Turns decimal text into unsigned integers and 32-bit floats, and reports failure through the
 * return value. The integer readers all end in one template, parse_unsigned: the text versions
 * pass on the reason of a failure, the token versions reduce it to an empty optional. The float
 * reader checks the syntax by hand and leaves the rounding to std::from_chars, and parse_time_rate
 * narrows its result to a range. No state is kept between calls.
 */
#include "number_readers.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "ascii_text.h"

namespace velmora::command {
namespace {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

template <typename T>
Result<T, NumberError> parse_unsigned(std::string_view text) {
  if (text.empty()) return Fail{NumberError::Empty};
  // A lone "+" is InvalidDigit, not Empty. A "-" is not skipped, so it fails as a non-digit in the
  // loop.
  size_t i = text[0] == '+' ? 1 : 0;
  if (i == text.size()) return Fail{NumberError::InvalidDigit};
  T value = 0;
  constexpr T MAX = std::numeric_limits<T>::max();
  for (; i < text.size(); ++i) {
    if (!is_digit(text[i])) return Fail{NumberError::InvalidDigit};
    const T digit = static_cast<T>(text[i] - '0');
    // Tested before multiplying, so value cannot wrap. For uint8_t with value 25, digit 5 gives
    // (255 - 5) / 10 = 25 and passes as 255; digit 6 gives 249 / 10 = 24 and fails.
    if (value > (MAX - digit) / 10) return Fail{NumberError::TooLarge};
    value = static_cast<T>(value * 10 + digit);
  }
  return value;
}

template <typename T>
std::optional<T> parse_token(const Token* token) {
  if (token == nullptr) return std::nullopt;
  // A quoted number reads like a bare one.
  if (token->kind != TokenKind::Word && token->kind != TokenKind::Quoted) return std::nullopt;
  auto v = parse_unsigned<T>(token->text);
  if (!v) return std::nullopt;
  return *v;
}

}  // namespace

Result<uint64_t, NumberError> parse_u64_text(std::string_view text) {
  return parse_unsigned<uint64_t>(text);
}
Result<uint8_t, NumberError> parse_u8_text(std::string_view text) {
  return parse_unsigned<uint8_t>(text);
}
Result<uint16_t, NumberError> parse_u16_text(std::string_view text) {
  return parse_unsigned<uint16_t>(text);
}
Result<uint32_t, NumberError> parse_u32_text(std::string_view text) {
  return parse_unsigned<uint32_t>(text);
}

std::optional<uint8_t> parse_u8_token(const Token* token) { return parse_token<uint8_t>(token); }
std::optional<uint32_t> parse_u32_token(const Token* token) { return parse_token<uint32_t>(token); }
std::optional<uint64_t> parse_u64_token(const Token* token) { return parse_token<uint64_t>(token); }

std::optional<float> parse_decimal_f32(std::string_view text) {
  bool negative = false;
  size_t i = 0;
  // The sign is taken off here and applied at the end, because std::from_chars does not accept a
  // leading "+". A second sign, as in "+-5", fails the digit check.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  const std::string_view body = text.substr(i);
  if (body.empty()) return std::nullopt;

  if (ascii_iequals(body, "inf") || ascii_iequals(body, "infinity"))
    return negative ? -std::numeric_limits<float>::infinity()
                    : std::numeric_limits<float>::infinity();
  if (ascii_iequals(body, "nan")) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    return negative ? -nan : nan;
  }

  // Syntax check first: the reader below would also accept forms this language refuses
  // ("nan(...)", "0x10" read partly), and it needs the decimal magnitude on range errors.
  size_t p = 0;
  // A power of ten: 250 gives 2 and 0.004 gives -3. The minimum value means that no non-zero digit
  // has been seen.
  int64_t magnitude = std::numeric_limits<int64_t>::min();  // of the first non-zero digit
  size_t int_digits = 0;
  while (p < body.size() && is_digit(body[p])) ++int_digits, ++p;
  for (size_t k = 0; k < int_digits; ++k)
    if (body[k] != '0') {
      magnitude = static_cast<int64_t>(int_digits - 1 - k);
      break;
    }
  size_t frac_digits = 0;
  if (p < body.size() && body[p] == '.') {
    ++p;
    const size_t frac_start = p;
    while (p < body.size() && is_digit(body[p])) ++frac_digits, ++p;
    if (magnitude == std::numeric_limits<int64_t>::min())
      for (size_t k = 0; k < frac_digits; ++k)
        if (body[frac_start + k] != '0') {
          magnitude = -static_cast<int64_t>(k + 1);
          break;
        }
  }
  if (int_digits + frac_digits == 0) return std::nullopt;
  int64_t exponent = 0;
  if (p < body.size() && (body[p] == 'e' || body[p] == 'E')) {
    ++p;
    bool exp_negative = false;
    if (p < body.size() && (body[p] == '+' || body[p] == '-')) {
      exp_negative = body[p] == '-';
      ++p;
    }
    const size_t exp_start = p;
    while (p < body.size() && is_digit(body[p])) {
      // Saturate far beyond any float exponent; only the sign of the magnitude matters then.
      if (exponent < 1'000'000'000) exponent = exponent * 10 + (body[p] - '0');
      ++p;
    }
    // An "e" must be followed by at least one digit, so "1e" and "1e+" are refused.
    if (p == exp_start) return std::nullopt;
    if (exp_negative) exponent = -exponent;
  }
  if (p != body.size()) return std::nullopt;

  float value = 0.0f;
  const auto [ptr, ec] =
      std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    // Out of range means the nearest float is an infinity or a zero; the decimal magnitude
    // tells which (float range is about 1e-45 to 3.4e38).
    const bool large =
        magnitude != std::numeric_limits<int64_t>::min() && magnitude + exponent >= 0;
    // For 1e39 the sum is 0 + 39, which gives infinity; for 1e-60 it is -60, which gives zero.
    value = large ? std::numeric_limits<float>::infinity() : 0.0f;
  } else if (ec != std::errc() || ptr != body.data() + body.size()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

std::optional<float> parse_time_rate(std::string_view text) {
  // Only one "x" goes: "2x" reads as 2, "2xx" fails, and a lone "x" leaves an empty text, which is
  // refused.
  if (!text.empty() && text.back() == 'x') text.remove_suffix(1);
  const auto rate = parse_decimal_f32(text);
  if (!rate || !std::isfinite(*rate) || !(*rate >= 0.0f && *rate <= 64.0f)) return std::nullopt;
  return rate;
}

}  // namespace velmora::command
