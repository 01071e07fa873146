/*
 * Chooses a plural category for a count by comparisons and remainders, and lists the categories a
 * rule's family must supply. The two switches have to agree: whatever plural_category can return
 * for a rule must stand in that rule's required list, or validation would let through a family
 * with a gap.
 */
#include "plural_rules.h"

#include <array>

namespace velmora::localisation {

namespace {

// Indexed by the numeric value of PluralCategory, and category_from_word casts the index back, so
// the order must follow the enum.
constexpr std::array<std::string_view, 6> CATEGORY_WORDS = {"zero", "one",  "two",
                                                            "few",  "many", "other"};

using C = PluralCategory;
constexpr C OTHER_ONLY[] = {C::Other};
constexpr C ONE_OTHER[] = {C::One, C::Other};
constexpr C SLAVIC[] = {C::One, C::Few, C::Many, C::Other};
constexpr C CZECH[] = {C::One, C::Few, C::Other};
constexpr C ARABIC[] = {C::Zero, C::One, C::Two, C::Few, C::Many, C::Other};

// n mod 10 in 2..4 with n mod 100 outside 12..14.
bool slavic_few(uint64_t n) {
  const uint64_t units = n % 10;
  const uint64_t tens = n % 100;
  return units >= 2 && units <= 4 && !(tens >= 12 && tens <= 14);
}

}  // namespace

std::string_view category_word(PluralCategory category) {
  return CATEGORY_WORDS[static_cast<size_t>(category)];
}

std::optional<PluralCategory> category_from_word(std::string_view word) {
  for (size_t i = 0; i < CATEGORY_WORDS.size(); ++i)
    if (CATEGORY_WORDS[i] == word) return static_cast<PluralCategory>(i);
  return std::nullopt;
}

PluralCategory plural_category(PluralRule rule, uint64_t n) {
  switch (rule) {
    case PluralRule::OtherOnly:
      return C::Other;
    case PluralRule::OneOther:
      return n == 1 ? C::One : C::Other;
    case PluralRule::French:
      // Zero takes the singular here, while OneOther gives Other for it.
      return n <= 1 ? C::One : C::Other;
    case PluralRule::Slavic:
      // This rule never yields "other"; the family still carries it for validation.
      if (n % 10 == 1 && n % 100 != 11) return C::One;
      // 22 gives Few, while 11, 12 and 25 give Many.
      return slavic_few(n) ? C::Few : C::Many;
    case PluralRule::Polish:
      // Only 1 itself is One: 21, which is One under Slavic, ends as Many here.
      if (n == 1) return C::One;
      return slavic_few(n) ? C::Few : C::Many;
    case PluralRule::Czech:
      if (n == 1) return C::One;
      return (n >= 2 && n <= 4) ? C::Few : C::Other;
    case PluralRule::Arabic: {
      if (n == 0) return C::Zero;
      if (n == 1) return C::One;
      if (n == 2) return C::Two;
      // 103 gives Few and 111 gives Many; 100, 101 and 102 leave 0 to 2 and fall through to Other,
      // since the exact counts 0, 1 and 2 have already returned.
      const uint64_t tens = n % 100;
      if (tens >= 3 && tens <= 10) return C::Few;
      if (tens >= 11) return C::Many;
      return C::Other;
    }
  }
  return C::Other;
}

std::span<const PluralCategory> required_categories(PluralRule rule) {
  switch (rule) {
    case PluralRule::OtherOnly:
      return OTHER_ONLY;
    case PluralRule::OneOther:
    case PluralRule::French:
      return ONE_OTHER;
    case PluralRule::Slavic:
    case PluralRule::Polish:
      return SLAVIC;
    case PluralRule::Czech:
      return CZECH;
    case PluralRule::Arabic:
      return ARABIC;
  }
  return OTHER_ONLY;
}

}  // namespace velmora::localisation
