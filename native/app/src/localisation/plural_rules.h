#pragma once
// Plural categories and the rules that choose one for a count.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "locale_catalogue.h"

namespace velmora::localisation {

enum class PluralCategory : uint8_t { Zero = 0, One = 1, Two = 2, Few = 3, Many = 4, Other = 5 };

// "zero", "one", "two", "few", "many" or "other".
std::string_view category_word(PluralCategory category);
// The category a word names, compared exactly (lower case only).
std::optional<PluralCategory> category_from_word(std::string_view word);

// The category that `rule` gives for the count n.
PluralCategory plural_category(PluralRule rule, uint64_t n);

// The categories every plural family of a catalogue with this rule must provide, in the order
// they are checked.
std::span<const PluralCategory> required_categories(PluralRule rule);

}  // namespace velmora::localisation
