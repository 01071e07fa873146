/*
 * Checks the catalogue of fields a query may use, which depends on the subject family and on
 * whether the field filters, sorts or groups. One part compares whole lists in order, another the
 * descriptions at chosen positions, and the last the resolver that turns a typed word into a
 * canonical field name. The same family and usage rules govern both the lists and the resolver, so
 * a name valid for filtering may be missing for sorting or grouping.
 */
#include "query_fields.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace velmora::command {
namespace {

// Reduces the fields to their names in catalogue order, so one vector comparison catches a
// missing, extra or moved field. The views point at the catalogue's own text, which has to outlive
// the result.
std::vector<std::string_view> names(std::span<const QueryField> fields) {
  std::vector<std::string_view> out;
  for (const QueryField& f : fields) out.push_back(f.name);
  return out;
}

// Order matters as well as content, because field errors in the query grammar list these names as
// the expected words.
TEST(QueryFieldCatalogue, ListsInMessageOrder) {
  // Filtering has 29 ant fields. Sorting has 26 of them, since lifespan, food_memory and
  // water_memory drop out.
  const std::vector<std::string_view> ant_where = {"energy",
                                                   "health",
                                                   "hydration",
                                                   "crop",
                                                   "starving_ticks",
                                                   "dehydrated_ticks",
                                                   "rest_ticks",
                                                   "infection_ticks",
                                                   "bioburden",
                                                   "immune_reserve",
                                                   "boldness",
                                                   "lineage",
                                                   "colony",
                                                   "age",
                                                   "lifespan",
                                                   "food_memory",
                                                   "water_memory",
                                                   "distance_walked",
                                                   "food_delivered",
                                                   "soil_moved",
                                                   "brood_moved",
                                                   "corpses_removed",
                                                   "grooming_sessions",
                                                   "infections_caught",
                                                   "infections_survived",
                                                   "drinking_visits",
                                                   "trail_deposits",
                                                   "alarm_deposits",
                                                   "predator_assists"};
  // Sorting puts "age" before "lineage" and has no lifespan or memories.
  const std::vector<std::string_view> ant_sort = {"energy",
                                                  "health",
                                                  "hydration",
                                                  "crop",
                                                  "starving_ticks",
                                                  "dehydrated_ticks",
                                                  "rest_ticks",
                                                  "infection_ticks",
                                                  "bioburden",
                                                  "immune_reserve",
                                                  "boldness",
                                                  "age",
                                                  "lineage",
                                                  "colony",
                                                  "distance_walked",
                                                  "food_delivered",
                                                  "soil_moved",
                                                  "brood_moved",
                                                  "corpses_removed",
                                                  "grooming_sessions",
                                                  "infections_caught",
                                                  "infections_survived",
                                                  "drinking_visits",
                                                  "trail_deposits",
                                                  "alarm_deposits",
                                                  "predator_assists"};
  // One list serves the item families for both filtering and sorting: the rows below expect it for
  // `food` without a usage and for `Alates` with `sort`.
  const std::vector<std::string_view> item_where = {
      "id", "quantity", "decay", "boldness", "lineage", "claimant", "origin", "x", "y"};
  // No usage means filtering, and so does a usage word that is neither `sort` nor `group`:
  // `anything` and `SORT` both give the filter list. Family words, unlike usage words, ignore
  // case. A family that can't be queried, or an unknown word such as `broods`, gives an empty list
  // instead of an error.
  const struct {
    const char* family;
    std::optional<std::string_view> usage;
    std::vector<std::string_view> fields;
  } cases[] = {
      {"ants", std::nullopt, ant_where},
      {"Ant", "where", ant_where},
      {"ants", "anything", ant_where},
      {"ants", "sort", ant_sort},
      {"ants", "group", {"role", "class", "lineage", "colony"}},
      {"ants", "SORT", ant_where},  // usage words are exact
      {"brood", std::nullopt, {"id", "condition", "care_debt", "colony", "x", "y"}},
      {"brood", "sort", {"id", "condition", "care_debt", "colony", "x", "y"}},
      {"brood", "group", {"stage", "colony", "alate"}},
      {"food", std::nullopt, item_where},
      {"Alates", "sort", item_where},
      {"corpses", "group", {"kind", "claimant", "origin"}},
      {"predators", "sort", {"id", "health", "age", "x", "y"}},
      {"predator", "group", {"kind"}},
      {"broods", std::nullopt, {}},
      {"queen", std::nullopt, {}},
      {"chamber", "group", {}},
  };
  for (const auto& c : cases) {
    // An empty usage prints as `(none)`, which tells it apart from a row that passes the word
    // `where`.
    SCOPED_TRACE(testing::Message() << c.family << " " << c.usage.value_or("(none)"));
    EXPECT_EQ(names(query_field_catalogue(c.family, c.usage)), c.fields);
  }
}

// Spot checks by position guard against a description shifting to a neighbouring field, which the
// name lists alone would not show.
TEST(QueryFieldCatalogue, DescriptionsTravelWithTheFields) {
  const auto sort = query_field_catalogue("ants", "sort");
  // Checked with ASSERT because the lines below index up to 25, the last valid position for 26
  // fields.
  ASSERT_EQ(sort.size(), 26u);
  // Position 11 tells the two ant lists apart: it is `age` for sorting but `lineage` for
  // filtering.
  EXPECT_EQ(sort[11].name, "age");
  EXPECT_EQ(sort[11].description, "age in simulation ticks");
  EXPECT_EQ(sort[25].description, "lifetime predator kill assists");
  // The position is that of `alate` in the grouping list of stage, colony, alate.
  EXPECT_EQ(query_field_catalogue("brood", "group")[2].description, "reproductive brood state");
  EXPECT_EQ(query_field_catalogue("items", std::nullopt)[1].description, "remaining units");
  EXPECT_EQ(query_field_catalogue("predators", "group")[0].description, "predator species");
}

// A typed name is matched without regard to case and with hyphens read as underscores, so
// `Starving-Ticks` gives `starving_ticks`; spaces are neither trimmed nor folded. The result is
// the canonical name, or empty when the field is not available for that family and usage.
TEST(QueryFieldCatalogue, ResolveFieldNames) {
  // Left empty on purpose, since an absent usage selects the filter fields.
  const std::optional<std::string_view> where;
  // Aliases obey the same limits as the names they stand for. `food_hint` becomes `food_memory`
  // when filtering, but `food-hint` fails for sorting because that list has no such field. They
  // also depend on the family: `HP` means health for predators, while `hp` is unknown for ants.
  // Grouping has its own words, so `reproductive` gives `alate` for brood there and nothing when
  // filtering.
  const struct {
    TargetKind family;
    std::optional<std::string_view> usage;
    const char* typed;
    std::optional<std::string_view> field;
  } cases[] = {
      {TargetKind::Ant, where, "Starving-Ticks", "starving_ticks"},
      {TargetKind::Ant, where, "STARVING_TICKS", "starving_ticks"},
      {TargetKind::Ant, where, "starving ticks", std::nullopt},
      {TargetKind::Ant, where, " energy", std::nullopt},
      {TargetKind::Ant, where, "lifespan", "lifespan"},
      {TargetKind::Ant, "sort", "lifespan", std::nullopt},
      {TargetKind::Ant, where, "food_hint", "food_memory"},
      {TargetKind::Ant, "sort", "food-hint", std::nullopt},
      {TargetKind::Ant, "sort", "water_memory", std::nullopt},
      {TargetKind::Ant, "group", "role", "role"},
      {TargetKind::Ant, where, "class", std::nullopt},
      {TargetKind::Ant, where, "colony-id", "colony"},
      {TargetKind::Ant, "sort", "colony-id", "colony"},
      {TargetKind::Ant, "group", "Colony-ID", "colony"},
      {TargetKind::Ant, where, "burden", "bioburden"},
      {TargetKind::Ant, where, "hp", std::nullopt},
      {TargetKind::Brood, where, "care-debt-ticks", "care_debt"},
      {TargetKind::Brood, "sort", "care-debt-ticks", "care_debt"},
      {TargetKind::Brood, "group", "care-debt-ticks", std::nullopt},
      {TargetKind::Brood, "group", "reproductive", "alate"},
      {TargetKind::Brood, where, "reproductive", std::nullopt},
      {TargetKind::Food, where, "units", "quantity"},
      {TargetKind::Corpse, "sort", "units", "quantity"},
      {TargetKind::Item, "group", "type", "kind"},
      {TargetKind::Item, where, "type", std::nullopt},
      {TargetKind::Item, where, "kind", std::nullopt},
      {TargetKind::Item, where, "origin-colony", "origin"},
      {TargetKind::Predator, where, "HP", "health"},
      {TargetKind::Predator, "sort", "age-ticks", "age"},
      {TargetKind::Predator, where, "type", std::nullopt},
      {TargetKind::Predator, "group", "kind", "kind"},
      {TargetKind::Predator, where, "kind", std::nullopt},
      {TargetKind::Chamber, where, "id", std::nullopt},
      {TargetKind::Queen, where, "energy", std::nullopt},
      {TargetKind::Entity, "group", "kind", std::nullopt},
  };
  for (const auto& c : cases) {
    // The family is printed as its enum number, and an empty usage as `where`, so a failing row
    // can be found by all three inputs.
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.family) << " "
                                    << c.usage.value_or("where") << " " << c.typed);
    // Compares optionals, so a refused name has to come back empty and not as an empty string.
    EXPECT_EQ(resolve_query_field(c.family, c.usage, c.typed), c.field);
  }
}

}  // namespace
}  // namespace velmora::command
