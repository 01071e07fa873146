/*
 * Checks how a typed word resolves to the name of a habitat field or of a metric of one target
 * kind. Lookups ignore case and return the hyphenated name, or nothing for a word that does not
 * belong. Tables of words cover aliases and refusals, while the published name lists are fed back
 * through the lookups.
 */
#include "watch_fields.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora::command {
namespace {

TEST(WatchFields, HabitatFieldWords) {
  const struct {
    const char* typed;
    std::optional<std::string_view> field;
  } cases[] = {
      {"oxygen", "oxygen"},
      {"CO2", "carbon-dioxide"},
      {"Carbon_Dioxide", "carbon-dioxide"},
      {"SOIL_STRESS", "soil-stress"},
      {"Depth", "topology-depth"},
      {"topology_depth", "topology-depth"},
      {"pheromone-nest", "pheromone-nest"},
      // Overlay words are a different set.
      {"trails", std::nullopt},
      {"pheromone", std::nullopt},
      {"temp", std::nullopt},
      {"nest", std::nullopt},
      {"contamination", std::nullopt},
      {"none", std::nullopt},
      {"soil stress", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(habitat_field(c.typed), c.field);
  }
  // The count is checked first because the loop below would pass on an empty list; it also fails
  // when a field is added without updating this test.
  EXPECT_EQ(habitat_field_names().size(), 12u);
  for (std::string_view name : habitat_field_names()) EXPECT_EQ(habitat_field(name), name);
}

TEST(WatchFields, MetricsAcceptKebabAndSnakeForms) {
  const struct {
    TargetKind kind;
    // Chamber and Entity expect 0, so their loop body never runs and the size check is their whole
    // test here.
    size_t count;
  } kinds[] = {{TargetKind::Ant, 36},     {TargetKind::Queen, 36},  {TargetKind::Brood, 6},
               {TargetKind::Food, 9},     {TargetKind::Corpse, 9},  {TargetKind::Item, 9},
               {TargetKind::Predator, 5}, {TargetKind::Chamber, 0}, {TargetKind::Entity, 0}};
  for (const auto& k : kinds) {
    SCOPED_TRACE(static_cast<int>(k.kind));
    const auto names = watch_metric_names(k.kind);
    EXPECT_EQ(names.size(), k.count);
    for (std::string_view name : names) {
      // A name such as food-delivered is tried as food_delivered and as FOOD-DELIVERED; both must
      // give back the hyphenated form.
      std::string snake(name), upper(name);
      for (char& ch : snake)
        if (ch == '-') ch = '_';
      for (char& ch : upper)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
      EXPECT_EQ(watch_metric(k.kind, name), name);
      EXPECT_EQ(watch_metric(k.kind, snake), name);
      EXPECT_EQ(watch_metric(k.kind, upper), name);
    }
  }
}

// One word can mean different metrics: Species is kind for a predator but species for an ant.
// Aliases do not gain both separators automatically: rest_ticks_left resolves, rest-ticks-left
// does not.
TEST(WatchFields, MetricAliasesBelongToTheirKinds) {
  using T = TargetKind;
  const struct {
    TargetKind kind;
    const char* typed;
    std::optional<std::string_view> metric;
  } cases[] = {
      {T::Predator, "HP", "health"},
      {T::Predator, "Species", "kind"},
      {T::Ant, "Species", "species"},
      {T::Brood, "health", "condition"},
      {T::Item, "units", "quantity"},
      {T::Item, "unit", std::nullopt},
      {T::Corpse, "Origin-Colony", "origin"},
      {T::Food, "claimant_colony", "claimant"},
      {T::Ant, "rest_ticks_left", "rest-ticks"},
      {T::Ant, "rest-ticks-left", std::nullopt},
      {T::Queen, "defence", "predator-assists"},
      {T::Ant, "defense", std::nullopt},
      {T::Ant, "food", "food-delivered"},
      {T::Ant, "Colony-ID", "colony"},
      {T::Ant, "caste", "class"},
      {T::Ant, "water_hint", "water-memory"},
      {T::Ant, "hp", std::nullopt},
      {T::Brood, "type", std::nullopt},
      {T::Predator, "type", std::nullopt},
      {T::Chamber, "x", std::nullopt},
      {T::Entity, "kind", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(watch_metric(c.kind, c.typed), c.metric);
  }
}

}  // namespace
}  // namespace velmora::command
