#pragma once
// The lexical layer of JSON that every reader here shares: a string with its escapes, and the
// syntax of a number. Each reader builds its own values and words its own faults; these
// functions only say what is wrong and where, as byte offsets into the text they were given.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "result.h"

namespace velmora::text {

enum class StringFault : uint8_t {
  Unterminated,              // the text ended before the closing quote
  ControlCharacter,          // a raw byte below 0x20
  InvalidUtf8,               // raw bytes that are not strict UTF-8
  InvalidEscape,             // a backslash before a character that starts no escape
  InvalidHexDigit,           // fewer than four hex digits after \u (also at the end of the text)
  LoneTrailingSurrogate,     // \uDC00..\uDFFF with no leading surrogate before it
  MissingTrailingSurrogate,  // \uD800..\uDBFF not followed at once by another \u escape
  InvalidTrailingSurrogate,  // a leading surrogate followed by a \u escape that cannot pair
};

struct StringLexError {
  StringFault code;
  // The offending byte: text.size() when the text ran out, the escape's backslash for a lone
  // trailing surrogate, the second escape's backslash for an invalid trailing one.
  size_t pos;
  // The backslash that opened the escape the fault is in (of the pair's first half for the
  // surrogate faults); pos for faults outside escapes.
  size_t escape_start;
};

// Reads the JSON string whose opening quote is text[quote], appending its value to out as UTF-8
// (escaped surrogate pairs joined; an unpaired surrogate is refused, never written). Returns the
// offset just past the closing quote.
Result<size_t, StringLexError> lex_string(std::string_view text, size_t quote, std::string& out);

// Where a number ends and what shape it has. The grammar is JSON's:
// -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
struct NumberSyntax {
  size_t end;            // just past the last byte of the number
  size_t integer_begin;  // the digits before any fraction or exponent, without the sign
  size_t integer_end;
  bool negative;
  bool integral;  // neither a fraction nor an exponent
};

// Where the grammar wanted a digit and found another byte, or text.size() when the text ended.
struct NumberLexError {
  size_t pos;
};

// Scans the longest number the grammar allows from text[start]. After a leading zero the number
// ends, so "01" scans as "0" followed by another byte; whether that byte may stand there is the
// reader's decision.
Result<NumberSyntax, NumberLexError> scan_number(std::string_view text, size_t start);

}  // namespace velmora::text
