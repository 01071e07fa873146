#pragma once
// A strict pull reader of JSON text for documents whose shape the caller knows. The caller asks
// for the value it expects next, so nothing is built that the document's schema does not call
// for: a hostile document fails at its first unexpected value instead of growing a tree. The
// first error is sticky: later reads fail at once and the error keeps its place.
//
// Strictness: only space, tab, line feed and carriage return are white space (a byte-order mark
// is not); strings must be valid UTF-8 without raw control characters; escapes are those of
// JSON, with \u surrogates only in valid pairs; numbers follow the JSON grammar.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmora::localisation {

// 1-based line and column; columns count Unicode scalar values.
struct TextPlace {
  uint32_t line = 1;
  uint32_t column = 1;
};

class JsonCursor {
 public:
  enum class Kind : uint8_t { Null, Boolean, Number, String, Array, Object, End, Invalid };

  // Containers nested deeper than this are refused, so no caller recursion can run away.
  static constexpr size_t MAX_DEPTH = 64;

  explicit JsonCursor(std::string_view text) : text_(text) {}

  // Skips white space and tells the kind of the next value from its first byte (End at the end
  // of the text, Invalid for a byte that starts no value). Consumes nothing else.
  Kind peek();
  // The place of the next byte (after peek, the start of the next value).
  TextPlace place() const { return {line_, column_}; }

  bool read_null();
  bool read_bool(bool& out);
  bool read_string(std::string& out);
  // A number, returned as written in the text after checking its grammar.
  bool read_number(std::string& out);

  // Objects: begin_object, then next_member until it returns false; that is the end of the
  // object when ok() still holds. next_member reads the member name and the colon.
  bool begin_object();
  bool next_member(std::string& name, TextPlace& name_place);
  // Arrays: begin_array, then next_item until it returns false.
  bool begin_array();
  bool next_item();

  // Fails unless only white space is left.
  bool finish();

  // Records an error of the caller's own at a place (the first error wins).
  bool fail(std::string_view what, TextPlace at);
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

 private:
  void skip_white_space();
  void advance(size_t n);
  bool expect_literal(std::string_view word);
  bool open(char c);
  bool next_in(char close, bool& first);

  std::string_view text_;
  size_t pos_ = 0;
  uint32_t line_ = 1;
  uint32_t column_ = 1;
  size_t depth_ = 0;
  std::array<bool, MAX_DEPTH + 1> first_{};  // per open container: no member read yet
  std::string error_;
};

// "line L, column C".
std::string describe_place(TextPlace at);

}  // namespace velmora::localisation
