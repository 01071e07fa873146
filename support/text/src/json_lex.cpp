#include "json_lex.h"

#include "utf8.h"

namespace velmora::text {
namespace {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

constexpr int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr bool is_leading_surrogate(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
constexpr bool is_trailing_surrogate(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// The four hex digits from text[pos]; on a fault, the offset of the first byte that is not one.
Result<uint32_t, size_t> read_hex4(std::string_view text, size_t pos) {
  uint32_t value = 0;
  for (size_t k = 0; k < 4; ++k) {
    const int h = pos + k < text.size() ? hex_value(text[pos + k]) : -1;
    if (h < 0) return Fail{pos + k};
    value = value * 16 + static_cast<uint32_t>(h);
  }
  return value;
}

// The \u escape whose backslash is text[start], with its trailing half when it opens a pair.
// On success, pos is past the escape.
Result<char32_t, StringLexError> read_unicode_escape(std::string_view text, size_t start,
                                                     size_t& pos) {
  const auto first = read_hex4(text, start + 2);
  if (!first) return Fail{StringLexError{StringFault::InvalidHexDigit, first.error(), start}};
  if (is_trailing_surrogate(*first)) {
    return Fail{StringLexError{StringFault::LoneTrailingSurrogate, start, start}};
  }
  if (!is_leading_surrogate(*first)) {
    pos = start + 6;
    return static_cast<char32_t>(*first);
  }
  // A leading surrogate pairs only with a \u escape that follows at once.
  const size_t second_start = start + 6;
  if (second_start >= text.size() || text[second_start] != '\\') {
    return Fail{StringLexError{StringFault::MissingTrailingSurrogate, second_start, start}};
  }
  if (second_start + 1 >= text.size() || text[second_start + 1] != 'u') {
    return Fail{StringLexError{StringFault::MissingTrailingSurrogate, second_start + 1, start}};
  }
  const auto second = read_hex4(text, second_start + 2);
  if (!second) return Fail{StringLexError{StringFault::InvalidHexDigit, second.error(), start}};
  if (!is_trailing_surrogate(*second)) {
    return Fail{StringLexError{StringFault::InvalidTrailingSurrogate, second_start, start}};
  }
  pos = second_start + 6;
  return static_cast<char32_t>(0x10000 + ((*first - 0xD800) << 10) + (*second - 0xDC00));
}

// The character a one-letter escape stands for, or 0 when the letter starts no such escape.
constexpr char simple_escape(char letter) {
  switch (letter) {
    case '"':
    case '\\':
    case '/':
      return letter;
    case 'b':
      return '\b';
    case 'f':
      return '\f';
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 't':
      return '\t';
    default:
      return 0;
  }
}

}  // namespace

Result<size_t, StringLexError> lex_string(std::string_view text, size_t quote, std::string& out) {
  size_t pos = quote + 1;
  for (;;) {
    // Plain bytes are copied a run at a time; only what ends a run needs a decision.
    const size_t run_start = pos;
    while (pos < text.size()) {
      const auto b = static_cast<uint8_t>(text[pos]);
      if (b == '"' || b == '\\' || b < 0x20) break;
      if (b < 0x80) {
        ++pos;
        continue;
      }
      char32_t scalar;
      if (!next_scalar(text, pos, scalar)) {
        return Fail{StringLexError{StringFault::InvalidUtf8, pos, pos}};
      }
    }
    out.append(text.substr(run_start, pos - run_start));
    if (pos >= text.size()) {
      return Fail{StringLexError{StringFault::Unterminated, text.size(), text.size()}};
    }
    const char c = text[pos];
    if (c == '"') return pos + 1;
    if (c != '\\') return Fail{StringLexError{StringFault::ControlCharacter, pos, pos}};
    const size_t escape_start = pos;
    if (pos + 1 >= text.size()) {
      return Fail{StringLexError{StringFault::Unterminated, text.size(), escape_start}};
    }
    const char letter = text[pos + 1];
    if (letter == 'u') {
      auto scalar = read_unicode_escape(text, escape_start, pos);
      if (!scalar) return Fail{scalar.error()};
      append_utf8(out, *scalar);
      continue;
    }
    const char plain = simple_escape(letter);
    if (plain == 0) {
      return Fail{StringLexError{StringFault::InvalidEscape, pos + 1, escape_start}};
    }
    out += plain;
    pos += 2;
  }
}

Result<NumberSyntax, NumberLexError> scan_number(std::string_view text, size_t start) {
  size_t pos = start;
  const auto at_digit = [&] { return pos < text.size() && is_digit(text[pos]); };
  // One or more digits, or the place where the first was missing.
  const auto digits = [&]() -> bool {
    if (!at_digit()) return false;
    while (at_digit()) ++pos;
    return true;
  };
  const auto fault = [&] { return Fail{NumberLexError{pos}}; };

  NumberSyntax n{};
  n.negative = pos < text.size() && text[pos] == '-';
  if (n.negative) ++pos;
  n.integer_begin = pos;
  if (pos < text.size() && text[pos] == '0') {
    ++pos;
  } else if (!digits()) {
    return fault();
  }
  n.integer_end = pos;
  n.integral = true;
  if (pos < text.size() && text[pos] == '.') {
    n.integral = false;
    ++pos;
    if (!digits()) return fault();
  }
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    n.integral = false;
    ++pos;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
    if (!digits()) return fault();
  }
  n.end = pos;
  return n;
}

}  // namespace velmora::text
