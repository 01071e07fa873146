/*
 * Exercises text lookup, placeholder substitution, plural choice and species names through
 * Localiser, and plural_category on its own. Lookup and plural cases run on a fixture of two
 * catalogues whose texts say "base" or "current", so an expected string also tells which catalogue
 * answered. Substitution and species cases use the built-in localiser instead. Case tables are
 * looped under SCOPED_TRACE, so a failure names its row.
 */
#include "localiser.h"

#include <gtest/gtest.h>

#include "plural_rules.h"
#include "test_catalogues.h"

namespace velmora::localisation {
namespace {

using test_support::catalogue;

// Index 0 plays the built-in catalogue, index 1 the current one.
Localiser two_catalogues(PluralRule current_rule) {
  // The keys overlap on purpose: "both" is in each catalogue, "only.base" in the first, and the
  // stem "x" has one and other in the first but only many in the second. A plural lookup can
  // therefore hit either catalogue or miss both. The first catalogue keeps OneOther whatever rule
  // the caller picks for the second.
  return Localiser({catalogue("en-GB", PluralRule::OneOther,
                              {{"only.base", "base text"},
                               {"both", "base both"},
                               {"x.one", "{n} base one"},
                               {"x.other", "{n} base other"}}),
                    catalogue("xx-YY", current_rule,
                              {{"both", "current both"}, {"x.many", "{n} current many"}})},
                   {}, 1);
}

TEST(Localiser, LookupFallsBackFromCurrentToBuiltInToKey) {
  const Localiser loc = two_catalogues(PluralRule::Slavic);
  EXPECT_EQ(loc.translate("both"), "current both");
  EXPECT_EQ(loc.translate("only.base"), "base text");
  EXPECT_EQ(loc.translate("no.such.key"), "no.such.key");
  // A missing key is its own template.
  EXPECT_EQ(loc.translate_with("no {what} here", {{"what", "key"}}), "no key here");
  // No folding or trimming.
  EXPECT_EQ(loc.translate("Both"), "Both");
  // A lookup that trimmed would find the entry and answer "current both"; getting the key back
  // unchanged shows that it missed.
  EXPECT_EQ(loc.translate(" both"), " both");
}

// The call is tested inside a template because there a call that does not compile makes the
// concept false, while in plain code it would stop the build.
template <typename Key>
concept TranslatableKey = requires(const Localiser& l, Key&& key) {
  // Forwarding keeps the value category: a Key of std::string is passed as an rvalue, and
  // std::string& as an lvalue.
  l.translate(std::forward<Key>(key));
};

TEST(Localiser, TranslateViewsStayValidForTheLocalisersLife) {
  // A built-up key would leave the returned view pointing into a dead temporary; that call
  // does not compile, while views of lvalues and literals do.
  static_assert(!TranslatableKey<std::string>);
  static_assert(TranslatableKey<std::string&>);
  static_assert(TranslatableKey<const std::string&>);
  static_assert(TranslatableKey<const char*>);
  static_assert(TranslatableKey<std::string_view>);
  const Localiser loc = two_catalogues(PluralRule::OneOther);
  std::string_view text;
  {
    // The key is destroyed before the text is read, so the view must point at the catalogue's
    // text. This holds only for a key that has a text: a missing key is itself the result, and its
    // view would die with the string.
    std::string key = "both";
    text = loc.translate(key);
  }
  EXPECT_EQ(text, "current both");
}

TEST(Localiser, SubstitutionEdgeCases) {
  // The templates are passed as keys and, having no text of their own, serve as the template. A
  // placeholder runs from "{" to the next "}", so "{{value}}" asks for the name "{value" and
  // leaves one "}" behind. The first argument of a name wins, names are matched with their spaces,
  // inserted values are not scanned again, and an unknown or unclosed placeholder stays as
  // written.
  const Localiser loc = Localiser::builtin();
  const struct {
    const char* tmpl;
    std::vector<MessageArg> args;
    const char* out;
  } cases[] = {
      {"{a} and {b}", {{"a", "1"}, {"a", "2"}}, "1 and {b}"},
      {"{{value}}", {{"value", "5"}}, "{{value}}"},
      {"{{value}}", {{"{value", "5"}}, "5}"},
      {"total {count", {{"count", "3"}}, "total {count"},
      {"{}", {}, "{}"},
      {"{}", {{"", "empty"}}, "empty"},
      {"{a}", {{"a", "{x}"}, {"x", "X"}}, "{x}"},
      {"{ a }", {{"a", "no"}, {" a ", "yes"}}, "yes"},
      {"a } b {c}", {{"c", "C"}}, "a } b C"},
      {"{unused}", {{"other", "v"}}, "{unused}"},
      {"", {{"a", "1"}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tmpl);
    EXPECT_EQ(loc.translate_with(c.tmpl, c.args), c.out);
    std::vector<OwnedMessageArg> owned;
    // Each row runs again with arguments that own their values, and must give the same text.
    for (const MessageArg& a : c.args) owned.push_back({a.name, std::string(a.value)});
    EXPECT_EQ(loc.translate_owned_args(c.tmpl, owned), c.out);
  }
}

TEST(PluralRules, CategoriesForCounts) {
  using C = PluralCategory;
  using R = PluralRule;
  // The rows sit where the rules part. For Slavic the last digit decides, except that endings 11
  // to 14 are many: 21 is one, 111 is many. Polish gives one to 1 alone, so 21 is many. Czech
  // looks at the whole number, so 22 is other where Polish says few. Arabic goes by the last two
  // digits from 3 up: 110 ends in 10 and is few, 199 is many, 102 is other. UINT64_MAX ends in 15,
  // hence many.
  const struct {
    R rule;
    uint64_t n;
    C category;
  } cases[] = {
      {R::OtherOnly, 1, C::Other}, {R::OneOther, 0, C::Other},
      {R::OneOther, 1, C::One},    {R::OneOther, 2, C::Other},
      {R::French, 0, C::One},      {R::French, 1, C::One},
      {R::French, 2, C::Other},    {R::Slavic, 1, C::One},
      {R::Slavic, 21, C::One},     {R::Slavic, 101, C::One},
      {R::Slavic, 11, C::Many},    {R::Slavic, 111, C::Many},
      {R::Slavic, 2, C::Few},      {R::Slavic, 22, C::Few},
      {R::Slavic, 104, C::Few},    {R::Slavic, 12, C::Many},
      {R::Slavic, 13, C::Many},    {R::Slavic, 14, C::Many},
      {R::Slavic, 112, C::Many},   {R::Slavic, 0, C::Many},
      {R::Slavic, 5, C::Many},     {R::Slavic, 20, C::Many},
      {R::Polish, 1, C::One},      {R::Polish, 21, C::Many},
      {R::Polish, 22, C::Few},     {R::Polish, 12, C::Many},
      {R::Polish, 0, C::Many},     {R::Czech, 0, C::Other},
      {R::Czech, 1, C::One},       {R::Czech, 2, C::Few},
      {R::Czech, 4, C::Few},       {R::Czech, 5, C::Other},
      {R::Czech, 22, C::Other},    {R::Arabic, 0, C::Zero},
      {R::Arabic, 1, C::One},      {R::Arabic, 2, C::Two},
      {R::Arabic, 3, C::Few},      {R::Arabic, 110, C::Few},
      {R::Arabic, 11, C::Many},    {R::Arabic, 199, C::Many},
      {R::Arabic, 100, C::Other},  {R::Arabic, 101, C::Other},
      {R::Arabic, 102, C::Other},  {R::Slavic, UINT64_MAX, C::Many},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "rule=" << int(c.rule) << " n=" << c.n);
    EXPECT_EQ(plural_category(c.rule, c.n), c.category);
  }
}

TEST(Localiser, PluralUsesCurrentRuleThenFallsBackPerCategory) {
  const Localiser slavic = two_catalogues(PluralRule::Slavic);
  // 5 is "many": present in the current catalogue.
  EXPECT_EQ(slavic.translate_plural("x", 5, {{"n", "5"}}), "5 current many");
  // 1 is "one": missing in the current catalogue, found in the built-in one.
  EXPECT_EQ(slavic.translate_plural("x", 1, {{"n", "1"}}), "1 base one");
  // 2 is "few": missing in both, so the key itself.
  EXPECT_EQ(slavic.translate_plural("x", 2, {{"n", "2"}}), "x.few");
  // The count is not an implicit argument.
  EXPECT_EQ(slavic.translate_plural("x", 5, {}), "{n} current many");
  const std::vector<OwnedMessageArg> owned = {{"n", "21"}};
  // 21 is one under the Slavic rule but other under the built-in catalogue's OneOther, so this
  // text shows that the current rule picks the category even when the built-in catalogue supplies
  // the words.
  EXPECT_EQ(slavic.translate_plural("x", 21, owned), "21 base one");
}

TEST(Localiser, SpeciesDisplayName) {
  const Localiser loc = Localiser::builtin();
  // Ids are matched exactly: an underscore for the hyphen, a capital or an empty id all end at the
  // unknown text.
  const struct {
    const char* id;
    const char* name;
  } cases[] = {{"lasius-niger", "Black garden ant"},
               {"lasius_niger", "unknown species"},
               {"Lasius-niger", "unknown species"},
               {"", "unknown species"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(species_display_name(loc, c.id), c.name);
  }
}

TEST(LocaliserDeathTest, CurrentOutOfRangeStops) {
  // The index must be below the number of catalogues, so an empty list has no valid index, not
  // even 0. The second case is the first index past a list of one.
  EXPECT_DEATH(Localiser({}, {}, 0), "localiser current catalogue is in range");
  EXPECT_DEATH(Localiser({catalogue("en-GB", PluralRule::OneOther, {})}, {}, 1),
               "localiser current catalogue is in range");
}

}  // namespace
}  // namespace velmora::localisation
