/*
 * Resolves typed words to canonical habitat field and metric names. Each lookup folds the word to
 * lower case, tries the canonical names first and then an alias table, and gives no value if both
 * fail. Metric lookups first choose their tables by subject kind, because the same word can mean
 * different things for different kinds. The results are views of constant tables in static
 * storage, so callers may keep them without copying.
 */
#include "watch_fields.h"

#include <string>

#include "ascii_text.h"

namespace velmora::command {
namespace {

constexpr std::string_view HABITAT_FIELDS[] = {
    "moisture",     "temperature",        "oxygen",          "carbon-dioxide",  "soil-stress",
    "organic-load", "microbial-pressure", "pheromone-trail", "pheromone-alarm", "pheromone-nest",
    "activity",     "topology-depth",
};

// The canonical text must be spelled exactly like an entry in the matching name list. Nothing
// checks this, and a misspelled one would be returned to the caller as if it were a real name.
struct MetricAlias {
  std::string_view typed;  // lower case
  std::string_view canonical;
};

// The snake forms are spelled out because habitat_field compares exactly. A new field with a
// hyphen needs its own underscore entry here, unlike a metric, where equals_kebab_or_snake covers
// it.
constexpr MetricAlias HABITAT_ALIASES[] = {
    {"carbon_dioxide", "carbon-dioxide"},
    {"co2", "carbon-dioxide"},
    {"soil_stress", "soil-stress"},
    {"organic_load", "organic-load"},
    {"microbial_pressure", "microbial-pressure"},
    {"pheromone_trail", "pheromone-trail"},
    {"pheromone_alarm", "pheromone-alarm"},
    {"pheromone_nest", "pheromone-nest"},
    {"topology_depth", "topology-depth"},
    {"depth", "topology-depth"},
};

// Used for both ants and queens. The order is visible to users, so a new metric's place in the
// list matters.
constexpr std::string_view ANT_METRICS[] = {
    "energy",
    "health",
    "hydration",
    "crop",
    "starving-ticks",
    "dehydrated-ticks",
    "rest-ticks",
    "infected",
    "infection-ticks",
    "bioburden",
    "immune-reserve",
    "activity",
    "role",
    "class",
    "species",
    "colony",
    "lineage",
    "age",
    "boldness",
    "carrying-brood",
    "carrying-corpse",
    "food-memory",
    "water-memory",
    "dig-target",
    "distance-walked",
    "food-delivered",
    "soil-moved",
    "brood-moved",
    "corpses-removed",
    "grooming-sessions",
    "infections-caught",
    "infections-survived",
    "drinking-visits",
    "trail-deposits",
    "alarm-deposits",
    "predator-assists",
};
constexpr std::string_view BROOD_METRICS[] = {"stage", "condition", "care-debt", "fed", "x", "y"};
// Shared by food, corpse and item subjects, so a name added here becomes accepted for all three.
constexpr std::string_view ITEM_METRICS[] = {"kind",     "quantity", "decay", "boldness", "lineage",
                                             "claimant", "origin",   "x",     "y"};
constexpr std::string_view PREDATOR_METRICS[] = {"kind", "health", "age", "x", "y"};

// Aliases are matched exactly after folding, so the underscore rule for metric names does not
// apply to them. That is why "colony-id" and "colony_id" both appear.
constexpr MetricAlias ANT_METRIC_ALIASES[] = {
    {"alarm", "alarm-deposits"},
    {"brood", "brood-moved"},
    {"burden", "bioburden"},
    {"caste", "class"},
    {"colony-id", "colony"},
    {"colony_id", "colony"},
    {"corpses", "corpses-removed"},
    {"defence", "predator-assists"},
    {"dehydrated", "dehydrated-ticks"},
    {"distance", "distance-walked"},
    {"drinking", "drinking-visits"},
    {"food", "food-delivered"},
    {"food-hint", "food-memory"},
    {"food_hint", "food-memory"},
    {"grooming", "grooming-sessions"},
    {"immune", "immune-reserve"},
    {"infection", "infection-ticks"},
    {"infections", "infections-caught"},
    {"lineage-id", "lineage"},
    {"lineage_id", "lineage"},
    {"rest", "rest-ticks"},
    {"rest_ticks_left", "rest-ticks"},
    {"soil", "soil-moved"},
    {"starving", "starving-ticks"},
    {"trail", "trail-deposits"},
    {"water-hint", "water-memory"},
    {"water_hint", "water-memory"},
};
// "health" is a metric in its own right for ants and predators, but for brood it leads to
// "condition".
constexpr MetricAlias BROOD_METRIC_ALIASES[] = {{"health", "condition"}};
constexpr MetricAlias ITEM_METRIC_ALIASES[] = {
    {"type", "kind"},
    {"units", "quantity"},
    {"origin-colony", "origin"},
    {"origin_colony", "origin"},
    {"claimant-colony", "claimant"},
    {"claimant_colony", "claimant"},
};
// "species" means "kind" here, while for ants it is a separate metric. Merging the alias tables
// would break one of the two.
constexpr MetricAlias PREDATOR_METRIC_ALIASES[] = {{"hp", "health"}, {"species", "kind"}};

// Must group the kinds the same way as watch_metric_names; otherwise an alias could resolve to a
// metric that its kind does not list.
std::span<const MetricAlias> metric_aliases(TargetKind kind) {
  switch (kind) {
    case TargetKind::Ant:
    case TargetKind::Queen:
      return ANT_METRIC_ALIASES;
    case TargetKind::Brood:
      return BROOD_METRIC_ALIASES;
    case TargetKind::Food:
    case TargetKind::Corpse:
    case TargetKind::Item:
      return ITEM_METRIC_ALIASES;
    case TargetKind::Predator:
      return PREDATOR_METRIC_ALIASES;
    case TargetKind::Chamber:
    case TargetKind::Entity:
    case TargetKind::None:
      break;
  }
  // An empty span makes the alias loop in watch_metric do nothing, so these kinds need no special
  // case there.
  return {};
}

// "starving-ticks" also answers to "starving_ticks".
bool equals_kebab_or_snake(std::string_view folded, std::string_view kebab) {
  // Besides rejecting words of another length, this keeps folded[i] in range in the loop, which is
  // bounded by the kebab form.
  if (folded.size() != kebab.size()) return false;
  for (size_t i = 0; i < kebab.size(); ++i) {
    const char want = kebab[i];
    if (folded[i] == want) continue;
    // The leniency goes one way: an underscore is accepted where the name has a hyphen, and
    // nowhere else. "soil_moved" matches "soil-moved", but "soilmoved" already fails on length.
    if (want == '-' && folded[i] == '_') continue;
    return false;
  }
  return true;
}

}  // namespace

std::span<const std::string_view> habitat_field_names() { return HABITAT_FIELDS; }

// "CO2" folds to "co2", matches no field name, and is then found among the aliases as
// "carbon-dioxide".
std::optional<std::string_view> habitat_field(std::string_view word) {
  const std::string folded = ascii_lower(word);
  // Returns the table's own view, not one of folded, which is destroyed when the function returns.
  for (std::string_view field : HABITAT_FIELDS)
    if (folded == field) return field;
  for (const MetricAlias& a : HABITAT_ALIASES)
    if (folded == a.typed) return a.canonical;
  return std::nullopt;
}

// Serves both as the list of choices for a kind and as the first table watch_metric searches, so a
// name added to a list is accepted at once.
std::span<const std::string_view> watch_metric_names(TargetKind kind) {
  switch (kind) {
    case TargetKind::Ant:
    case TargetKind::Queen:
      return ANT_METRICS;
    case TargetKind::Brood:
      return BROOD_METRICS;
    case TargetKind::Food:
    case TargetKind::Corpse:
    case TargetKind::Item:
      return ITEM_METRICS;
    case TargetKind::Predator:
      return PREDATOR_METRICS;
    case TargetKind::Chamber:
    case TargetKind::Entity:
    case TargetKind::None:
      break;
  }
  return {};
}

std::optional<std::string_view> watch_metric(TargetKind kind, std::string_view word) {
  const std::string folded = ascii_lower(word);
  // Names are tried before aliases, so an alias spelled like a metric of the same kind would have
  // no effect.
  for (std::string_view metric : watch_metric_names(kind))
    if (equals_kebab_or_snake(folded, metric)) return metric;
  // For an ant, "Water_Hint" folds to "water_hint", matches no metric name, and resolves here to
  // "water-memory". For a predator the same word finds nothing.
  for (const MetricAlias& a : metric_aliases(kind))
    if (folded == a.typed) return a.canonical;
  return std::nullopt;
}

}  // namespace velmora::command
