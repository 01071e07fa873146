/*
 * Decides whether a catalogue document may become a LocaleCatalogue. parse_catalogue reads the
 * document, checks its single values, then its shortcuts and plural families, and last compares it
 * with the base; the first failure ends the run, so the order of checks decides which text is
 * reported. The helpers pass around sets of string views that point into the keys and texts of the
 * message maps, so those maps must stay alive and unchanged while the sets are in use.
 */
#include "catalogue_validation.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>

#include "catalogue_file.h"
#include "placeholders.h"
#include "plural_rules.h"
#include "unicode_text.h"

namespace velmora::localisation {

namespace {

constexpr std::string_view SCHEMA_ID = "velmora.locale.v1";
// The closing full stop is part of the prefix, so a key such as "shortcut.taskbarx" belongs to no
// group.
constexpr std::string_view SHORTCUT_GROUPS[] = {"shortcut.startup.", "shortcut.taskbar.",
                                                "shortcut.formicarium."};
// The category words in byte order, which is the order their keys take within one family.
constexpr std::array<PluralCategory, 6> CATEGORIES_BY_WORD = {
    PluralCategory::Few,   PluralCategory::Many, PluralCategory::One,
    PluralCategory::Other, PluralCategory::Two,  PluralCategory::Zero};

bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }

// One member of a written set: quoted, with quotes, backslashes and characters that do not
// print escaped.
void write_set_member(std::string& out, std::string_view member) {
  out += '"';
  size_t pos = 0;
  while (pos < member.size()) {
    char32_t c;
    if (!next_scalar(member, pos, c)) {  // texts are valid UTF-8; keep any stray byte visible
      c = static_cast<unsigned char>(member[pos]);
      ++pos;
    }
    switch (c) {
      case U'"':
        out += "\\\"";
        break;
      case U'\\':
        out += "\\\\";
        break;
      case U'\t':
        out += "\\t";
        break;
      case U'\r':
        out += "\\r";
        break;
      case U'\n':
        out += "\\n";
        break;
      case U'\0':
        out += "\\0";
        break;
      default:
        if (is_printable(c)) {
          append_utf8(out, c);
        } else {
          char hex[16];
          std::snprintf(hex, sizeof hex, "\\u{%x}", static_cast<unsigned>(c));
          out += hex;
        }
    }
  }
  out += '"';
}

// The set is sorted, so equal sets give equal text whatever the order in the document. An empty
// set is written {}.
std::string write_set(const std::set<std::string_view>& set) {
  std::string out = "{";
  bool first = true;
  for (std::string_view member : set) {
    if (!first) out += ", ";
    first = false;
    write_set_member(out, member);
  }
  out += '}';
  return out;
}

// Unlike write_set this neither quotes nor escapes; an empty list gives empty text, which the
// caller shows as [].
std::string write_list(const std::vector<std::string_view>& keys) {
  std::string out;
  for (size_t i = 0; i < keys.size(); ++i) {
    if (i > 0) out += ", ";
    out += keys[i];
  }
  return out;
}

std::string placeholder_mismatch(std::string_view key, const std::set<std::string_view>& expected,
                                 const std::set<std::string_view>& found) {
  return "placeholder mismatch for " + std::string(key) + "; expected " + write_set(expected) +
         ", found " + write_set(found);
}

bool is_ascii_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

// An absent key reads as empty text instead of failing, so callers that must tell the two apart
// check for the key first. The result views the map's text, not the key passed in, which may be a
// temporary.
std::string_view text_of(const MessageMap& messages, std::string_view key) {
  const auto it = messages.find(key);
  return it == messages.end() ? std::string_view{} : std::string_view(it->second);
}

}  // namespace

// Walks the tag one subtag at a time. For "en-GB", "en" passes as the language, the dash at 2
// moves start to 3, and "GB" passes as a region with no dash after it. For "en-" the last subtag
// is empty, which is neither script nor region, so the tag fails.
bool is_valid_locale_tag(std::string_view tag) {
  size_t start = 0;
  bool first = true;
  while (true) {
    const size_t dash = tag.find('-', start);
    const std::string_view sub =
        tag.substr(start, dash == std::string_view::npos ? dash : dash - start);
    if (first) {
      if (sub.size() < 2 || sub.size() > 3 || !std::all_of(sub.begin(), sub.end(), is_lower))
        return false;
      first = false;
    } else {
      const bool script =
          sub.size() == 4 && is_upper(sub[0]) && std::all_of(sub.begin() + 1, sub.end(), is_lower);
      const bool region = sub.size() == 2 && is_upper(sub[0]) && is_upper(sub[1]);
      if (!script && !region) return false;
    }
    if (dash == std::string_view::npos) return true;
    start = dash + 1;
  }
}

// "a.b.few" gives ("a.b", "few"), while "few" alone has no full stop and is no plural key. Both
// parts view the key, so it must outlive them. A key that merely happens to end in a category word
// is treated as plural too.
std::optional<std::pair<std::string_view, std::string_view>> split_plural_key(
    std::string_view key) {
  const size_t dot = key.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string_view category = key.substr(dot + 1);
  if (!category_from_word(category)) return std::nullopt;
  return std::pair{key.substr(0, dot), category};
}

std::set<std::string_view> plural_families(const MessageMap& messages) {
  std::set<std::string_view> stems;
  for (const auto& [key, text] : messages)
    if (const auto split = split_plural_key(key)) stems.insert(split->first);
  return stems;
}

std::set<std::string_view> collect_message_keys(const MessageMap& messages) {
  std::set<std::string_view> keys;
  for (const auto& [key, text] : messages)
    if (!split_plural_key(key)) keys.insert(key);
  return keys;
}

// Takes three passes over a family: required branches present, other branches absent, placeholders
// equal. Presence has to come first, because text_of would turn a missing branch into empty text
// and the fault would show up as a placeholder mismatch.
Result<std::set<std::string_view>, std::string> validate_plural_families(const MessageMap& messages,
                                                                         PluralRule rule) {
  std::set<std::string_view> families = plural_families(messages);
  const auto required = required_categories(rule);
  const auto branch = [](std::string_view stem, PluralCategory category) {
    std::string key(stem);
    key += '.';
    key += category_word(category);
    return key;
  };
  for (std::string_view stem : families) {
    for (PluralCategory category : required)
      if (!messages.contains(branch(stem, category)))
        return Fail{"plural family " + std::string(stem) + " is missing required " +
                    std::string(category_word(category)) + " branch"};
    // The fixed order settles which branch is named when a family has several unsupported ones.
    for (PluralCategory category : CATEGORIES_BY_WORD) {
      if (std::find(required.begin(), required.end(), category) != required.end()) continue;
      if (messages.contains(branch(stem, category)))
        return Fail{"plural family " + std::string(stem) + " has unsupported " +
                    std::string(category_word(category)) + " branch for its rule"};
    }
    const auto other = placeholder_names(text_of(messages, branch(stem, PluralCategory::Other)));
    for (PluralCategory category : required) {
      const std::string key = branch(stem, category);
      const auto names = placeholder_names(text_of(messages, key));
      if (names != other)
        return Fail{"plural placeholder mismatch for " + key + "; expected " + write_set(other) +
                    ", found " + write_set(names)};
    }
  }
  return families;
}

// Relies on the map being ordered by key: all keys with a given prefix then stand together,
// starting at lower_bound, and the loop can stop at the first key without it.
std::optional<std::string> validate_shortcut_messages(const MessageMap& messages) {
  for (std::string_view group : SHORTCUT_GROUPS) {
    // Made anew for each group, so two groups may use the same character.
    std::map<std::string, std::string_view> used;  // lower-cased text -> key
    for (auto it = messages.lower_bound(group);
         it != messages.end() && std::string_view(it->first).starts_with(group); ++it) {
      const std::string_view key = it->first;
      const std::string_view trimmed = trim_white_space(it->second);
      size_t pos = 0;
      char32_t c = 0;
      // The first scalar must use up the whole trimmed text. A letter followed by a separate
      // combining accent is two scalars and is refused.
      const bool one = next_scalar(trimmed, pos, c) && pos == trimmed.size();
      // Covers 0x00 to 0x1F and 0x7F to 0x9F. As c starts at 0, it has a defined value here even
      // if no scalar was read.
      const bool control = c <= 0x1F || (c >= 0x7F && c <= 0x9F);
      if (!one || control) return std::string(key) + " must contain one visible keyboard character";
      std::string lower = to_lower_full(trimmed);
      // emplace leaves an existing entry alone, so on a collision at->second is the earlier key.
      // With "Q" under one key and "q" under a later one, both lower to "q" and the second
      // insertion fails.
      const auto [at, fresh] = used.emplace(std::move(lower), key);
      if (!fresh)
        return "shortcut collision in " + std::string(group) + ": " + std::string(at->second) +
               " and " + std::string(key) + " use " + std::string(trimmed);
    }
  }
  return std::nullopt;
}

// The base is only read, and may be null, in which case the document is judged on its own and the
// comparisons are skipped.
Result<LocaleCatalogue, std::string> parse_catalogue(std::string_view text,
                                                     const LocaleCatalogue* base) {
  auto read = read_catalogue_file(text);
  if (!read) return Fail{"invalid JSON/schema: " + read.error()};
  CatalogueFile& file = *read;
  const LocaleFormats& f = file.formats;
  if (file.schema != SCHEMA_ID) return Fail{"unsupported schema " + file.schema};
  if (!is_valid_locale_tag(file.locale)) return Fail{"invalid locale code " + file.locale};
  if (f.decimal_separator == f.grouping_separator)
    return Fail{std::string("decimal and grouping separators must differ")};
  if (f.grouping_size < 1 || f.grouping_size > 4)
    return Fail{std::string("grouping_size must be between 1 and 4")};
  if (is_ascii_digit(f.decimal_separator) || is_ascii_digit(f.grouping_separator) ||
      is_ascii_digit(f.time_separator))
    return Fail{std::string("number and time separators cannot be digits")};
  // The labels matter only for the 12-hour cycle; a 24-hour catalogue may leave them blank.
  if (f.time_cycle == TimeCycle::H12 && (is_blank(f.am) || is_blank(f.pm)))
    return Fail{std::string("12-hour catalogues require non-empty am and pm labels")};
  if (is_blank(file.display_name)) return Fail{std::string("display_name is empty")};
  if (!file.complete)
    return Fail{std::string("catalogue is marked incomplete and is not player-selectable")};
  for (const auto& [key, message] : file.messages)
    if (is_blank(message)) return Fail{std::string("catalogue contains an empty message")};
  if (auto shortcut = validate_shortcut_messages(file.messages)) return Fail{std::move(*shortcut)};
  // The returned families are kept for the comparison with the base below.
  auto families = validate_plural_families(file.messages, file.plural_rule);
  if (!families) return Fail{std::move(families.error())};

  if (base != nullptr) {
    // Families are compared before the plain keys, since collect_message_keys leaves plural keys
    // out and would not notice a missing family. Only stems are compared, so a file may have other
    // branches than the base if its own rule requires them.
    const auto base_families = plural_families(base->messages);
    if (*families != base_families)
      return Fail{"plural-family mismatch; expected " + write_set(base_families) + ", found " +
                  write_set(*families)};
    const auto base_keys = collect_message_keys(base->messages);
    const auto keys = collect_message_keys(file.messages);
    if (keys != base_keys) {
      std::vector<std::string_view> missing;
      std::vector<std::string_view> unknown;
      // set_difference needs both ranges sorted alike, which the two sets provide. With base keys
      // {a, b} and file keys {b, c}, missing is [a] and unknown is [c].
      std::set_difference(base_keys.begin(), base_keys.end(), keys.begin(), keys.end(),
                          std::back_inserter(missing));
      std::set_difference(keys.begin(), keys.end(), base_keys.begin(), base_keys.end(),
                          std::back_inserter(unknown));
      return Fail{"message-key mismatch; missing [" + write_list(missing) + "], unknown [" +
                  write_list(unknown) + "]"};
    }
    // Both key sets are equal by now, so each lookup finds a text on both sides.
    for (std::string_view key : base_keys) {
      const auto expected = placeholder_names(text_of(base->messages, key));
      const auto found = placeholder_names(text_of(file.messages, key));
      if (expected != found) return Fail{placeholder_mismatch(key, expected, found)};
    }
    for (const auto& [key, message] : file.messages) {
      const auto split = split_plural_key(key);
      if (!split) continue;
      // The base's "other" branch is the measure for all branches of the file, because the base
      // may lack the same one: a file's "x.few" is compared with the base's "x.other".
      const auto expected =
          placeholder_names(text_of(base->messages, std::string(split->first) + ".other"));
      const auto found = placeholder_names(message);
      if (expected != found) return Fail{placeholder_mismatch(key, expected, found)};
    }
  }
  // The move must come last, as the sets above view the messages inside file.
  return to_locale_catalogue(std::move(file));
}

}  // namespace velmora::localisation
