#include "unicode_text.h"

#include <algorithm>
#include <iterator>

#include "unicode_tables.h"

namespace velmora::localisation {

namespace {

using text::next_scalar_or_replacement;

constexpr char32_t CAPITAL_SIGMA = 0x03A3;
constexpr char32_t SMALL_SIGMA = 0x03C3;
constexpr char32_t FINAL_SMALL_SIGMA = 0x03C2;

bool in_ranges(std::span<const unicode_tables::CodeRange> table, char32_t c) {
  const auto after = std::upper_bound(table.begin(), table.end(), c,
                                      [](char32_t v, const auto& r) { return v < r.first; });
  return after != table.begin() && c <= std::prev(after)->last;
}

// Before a capital sigma's final form is chosen, case-ignorable characters (accents, apostrophes,
// modifier letters) are looked through; a character that is both cased and case-ignorable counts
// as case-ignorable.
enum class CaseClass { Ignorable, Cased, Other };

CaseClass case_class(char32_t c) {
  if (in_ranges(unicode_tables::case_ignorable(), c)) return CaseClass::Ignorable;
  return in_ranges(unicode_tables::cased(), c) ? CaseClass::Cased : CaseClass::Other;
}

// Whether a cased letter follows text[pos...] once case-ignorable characters are skipped.
bool cased_letter_follows(std::string_view text, size_t pos) {
  while (pos < text.size()) {
    const CaseClass k = case_class(next_scalar_or_replacement(text, pos));
    if (k != CaseClass::Ignorable) return k == CaseClass::Cased;
  }
  return false;
}

void append_lower(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 0x20 : c);
    return;
  }
  const auto runs = unicode_tables::lower_runs();
  const auto run = std::upper_bound(runs.begin(), runs.end(), c,
                                    [](char32_t v, const auto& r) { return v < r.first; });
  if (run != runs.begin()) {
    const auto& r = *std::prev(run);
    if (c <= r.last && (c - r.first) % r.stride == 0) {
      append_utf8(out, static_cast<char32_t>(static_cast<int32_t>(c) + r.delta));
      return;
    }
  }
  const auto expansions = unicode_tables::lower_expansions();
  const auto e = std::lower_bound(expansions.begin(), expansions.end(), c,
                                  [](const auto& x, char32_t v) { return x.from < v; });
  if (e != expansions.end() && e->from == c) {
    for (uint32_t i = 0; i < e->length; ++i) append_utf8(out, e->to[i]);
    return;
  }
  append_utf8(out, c);
}

}  // namespace

std::string utf8_of(char32_t c) {
  std::string s;
  append_utf8(s, c);
  return s;
}

bool is_printable(char32_t c) { return in_ranges(unicode_tables::printing(), c); }

std::string_view trim_white_space(std::string_view text) {
  size_t begin = 0;
  size_t end = 0;  // one past the last character that is not white space
  size_t pos = 0;
  bool seen = false;
  char32_t c;
  while (pos < text.size()) {
    const size_t at = pos;
    if (!next_scalar(text, pos, c)) {
      ++pos;  // malformed bytes are kept as content
      c = 0xFFFD;
    }
    if (!is_white_space(c)) {
      if (!seen) begin = at;
      seen = true;
      end = pos;
    }
  }
  return seen ? text.substr(begin, end - begin) : std::string_view{};
}

std::string to_lower_full(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool after_cased = false;  // the last character that is not case-ignorable is cased
  size_t pos = 0;
  while (pos < text.size()) {
    const char32_t c = next_scalar_or_replacement(text, pos);
    if (c == CAPITAL_SIGMA) {
      // The final form ends a word: a cased letter before it and none after it.
      const bool ends_word = after_cased && !cased_letter_follows(text, pos);
      append_utf8(out, ends_word ? FINAL_SMALL_SIGMA : SMALL_SIGMA);
    } else {
      append_lower(out, c);
    }
    const CaseClass k = case_class(c);
    if (k != CaseClass::Ignorable) after_cased = k == CaseClass::Cased;
  }
  return out;
}

}  // namespace velmora::localisation
