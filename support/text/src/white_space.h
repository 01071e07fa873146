#pragma once
// The Unicode White_Space property, shared by every layer that trims text or looks for a space:
// U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F,
// U+205F and U+3000. The table is generated into white_space.cpp by tools/gen_unicode_tables.py.

namespace velmora::text {

bool is_white_space(char32_t c);

}  // namespace velmora::text
