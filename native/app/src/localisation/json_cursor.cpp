#include "json_cursor.h"

#include "unicode_text.h"

namespace velmora::localisation {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string describe_place(TextPlace at) {
  return "line " + std::to_string(at.line) + ", column " + std::to_string(at.column);
}

bool JsonCursor::fail(std::string_view what, TextPlace at) {
  if (error_.empty()) {
    error_.assign(what);
    error_ += " at ";
    error_ += describe_place(at);
  }
  return false;
}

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

bool JsonCursor::read_hex4(uint32_t& out) {
  out = 0;
  for (int i = 0; i < 4; ++i) {
    const int h = pos_ < text_.size() ? hex_value(text_[pos_]) : -1;
    if (h < 0) return fail("invalid \\u escape", place());
    out = out * 16 + static_cast<uint32_t>(h);
    advance(1);
  }
  return true;
}

bool JsonCursor::read_string(std::string& out) {
  if (peek() != Kind::String) return fail("expected a string", place());
  out.clear();
  advance(1);
  while (true) {
    if (pos_ >= text_.size()) return fail("unterminated string", place());
    const char c = text_[pos_];
    const auto b = static_cast<unsigned char>(c);
    if (c == '"') {
      advance(1);
      return true;
    }
    if (b < 0x20) return fail("control character in string", place());
    if (c == '\\') {
      const TextPlace at = place();
      advance(1);
      if (pos_ >= text_.size()) return fail("unterminated string", place());
      const char e = text_[pos_];
      advance(1);
      switch (e) {
        case '"':
        case '\\':
        case '/':
          out += e;
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          uint32_t u;
          if (!read_hex4(u)) return false;
          if (u >= 0xDC00 && u <= 0xDFFF) return fail("lone surrogate in \\u escape", at);
          if (u >= 0xD800 && u <= 0xDBFF) {
            uint32_t low;
            if (text_.substr(pos_, 2) != "\\u") return fail("lone surrogate in \\u escape", at);
            advance(2);
            if (!read_hex4(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return fail("lone surrogate in \\u escape", at);
            u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
          }
          append_utf8(out, static_cast<char32_t>(u));
          break;
        }
        default:
          return fail("invalid escape in string", at);
      }
      continue;
    }
    if (b < 0x80) {
      out += c;
      advance(1);
      continue;
    }
    size_t next = pos_;
    char32_t scalar;
    if (!next_scalar(text_, next, scalar)) return fail("invalid UTF-8 in string", place());
    out.append(text_.substr(pos_, next - pos_));
    advance(next - pos_);
  }
}

bool JsonCursor::read_number(std::string& out) {
  if (peek() != Kind::Number) return fail("expected a number", place());
  const TextPlace at = place();
  const size_t start = pos_;
  size_t p = pos_;
  const auto digits = [&] {
    const size_t from = p;
    while (p < text_.size() && is_digit(text_[p])) ++p;
    return p > from;
  };
  if (text_[p] == '-') ++p;
  if (p < text_.size() && text_[p] == '0') {
    ++p;
  } else if (!digits()) {
    return fail("invalid number", at);
  }
  if (p < text_.size() && text_[p] == '.') {
    ++p;
    if (!digits()) return fail("invalid number", at);
  }
  if (p < text_.size() && (text_[p] == 'e' || text_[p] == 'E')) {
    ++p;
    if (p < text_.size() && (text_[p] == '+' || text_[p] == '-')) ++p;
    if (!digits()) return fail("invalid number", at);
  }
  out.assign(text_.substr(start, p - start));
  advance(p - start);
  return true;
}

bool JsonCursor::open(char c) {
  if (depth_ >= MAX_DEPTH) return fail("values nested too deeply", place());
  if (pos_ >= text_.size() || text_[pos_] != c) return false;
  advance(1);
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
