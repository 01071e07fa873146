/*
 * One left-to-right pass pairs a "{" with the next "}" and keeps the text between them when it is
 * not empty and every character qualifies.
 */
#include "placeholders.h"

namespace velmora::localisation {

namespace {

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

std::set<std::string_view> placeholder_names(std::string_view text) {
  std::set<std::string_view> names;
  size_t pos = 0;
  while (true) {
    const size_t open = text.find('{', pos);
    if (open == std::string_view::npos) break;
    const size_t close = text.find('}', open + 1);
    if (close == std::string_view::npos) break;
    // A second "{" spoils the name: "{a{b}" gives "a{b", which fails, and "b" is not found
    // afterwards.
    const std::string_view name = text.substr(open + 1, close - open - 1);
    bool qualifies = !name.empty();
    for (char c : name) qualifies = qualifies && is_name_char(c);
    if (qualifies) names.insert(name);
    // Whether or not it qualified, scanning resumes after the closing brace.
    pos = close + 1;
  }
  return names;
}

}  // namespace velmora::localisation
