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
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "result.h"

namespace velmora::mcp {

using Json = nlohmann::json;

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
