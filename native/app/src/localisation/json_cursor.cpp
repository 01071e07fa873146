/*
 * Walks JSON text from front to back, handing out one value, member or item at a time without
 * building a tree. A caller opens a container, calls next_member or next_item until it returns
 * false, reading the value after each true, and calls finish after the outermost value. False
 * means either the end of the container or a fault, so ok() must be asked to tell them apart. The
 * position, line and column move together, and the first fault recorded is the one kept.
 */
#include "json_cursor.h"

#include "json_lex.h"

namespace velmora::localisation {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The words for a string fault, and whether it is placed at the escape it is in rather than at
// the offending byte: a reader fixing a surrogate wants to see where the escape starts.
struct StringFaultText {
  std::string_view what;
  bool at_escape;
};

StringFaultText string_fault_text(text::StringFault f) {
  switch (f) {
    case text::StringFault::Unterminated:
      return {"unterminated string", false};
    case text::StringFault::ControlCharacter:
      return {"control character in string", false};
    case text::StringFault::InvalidUtf8:
      return {"invalid UTF-8 in string", false};
    case text::StringFault::InvalidEscape:
      return {"invalid escape in string", true};
    case text::StringFault::InvalidHexDigit:
      return {"invalid \\u escape", false};
    case text::StringFault::LoneTrailingSurrogate:
    case text::StringFault::MissingTrailingSurrogate:
    case text::StringFault::InvalidTrailingSurrogate:
      return {"lone surrogate in \\u escape", true};
  }
  return {"invalid string", false};
}

}  // namespace

std::string describe_place(TextPlace at) {
  return "line " + std::to_string(at.line) + ", column " + std::to_string(at.column);
}

// Later faults do not replace the first, so a caller may fail again on the way out without losing
// the original place. The result is false so that readers can return it directly.
bool JsonCursor::fail(std::string_view what, TextPlace at) {
  if (error_.empty()) {
    error_.assign(what);
    error_ += " at ";
    error_ += describe_place(at);
  }
  return false;
}

// Moves of pos_ must go through here, or line and column drift from it. UTF-8 continuation bytes
// (10xxxxxx) do not count, so a two-byte letter adds one column.
void JsonCursor::advance(size_t n) {
  for (size_t i = 0; i < n && pos_ < text_.size(); ++i, ++pos_) {
    const auto b = static_cast<unsigned char>(text_[pos_]);
    if (b == '\n') {
      ++line_;
      column_ = 1;
    } else if ((b & 0xC0) != 0x80) {
      ++column_;
    }
  }
}

void JsonCursor::skip_white_space() {
  while (pos_ < text_.size()) {
    const char c = text_[pos_];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
    advance(1);
  }
}

// Judges by the first byte alone: "nul" is reported as Null and fails later in expect_literal.
// White space is consumed, so place() afterwards is the start of the value.
JsonCursor::Kind JsonCursor::peek() {
  if (!ok()) return Kind::Invalid;
  skip_white_space();
  if (pos_ >= text_.size()) return Kind::End;
  switch (text_[pos_]) {
    case 'n':
      return Kind::Null;
    case 't':
    case 'f':
      return Kind::Boolean;
    case '"':
      return Kind::String;
    case '[':
      return Kind::Array;
    case '{':
      return Kind::Object;
    default:
      return (text_[pos_] == '-' || is_digit(text_[pos_])) ? Kind::Number : Kind::Invalid;
  }
}

bool JsonCursor::expect_literal(std::string_view word) {
  // substr clips at the end of the text, so a cut-off "tru" compares unequal instead of reading
  // past the end.
  if (text_.substr(pos_, word.size()) != word) return fail("invalid literal", place());
  advance(word.size());
  return true;
}

bool JsonCursor::read_null() {
  if (peek() != Kind::Null) return fail("expected null", place());
  return expect_literal("null");
}

bool JsonCursor::read_bool(bool& out) {
  if (peek() != Kind::Boolean) return fail("expected true or false", place());
  out = text_[pos_] == 't';
  return expect_literal(out ? "true" : "false");
}

bool JsonCursor::read_string(std::string& out) {
  if (peek() != Kind::String) return fail("expected a string", place());
  out.clear();
  auto end = text::lex_string(text_, pos_, out);
  if (end) {
    advance(*end - pos_);
    return true;
  }
  const StringFaultText words = string_fault_text(end.error().code);
  // Fault positions are offsets into the whole text, hence the subtraction. Advancing first makes
  // place() name the fault and not the opening quote.
  advance((words.at_escape ? end.error().escape_start : end.error().pos) - pos_);
  return fail(words.what, place());
}

bool JsonCursor::read_number(std::string& out) {
  if (peek() != Kind::Number) return fail("expected a number", place());
  const auto syntax = text::scan_number(text_, pos_);
  if (!syntax) return fail("invalid number", place());
  // The number stays as written; converting it and checking its range are left to the caller.
  out.assign(text_.substr(pos_, syntax->end - pos_));
  advance(syntax->end - pos_);
  return true;
}

bool JsonCursor::open(char c) {
  if (depth_ >= MAX_DEPTH) return fail("values nested too deeply", place());
  if (pos_ >= text_.size() || text_[pos_] != c) return false;
  advance(1);
  // Raised before use, so slots 1 to MAX_DEPTH of first_ are written and depth 0 means no open
  // container.
  ++depth_;
  first_[depth_] = true;
  return true;
}

bool JsonCursor::begin_object() {
  if (peek() != Kind::Object) return fail("expected an object", place());
  return open('{');
}

bool JsonCursor::begin_array() {
  if (peek() != Kind::Array) return fail("expected an array", place());
  return open('[');
}

// Consumes the comma before a further value, or the closing bracket (then returns false).
bool JsonCursor::next_in(char close, bool& first) {
  skip_white_space();
  if (pos_ >= text_.size()) return fail("unexpected end of text", place());
  // Tested before the comma, so an empty container closes at once. After a comma it is not tested
  // again: in "[1,]" the bracket is left for the next read, which fails on it.
  if (text_[pos_] == close) {
    advance(1);
    --depth_;
    return false;
  }
  if (!first) {
    if (text_[pos_] != ',')
      return fail(close == '}' ? "expected , or }" : "expected , or ]", place());
    advance(1);
    skip_white_space();
  }
  first = false;
  return true;
}

bool JsonCursor::next_member(std::string& name, TextPlace& name_place) {
  if (!ok() || depth_ == 0) return false;
  if (!next_in('}', first_[depth_])) return false;
  // Taken before read_string moves past the name, so the caller can report a bad member where it
  // starts.
  name_place = place();
  if (peek() != Kind::String) return fail("expected a member name", place());
  if (!read_string(name)) return false;
  skip_white_space();
  if (pos_ >= text_.size() || text_[pos_] != ':') return fail("expected :", place());
  advance(1);
  return true;
}

bool JsonCursor::next_item() {
  if (!ok() || depth_ == 0) return false;
  if (!next_in(']', first_[depth_])) return false;
  // Reports text that ends after a comma here, before a value reader could complain about a
  // missing type.
  if (peek() == Kind::End) return fail("unexpected end of text", place());
  return true;
}

bool JsonCursor::finish() {
  if (!ok()) return false;
  skip_white_space();
  if (pos_ < text_.size()) return fail("unexpected text after the value", place());
  return true;
}

}  // namespace velmora::localisation
