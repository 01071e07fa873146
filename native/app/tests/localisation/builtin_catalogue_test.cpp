/*
 * Pins down the built-in British English catalogue from four sides: its parsed header and number
 * formats, the opening bytes of its document, rules that every message must obey, and a sample of
 * exact texts. The rules test walks all messages once, gathering plural families and shortcut
 * texts as it goes, and judges the families after the walk, when both forms of each have been
 * seen.
 */
#include "builtin_catalogue.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "localiser.h"
#include "placeholders.h"
#include "plural_rules.h"
#include "unicode_text.h"

namespace velmora::localisation {
namespace {

TEST(BuiltinCatalogue, HeaderAndFormats) {
  const LocaleCatalogue c = builtin_catalogue();
  EXPECT_EQ(c.code, "en-GB");
  EXPECT_EQ(c.display_name, "English (United Kingdom)");
  EXPECT_EQ(c.direction, TextDirection::Ltr);
  EXPECT_EQ(c.plural_rule, PluralRule::OneOther);
  EXPECT_EQ(c.decimal_separator, U'.');
  EXPECT_EQ(c.grouping_separator, U',');
  EXPECT_EQ(c.grouping_size, 3);
  EXPECT_EQ(c.time_cycle, TimeCycle::H24);
  EXPECT_EQ(c.time_separator, U':');
  EXPECT_EQ(c.am, "am");
  EXPECT_EQ(c.pm, "pm");
  EXPECT_EQ(c.temperature_scale, TemperatureScale::Celsius);
  EXPECT_EQ(c.distance_system, DistanceSystem::Metric);
}

TEST(BuiltinCatalogue, DocumentKeepsTheHeaderOrderAndIndentation) {
  // Compares raw text, since parsing would hide a change in key order or indentation. Only the
  // beginning is compared, up to the first entry of the formats.
  EXPECT_TRUE(builtin_catalogue_document().starts_with(
      "{\n  \"schema\": \"velmora.locale.v1\",\n  \"locale\": \"en-GB\",\n"
      "  \"display_name\": \"English (United Kingdom)\",\n  \"direction\": \"ltr\",\n"
      "  \"plural_rule\": \"one-other\",\n  \"formats\": {\n"
      "    \"decimal_separator\": \".\",\n"));
}

// Every "{" opens a placeholder of lower-case letters, digits and "_" closed by the next "}",
// and no "}" stands alone.
bool braces_are_placeholders(std::string_view text) {
  // `pos` is the start of the text not yet examined, and it is always outside a placeholder. In
  // "{count} ants match" the brace at 0 closes at 6, and the scan resumes at 7.
  size_t pos = 0;
  while (pos < text.size()) {
    const char c = text[pos];
    // The closing brace of a placeholder is jumped over below, so one met here has no partner.
    if (c == '}') return false;
    if (c != '{') {
      ++pos;
      continue;
    }
    const size_t close = text.find('}', pos + 1);
    // Refuses an opening brace that is never closed, and the empty "{}", where the closing brace
    // follows at once.
    if (close == std::string_view::npos || close == pos + 1) return false;
    for (size_t i = pos + 1; i < close; ++i) {
      const char n = text[i];
      // This also refuses nesting: in "{a{b}" the first closing brace is at 4, and the second "{"
      // lies among the characters checked.
      if (!((n >= 'a' && n <= 'z') || (n >= '0' && n <= '9') || n == '_')) return false;
    }
    pos = close + 1;
  }
  return true;
}

TEST(BuiltinCatalogue, TextsObeyTheCatalogueRules) {
  const LocaleCatalogue c = builtin_catalogue();
  std::map<std::string, std::set<std::string>> families;  // stem -> categories
  std::map<std::string, std::map<std::string, std::string>> shortcut_groups;
  for (const auto& [key, text] : c.messages) {
    SCOPED_TRACE(key);
    EXPECT_FALSE(is_blank(text));
    EXPECT_TRUE(braces_are_placeholders(text)) << text;
    const size_t dot = key.rfind('.');
    // An assertion, not an expectation, because the substr calls below need a real position.
    ASSERT_NE(dot, std::string::npos);
    // A last segment that is a plural category word marks a family: "terminal.query.count.one"
    // adds "one" to "terminal.query.count".
    if (category_from_word(std::string_view(key).substr(dot + 1)))
      families[key.substr(0, dot)].insert(key.substr(dot + 1));
    for (const char* group : {"shortcut.startup.", "shortcut.taskbar.", "shortcut.formicarium."}) {
      if (key.starts_with(group)) {
        // Trimmed and lower-cased, so "Q" and " q " count as the same shortcut. Groups are kept
        // apart, and the same text may therefore serve in two of them.
        const std::string lower = to_lower_full(trim_white_space(text));
        // emplace reports false when the text is already taken in this group; the trace names the
        // second key.
        EXPECT_TRUE(shortcut_groups[group].emplace(lower, key).second) << "collides: " << lower;
      }
    }
  }
  // A group enters the map with its first shortcut, so three entries prove that no prefix matched
  // nothing. The family count below is exact too and must be changed when a plural message is
  // added or removed.
  EXPECT_EQ(shortcut_groups.size(), 3u);
  EXPECT_EQ(families.size(), 6u);
  for (const auto& [stem, categories] : families) {
    SCOPED_TRACE(stem);
    // The one-other rule uses exactly these two forms, so a missing one fails, and so does an
    // extra one.
    EXPECT_EQ(categories, (std::set<std::string>{"one", "other"}));
    // Both forms must name the same placeholders, because a caller passes one set of arguments
    // before the count decides which form is used.
    EXPECT_EQ(placeholder_names(c.messages.at(stem + ".one")),
              placeholder_names(c.messages.at(stem + ".other")));
  }
}

TEST(BuiltinCatalogue, SpotChecksOfGivenTexts) {
  // Only the built-in catalogue is consulted, so locale files on the machine cannot change the
  // result.
  const Localiser loc = Localiser::builtin();
  const struct {
    const char* key;
    const char* text;
  } cases[] = {
      {"common.multiplier", "{value}x"},
      {"common.selected", "{label} (on)"},
      {"common.absent", "-"},
      {"common.yes", "yes"},
      {"common.no", "no"},
      {"common.compact_separator", " / "},
      {"common.list_separator", ", "},
      {"common.detail_separator", "; "},
      {"common.sentence_separator", ". "},
      {"common.title_body", "{title}: {body}"},
      {"common.percentage", "{value}%"},
      {"common.close_compact", "x"},
      {"shortcut.startup.real", "n"},
      {"shortcut.taskbar.quit", "q"},
      {"shortcut.formicarium.brush_larger_alternate", "]"},
      {"number.negative", "-{value}"},
      {"unit.temperature.celsius", "{value} deg C"},
      {"unit.temperature.fahrenheit", "{value} deg F"},
      {"wizard.species.lasius_niger", "Black garden ant"},
      {"terminal.inspect.unknown_species", "unknown species"},
      {"terminal.persistence.saved_to_disk", "named save `{name}` written atomically to disk"},
      {"causal.outcome.death", "Death"},
      {"world.event.cause.soldier_defence", "guard defence"},
      {"terminal.explain.missing", "{indent}#{id} missing from retained history"},
      {"terminal.query.count.one", "{count} ant matches"},
      {"terminal.query.count.other", "{count} ants match"},
      {"terminal.help.command_group", "{group}: {commands}"},
      {"legend.entry.ground_beetle", "Ground Beetle"},
      {"formicarium.predator.wolf_spider", "wolf spider"},
      {"weather.rain", "RAIN"},
      {"audit.stage.applied", "applied"},
      {"brood.stage.larva", "Larva"},
      {"ant.activity.surface_search", "Searching the surface"},
      {"chart.span.days", "DAYS"},
      {"wizard.biome.heath", "Sandy heath"},
      {"terminal.world_started", "World started"},
      {"terminal.help.authority.simulation", "simulation mutation"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // translate fills in nothing, which is why the expected texts keep their placeholders.
    EXPECT_EQ(loc.translate(c.key), c.text);
  }
}

}  // namespace
}  // namespace velmora::localisation
