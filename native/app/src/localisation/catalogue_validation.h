#pragma once
// Catalogue validation: a catalogue document becomes a LocaleCatalogue only when it reads and
// passes a fixed sequence of checks; the first failing check's fixed English text is the
// result. Against a base catalogue, a file must also agree with it in keys, plural families
// and placeholders, so that any lookup a program makes has a text of the same shape.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "locale_catalogue.h"
#include "result.h"

namespace velmora::localisation {

// The document read and validated, against `base` when given (the built-in catalogue).
Result<LocaleCatalogue, std::string> parse_catalogue(std::string_view text,
                                                     const LocaleCatalogue* base);

// (stem, category) when the part after the key's last full stop is a category word.
std::optional<std::pair<std::string_view, std::string_view>> split_plural_key(std::string_view key);
// The stems of all plural keys, and all other keys; views into the map's keys.
std::set<std::string_view> plural_families(const MessageMap& messages);
std::set<std::string_view> collect_message_keys(const MessageMap& messages);

// The family set when every family has the branches its rule requires, no others, and the
// placeholders of its "other" branch in each; otherwise the failure text.
Result<std::set<std::string_view>, std::string> validate_plural_families(const MessageMap& messages,
                                                                         PluralRule rule);
// Each shortcut group maps keys to distinct single visible characters, compared lower-cased.
std::optional<std::string> validate_shortcut_messages(const MessageMap& messages);

// A language subtag of 2 or 3 lower-case letters, then any number of script (Xxxx) and region
// (XX) subtags, separated by "-".
bool is_valid_locale_tag(std::string_view tag);

}  // namespace velmora::localisation
