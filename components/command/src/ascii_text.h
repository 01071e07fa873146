#pragma once
// ASCII-only case folding for the terminal language. Words may carry bytes of 0x80 and above,
// so nothing here goes near std::tolower, whose behaviour on such a char is undefined.

#include <string>
#include <string_view>

namespace velmora::command {

constexpr char ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

inline std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

constexpr bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

}  // namespace velmora::command
