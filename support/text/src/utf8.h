#pragma once
// Strict UTF-8, the one reading every layer shares: overlong forms, surrogates (U+D800..U+DFFF),
// values above U+10FFFF and truncated sequences are invalid. Saved text, catalogues and the
// server's input are all checked by these rules, so a text one of them accepts the others accept.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace velmora::text {

inline constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

bool is_valid_utf8(std::string_view bytes);
inline bool is_valid_utf8(std::span<const uint8_t> bytes) {
  return is_valid_utf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Decodes the scalar value that starts at text[pos] and advances pos past it (one to four
// bytes). Returns false, leaving pos unchanged, at the end of the text or on an invalid sequence.
bool next_scalar(std::string_view text, size_t& pos, char32_t& out);

// Like next_scalar, but never fails before the end: an invalid sequence yields U+FFFD and pos
// moves past its maximal well-formed prefix, or past one byte when no sequence starts there (the
// replacement practice Unicode recommends). pos must be below text.size().
char32_t next_scalar_or_replacement(std::string_view text, size_t& pos);

// The bytes as text: every maximal invalid subpart becomes one U+FFFD; valid text is unchanged.
std::string lossy_utf8(std::string_view bytes);

// Appends c in UTF-8; c must be a scalar value (not a surrogate, at most U+10FFFF).
void append_utf8(std::string& out, char32_t c);

// The control character (C0, DEL, or C1 in its two-byte form C2 80..C2 9F) that starts at
// text[pos], if one does: its code and its length in bytes. 0 when none starts there.
struct ControlCharacter {
  unsigned code = 0;
  size_t length = 0;
};
inline ControlCharacter control_character_at(std::string_view text, size_t pos) {
  const auto b = static_cast<unsigned char>(text[pos]);
  if (b < 0x20 || b == 0x7F) return {b, 1};
  if (b == 0xC2 && pos + 1 < text.size()) {
    const auto next = static_cast<unsigned char>(text[pos + 1]);
    if (next >= 0x80 && next <= 0x9F) return {next, 2};
  }
  return {};
}

// The same verdict as is_valid_utf8 for bytes that arrive in pieces split anywhere, even inside a
// sequence, so a reader need not hold a whole line to check it.
class Utf8Validator {
 public:
  void feed(std::string_view bytes);
  // True while every byte so far was valid and no sequence is left open.
  bool complete() const { return !failed_ && need_ == 0; }
  bool failed() const { return failed_; }

 private:
  bool failed_ = false;
  uint8_t need_ = 0;   // continuation bytes still expected
  uint8_t lo_ = 0x80;  // allowed range of the next continuation byte
  uint8_t hi_ = 0xBF;
};

}  // namespace velmora::text
