#pragma once
// The few Unicode operations the catalogues need: UTF-8 decoding and encoding, trimming by the
// White_Space property, and the full lower-case mapping. Nothing here depends on the process
// locale.

#include <cstddef>
#include <string>
#include <string_view>

namespace velmora::localisation {

// Decodes the scalar value that starts at text[pos] and advances pos past it. Returns false,
// leaving pos unchanged, at the end of the text or on a malformed, overlong or surrogate
// sequence.
bool next_scalar(std::string_view text, size_t& pos, char32_t& out);

bool is_valid_utf8(std::string_view text);

// Appends c in UTF-8; c must be a scalar value.
void append_utf8(std::string& out, char32_t c);
std::string utf8_of(char32_t c);

// The White_Space property: U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000..U+200A,
// U+2028, U+2029, U+202F, U+205F, U+3000.
bool is_white_space(char32_t c);

// The text without leading and trailing White_Space characters; the text must be valid UTF-8.
std::string_view trim_white_space(std::string_view text);
inline bool is_blank(std::string_view text) { return trim_white_space(text).empty(); }

// The full Unicode lower-case mapping of valid UTF-8 text, without language tailoring (one
// character may become several, as U+0130 does).
std::string to_lower_full(std::string_view text);

}  // namespace velmora::localisation
