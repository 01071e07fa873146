#pragma once
// Number syntaxes of the terminal language. Integers: one optional leading "+", then decimal
// digits only; never clamped, overflow is a failure. Floats: rounded once, straight to 32 bits.

#include <cstdint>
#include <optional>
#include <string_view>

#include "result.h"
#include "tokenizer.h"

namespace velmora::command {

// Why a plain decimal text did not read.
enum class NumberError : uint8_t { Empty, InvalidDigit, TooLarge };

Result<uint64_t, NumberError> parse_u64_text(std::string_view text);
Result<uint8_t, NumberError> parse_u8_text(std::string_view text);
Result<uint16_t, NumberError> parse_u16_text(std::string_view text);
Result<uint32_t, NumberError> parse_u32_text(std::string_view text);

// The decimal text of one token: none for a missing token, punctuation or text that does not
// read. Callers build their own error.
std::optional<uint8_t> parse_u8_token(const Token* token);
std::optional<uint32_t> parse_u32_token(const Token* token);
std::optional<uint64_t> parse_u64_token(const Token* token);

// Optional "+" or "-", then digits with an optional fraction ("1.", ".5") and an optional
// exponent, or "inf", "infinity", "nan" in any letter case. Rounded to the nearest 32-bit float:
// too large gives an infinity, too small a zero of the same sign. Locale-independent; refuses
// blanks, hexadecimal and a lone ".".
std::optional<float> parse_decimal_f32(std::string_view text);

// A time rate: one trailing lower-case "x" dropped, the rest a decimal float that is finite and
// lies in 0 to 64 inclusive.
std::optional<float> parse_time_rate(std::string_view text);

}  // namespace velmora::command
