#pragma once
// The few Unicode operations the catalogues need: UTF-8 decoding and encoding, trimming by the
// White_Space property, the full lower-case mapping and whether a character prints. Nothing here
// depends on the process locale; the character data is in unicode_tables.

#include <cstddef>
#include <string>
#include <string_view>

#include "utf8.h"
#include "white_space.h"

namespace velmora::localisation {

// UTF-8 decoding and encoding follow the shared strict rules (see utf8.h), and white space is the
// shared White_Space property (see white_space.h).
using text::append_utf8;
using text::is_valid_utf8;
using text::is_white_space;
using text::next_scalar;

std::string utf8_of(char32_t c);

// Whether c shows as itself when written in a message: visible characters and U+0020 do; controls,
// format characters, surrogates, private use, unassigned code points, line and paragraph
// separators and the spaces other than U+0020 do not.
bool is_printable(char32_t c);

// The text without leading and trailing White_Space characters; the text must be valid UTF-8.
std::string_view trim_white_space(std::string_view text);
inline bool is_blank(std::string_view text) { return trim_white_space(text).empty(); }

// The full Unicode lower-case mapping of UTF-8 text, without language tailoring: one character
// may become several (U+0130 becomes U+0069 U+0307), and a capital sigma that ends a word (a
// cased letter before it and none after it, looking through case-ignorable characters) becomes
// the final small sigma. Malformed UTF-8 becomes U+FFFD, one for each maximal prefix of a
// well-formed sequence or lone bad byte.
std::string to_lower_full(std::string_view text);

}  // namespace velmora::localisation
