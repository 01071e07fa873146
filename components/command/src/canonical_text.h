#pragma once
// Canonical command text: the one form in which a command is shown, stored and executed after
// parsing. Parsing a canonical text gives the same command back, so any value kept as typed is
// written bare only when it would read back as exactly one word with the same text.

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora::command {

// A 32-bit float with three decimals (exact value, ties to even), then trailing "0" and "."
// stripped: 4 -> "4", 1.2345f -> "1.235", 0.0625f -> "0.062", -0.0f -> "-0".
std::string format_rate(float value);

// True when `text` tokenizes as exactly one bare word with the same text: not empty, no blank,
// no delimiter or quote anywhere, and a first byte that is printable ASCII.
bool reads_as_one_word(std::string_view text);

// `text` between double quotes, every backslash doubled and every quote escaped; nothing else
// changes (a line feed stays a line feed). The form that save and load names always take.
std::string quote_text(std::string_view text);

// A tile pair as "x,y".
std::string format_pair(uint16_t x, uint16_t y);

// `text` bare when it reads back as one word, otherwise quoted.
std::string canonical_word(std::string_view text);

}  // namespace velmora::command
