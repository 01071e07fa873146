/*
 * Turns a JSON text into a Json value in one pass, or gives the first fault with its line and
 * column, and supplies the memory used for taking JSON values apart. One Parser serves one text:
 * its methods share the read position, and a false return from one of them travels straight up to
 * run, which hands out the fault recorded on the way. The pair of functions at the end stands
 * apart from the parsing. They use malloc first and fall back on one fixed reserve for the whole
 * process, so a block taken from one must go back through the other.
 */
#include "strict_json.h"

#include <charconv>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <optional>
#include <utility>

#include "fatal.h"
#include "json_lex.h"

namespace velmora::mcp {
namespace {

// Just the four blanks JSON allows, tested without the locale; a form feed between two values is a
// fault.
constexpr bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Recursive descent over the bytes. Every step either advances or records the first fault and
// returns false; nothing is read after a fault.
class Parser {
 public:
  explicit Parser(std::string_view text) : s_(text) {}

  // Exactly one value may stand in the text, with blanks around it. Empty or blank input fails in
  // parse_value as an early end, and a second value, as in "1 2", is a trailing character at
  // column 3.
  Result<Json, JsonParseError> run() {
    Json value;
    skip_blanks();
    if (!parse_value(value)) return Fail{fault_};
    skip_blanks();
    if (i_ < s_.size()) {
      fail_here(JsonSyntaxError::TrailingCharacters);
      return Fail{fault_};
    }
    return value;
  }

 private:
  bool at_end() const { return i_ >= s_.size(); }
  // Tests no bounds: the caller must have found at_end() false since the last advance.
  char peek() const { return s_[i_]; }

  void skip_blanks() {
    while (i_ < s_.size() && is_blank(s_[i_])) ++i_;
  }

  // A fault at byte `pos`, or at the end of the input when pos is the length.
  bool fail_at(JsonSyntaxError code, size_t pos) {
    // The position is counted from the start of the text only when a fault occurs, so reading
    // carries no line counter. This happens once per text, as the first fault ends the parse.
    size_t line = 1;
    size_t line_start = 0;
    for (size_t k = 0; k < pos && k < s_.size(); ++k) {
      if (s_[k] == '\n') {
        ++line;
        line_start = k + 1;
      }
    }
    // Columns count bytes from 1. At the end of the input there is no byte to point at, so the
    // column is that of the last byte on the line: "[1" gives column 2, and empty input or a final
    // line feed gives column 0.
    const size_t column = pos >= s_.size() ? s_.size() - line_start : pos - line_start + 1;
    fault_ = JsonParseError{code, line, column};
    return false;
  }
  bool fail_here(JsonSyntaxError code) { return fail_at(code, i_); }

  // The first byte alone picks the kind of value. Blanks are not skipped here, so each caller does
  // that first. "+1", ".5" and "NaN" match no case and are refused as no value at all.
  bool parse_value(Json& out) {
    if (at_end()) return fail_here(JsonSyntaxError::EofWhileParsingValue);
    const char c = peek();
    switch (c) {
      case '{':
        return parse_object(out);
      case '[':
        return parse_array(out);
      case '"': {
        std::string text;
        if (!parse_string(text)) return false;
        out = std::move(text);
        return true;
      }
      case 't':
        return parse_literal("true", Json(true), out);
      case 'f':
        return parse_literal("false", Json(false), out);
      case 'n':
        return parse_literal("null", Json(nullptr), out);
      default:
        if (c == '-' || is_digit(c)) return parse_number(out);
        return fail_here(JsonSyntaxError::ExpectedValue);
    }
  }

  // Compares byte by byte, so that "tru" is an early end while "trux" fails at the x. What follows
  // the word is left to the caller: in "truex" the x is a trailing character.
  bool parse_literal(std::string_view word, Json value, Json& out) {
    for (char w : word) {
      if (at_end()) return fail_here(JsonSyntaxError::EofWhileParsingValue);
      if (peek() != w) return fail_here(JsonSyntaxError::ExpectedIdent);
      ++i_;
    }
    out = std::move(value);
    return true;
  }

  bool enter_container() {
    // Limits how deep parse_value can call itself, and so the stack a hostile nesting could use.
    // The test comes before i_ moves, so the fault stands on the bracket that goes too deep. Each
    // closing bracket takes its level off again, so only nesting counts, not the number of
    // containers.
    if (depth_ >= MAX_JSON_DEPTH) return fail_here(JsonSyntaxError::RecursionLimitExceeded);
    ++depth_;
    ++i_;
    return true;
  }

  bool parse_array(Json& out) {
    if (!enter_container()) return false;
    out = Json::array();
    skip_blanks();
    if (at_end()) return fail_here(JsonSyntaxError::EofWhileParsingList);
    if (peek() == ']') {
      ++i_;
      --depth_;
      return true;
    }
    for (;;) {
      Json element;
      if (!parse_value(element)) return false;
      out.push_back(std::move(element));
      skip_blanks();
      if (at_end()) return fail_here(JsonSyntaxError::EofWhileParsingList);
      if (peek() == ']') {
        ++i_;
        --depth_;
        return true;
      }
      if (peek() != ',') return fail_here(JsonSyntaxError::ExpectedListCommaOrEnd);
      ++i_;
      skip_blanks();
      // After a comma a value is owed, so an early end here is reported as a missing value, not as
      // an unfinished list. The bracket test below gives "[1,]" its own fault at column 4.
      if (at_end()) return fail_here(JsonSyntaxError::EofWhileParsingValue);
      if (peek() == ']') return fail_here(JsonSyntaxError::TrailingComma);
    }
  }

  bool parse_object(Json& out) {
    if (!enter_container()) return false;
    out = Json::object();
    skip_blanks();
    if (at_end()) return fail_here(JsonSyntaxError::EofWhileParsingObject);
    if (peek() == '}') {
      ++i_;
      --depth_;
      return true;
    }
    for (;;) {
      // A byte is certain to be there: the test before the loop and the one after each comma both
      // rule out the end of the input.
      if (peek() != '"') return fail_here(JsonSyntaxError::KeyMustBeAString);
      std::string key;
      if (!parse_string(key)) return false;
      skip_blanks();
      if (at_end()) return fail_here(JsonSyntaxError::EofWhileParsingObject);
      if (peek() != ':') return fail_here(JsonSyntaxError::ExpectedColon);
      ++i_;
      skip_blanks();
      Json value;
      if (!parse_value(value)) return false;
      // The key is parsed before the value but stored only now, so a value that fails adds no
      // entry.
      out[std::move(key)] = std::move(value);  // a repeated key: the later value counts
      skip_blanks();
      if (at_end()) return fail_here(JsonSyntaxError::EofWhileParsingObject);
      if (peek() == '}') {
        ++i_;
        --depth_;
        return true;
      }
      if (peek() != ',') return fail_here(JsonSyntaxError::ExpectedObjectCommaOrEnd);
      ++i_;
      skip_blanks();
      if (at_end()) return fail_here(JsonSyntaxError::EofWhileParsingValue);
      if (peek() == '}') return fail_here(JsonSyntaxError::TrailingComma);
    }
  }

  // i_ stands on the opening quote.
  bool parse_string(std::string& out) {
    // On success the lexer's result is where reading goes on; on failure i_ stays on the opening
    // quote and the fault takes the lexer's own position.
    auto end = text::lex_string(s_, i_, out);
    if (end) {
      i_ = *end;
      return true;
    }
    const text::StringLexError& e = end.error();
    // Whatever was missing, input that stops inside a string is one fault: it ended early.
    if (e.pos >= s_.size()) return fail_at(JsonSyntaxError::EofWhileParsingString, s_.size());
    switch (e.code) {
      case text::StringFault::Unterminated:
        return fail_at(JsonSyntaxError::EofWhileParsingString, e.pos);
      case text::StringFault::ControlCharacter:
        return fail_at(JsonSyntaxError::ControlCharacterInString, e.pos);
      case text::StringFault::InvalidEscape:
        return fail_at(JsonSyntaxError::InvalidEscape, e.pos);
      case text::StringFault::InvalidHexDigit:
        return fail_at(JsonSyntaxError::UnexpectedEndOfHexEscape, e.pos);
      case text::StringFault::MissingTrailingSurrogate:
        return fail_at(JsonSyntaxError::LoneLeadingSurrogateInHexEscape, e.pos);
      case text::StringFault::InvalidUtf8:
      case text::StringFault::LoneTrailingSurrogate:
      case text::StringFault::InvalidTrailingSurrogate:
        return fail_at(JsonSyntaxError::InvalidUnicodeCodePoint, e.pos);
    }
    // Reached only by a code outside the cases above, since each of them returns.
    return fail_at(JsonSyntaxError::InvalidUnicodeCodePoint, e.pos);
  }

  // Integers are kept exact where 64 bits can hold them: unsigned up to 18446744073709551615,
  // negative down to -9223372036854775808. Other numbers become doubles, including whole ones
  // beyond those limits, which may lose digits.
  bool parse_number(Json& out) {
    const size_t start = i_;
    const auto syntax = text::scan_number(s_, start);
    if (!syntax) return fail_at(JsonSyntaxError::InvalidNumber, syntax.error().pos);
    // Moved before the digit test, so that the fault for "01" stands on the 1, at column 2.
    i_ = syntax->end;
    // A digit right after a number can only follow a leading zero: "01" is one bad number.
    if (!at_end() && is_digit(peek())) return fail_here(JsonSyntaxError::InvalidNumber);
    const bool negative = syntax->negative;
    const std::string_view text = s_.substr(start, i_ - start);
    if (syntax->integral) {
      const std::string_view digits =
          s_.substr(syntax->integer_begin, syntax->integer_end - syntax->integer_begin);
      uint64_t magnitude = 0;
      const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
      if (r.ec == std::errc{}) {
        if (!negative) {
          out = Json(magnitude);
          return true;
        }
        // 2^63 is one more than int64_t can hold as a positive number, so negating it would
        // overflow; the lowest value is therefore named directly. A "-0" comes out here as the
        // integer 0, without its sign.
        constexpr uint64_t MIN_MAGNITUDE = uint64_t{1} << 63;
        if (magnitude <= MIN_MAGNITUDE) {
          out = Json(magnitude == MIN_MAGNITUDE ? std::numeric_limits<int64_t>::min()
                                                : -static_cast<int64_t>(magnitude));
          return true;
        }
      }
    }
    double value = 0.0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars gives the same error for too large and too small and leaves value unset, so the
    // text itself must tell them apart. "1e400" is refused at its last byte, and "-1e-400" becomes
    // -0.0.
    if (r.ec == std::errc::result_out_of_range) {
      if (overflows(text)) return fail_at(JsonSyntaxError::NumberOutOfRange, i_ - 1);
      value = negative ? -0.0 : 0.0;  // too small to hold: it rounds to zero
    } else if (r.ec != std::errc{}) {
      return fail_at(JsonSyntaxError::InvalidNumber, start);
    }
    out = Json(value);
    return true;
  }

  // Whether an out-of-range decimal is too large (rather than too small) for a double: the
  // place of its first significant digit, shifted by its exponent, decides.
  static bool overflows(std::string_view text) {
    // Skips the sign, as only the size matters.
    size_t k = text.empty() || text[0] != '-' ? 0 : 1;
    int64_t int_digits = 0;
    int64_t frac_digits = 0;
    bool in_fraction = false;
    std::optional<int64_t> first_significant;  // index among integer or fraction digits
    bool first_in_fraction = false;
    for (; k < text.size() && text[k] != 'e' && text[k] != 'E'; ++k) {
      if (text[k] == '.') {
        in_fraction = true;
        continue;
      }
      const int64_t index = in_fraction ? frac_digits++ : int_digits++;
      if (!first_significant && text[k] != '0') {
        first_significant = index;
        first_in_fraction = in_fraction;
      }
    }
    // Zero digits alone stay zero under any exponent, so they cannot be too large.
    if (!first_significant) return false;
    // The number lies below 10^place and at or above 10^(place - 1), before the exponent: "123"
    // has place 3, and "0.001" has place -2 because its 1 has index 2 in the fraction.
    const int64_t place = first_in_fraction ? -*first_significant : int_digits - *first_significant;
    int64_t exponent = 0;
    if (k < text.size()) {
      ++k;
      bool exp_negative = false;
      if (text[k] == '+' || text[k] == '-') exp_negative = text[k++] == '-';
      for (; k < text.size(); ++k) {
        // Stops growing at a billion, far beyond a double's range, so a long exponent cannot
        // overflow int64_t; the remaining digits are still passed over.
        if (exponent < 1'000'000'000) exponent = exponent * 10 + (text[k] - '0');
      }
      if (exp_negative) exponent = -exponent;
    }
    // The sign is enough because the caller asks only about numbers already out of range, which
    // lie far from 1 on either side. "0.001e400" gives -2 + 400 = 398, too large; "1e-400" gives 1
    // - 400 = -399, too small.
    return place + exponent > 0;
  }

  // A view of the caller's bytes, which must outlive the parser.
  std::string_view s_;
  size_t i_ = 0;
  // Containers open at i_. A failed parse leaves it raised, which does no harm as the parser is
  // not used again.
  size_t depth_ = 0;
  // The starting value is never handed out: run reads this only after a false return, and fail_at
  // has set it by then.
  JsonParseError fault_{JsonSyntaxError::ExpectedValue, 1, 0};
};

}  // namespace

std::string_view describe(JsonSyntaxError e) {
  switch (e) {
    case JsonSyntaxError::EofWhileParsingList:
      return "EOF while parsing a list";
    case JsonSyntaxError::EofWhileParsingObject:
      return "EOF while parsing an object";
    case JsonSyntaxError::EofWhileParsingString:
      return "EOF while parsing a string";
    case JsonSyntaxError::EofWhileParsingValue:
      return "EOF while parsing a value";
    case JsonSyntaxError::ExpectedColon:
      return "expected `:`";
    case JsonSyntaxError::ExpectedListCommaOrEnd:
      return "expected `,` or `]`";
    case JsonSyntaxError::ExpectedObjectCommaOrEnd:
      return "expected `,` or `}`";
    case JsonSyntaxError::ExpectedIdent:
      return "expected ident";
    case JsonSyntaxError::ExpectedValue:
      return "expected value";
    case JsonSyntaxError::InvalidEscape:
      return "invalid escape";
    case JsonSyntaxError::InvalidNumber:
      return "invalid number";
    case JsonSyntaxError::NumberOutOfRange:
      return "number out of range";
    case JsonSyntaxError::InvalidUnicodeCodePoint:
      return "invalid unicode code point";
    case JsonSyntaxError::ControlCharacterInString:
      return "control character (\\u0000-\\u001F) found while parsing a string";
    case JsonSyntaxError::KeyMustBeAString:
      return "key must be a string";
    case JsonSyntaxError::LoneLeadingSurrogateInHexEscape:
      return "lone leading surrogate in hex escape";
    case JsonSyntaxError::TrailingComma:
      return "trailing comma";
    case JsonSyntaxError::TrailingCharacters:
      return "trailing characters";
    case JsonSyntaxError::UnexpectedEndOfHexEscape:
      return "unexpected end of hex escape";
    case JsonSyntaxError::RecursionLimitExceeded:
      return "recursion limit exceeded";
  }
  return "invalid JSON";
}

std::string describe(const JsonParseError& e) {
  std::string text(describe(e.code));
  text += " at line ";
  text += std::to_string(e.line);
  text += " column ";
  text += std::to_string(e.column);
  return text;
}

Result<Json, JsonParseError> parse_json_strict(std::string_view text) { return Parser(text).run(); }

namespace {

// The teardown reserve: blocks are cut from its front one after another and the front goes back
// to the start once every block cut from it is given back.
struct TeardownReserve {
  // Aligned for every ordinary type; rounding each block's size up keeps the next block aligned
  // too.
  alignas(std::max_align_t) std::byte room[JSON_TEARDOWN_RESERVE_BYTES];
  // Bytes cut from the front so far. It does not shrink when a single block comes back.
  size_t used = 0;
  size_t blocks = 0;
  // Guards used and blocks; the address of room never changes, so holds needs no lock.
  std::mutex mutex;

  bool holds(const void* block) const {
    const auto* p = static_cast<const std::byte*>(block);
    return p >= room && p < room + JSON_TEARDOWN_RESERVE_BYTES;
  }
};

// Static storage, so reaching the reserve needs no heap memory at the very moment the heap has
// none. The first call constructs it, and the language makes that sound across threads.
TeardownReserve& teardown_reserve() {
  static TeardownReserve reserve;
  return reserve;
}

}  // namespace

void* take_json_teardown_room(size_t bytes) noexcept {
  // malloc(0) may return null, which would be mistaken for memory having run out.
  if (bytes == 0) bytes = 1;
  if (void* block = std::malloc(bytes)) return block;
  TeardownReserve& reserve = teardown_reserve();
  const std::lock_guard<std::mutex> lock(reserve.mutex);
  constexpr size_t ALIGN = alignof(std::max_align_t);
  // Rounds up to a multiple of the alignment: with 16, a request for 20 bytes takes 32.
  const size_t rounded = (bytes + ALIGN - 1) / ALIGN * ALIGN;
  // Compared with what is left rather than by adding to used, so the sum cannot wrap round. The
  // function is noexcept and has no failure to return, so an exhausted reserve is fatal.
  if (rounded > JSON_TEARDOWN_RESERVE_BYTES - reserve.used) {
    fatal("the reserve for taking apart JSON values is used up");
  }
  void* block = reserve.room + reserve.used;
  reserve.used += rounded;
  ++reserve.blocks;
  return block;
}

void give_back_json_teardown_room(void* block) noexcept {
  TeardownReserve& reserve = teardown_reserve();
  // The address alone tells where a block came from, so callers need not remember. Null is not in
  // the reserve and goes to free, which ignores it.
  if (!reserve.holds(block)) {
    std::free(block);
    return;
  }
  const std::lock_guard<std::mutex> lock(reserve.mutex);
  // Room is regained only when the last block returns. With blocks of 32 and 48 bytes out, used
  // stays 80 after the first comes back and drops to 0 after the second. Each block must come back
  // exactly once, or the count would reset the front under a block still in use.
  if (--reserve.blocks == 0) reserve.used = 0;
}

}  // namespace velmora::mcp
