/*
 * Holds the fields a query can filter, sort or group by for each family of targets, and resolves a
 * typed field name to its canonical one. Both public functions reduce their input to a Catalogue
 * and a Usage and take the list from fields(); one starts from a typed family word, the other from
 * a TargetKind. Resolving folds the name, replaces an alias at most once and then searches the
 * list of that usage, so an alias works only where its field is listed.
 */
#include "query_fields.h"

#include <array>
#include <string>

#include "ascii_text.h"
#include "fatal.h"

namespace velmora::command {
namespace {

// Names must be lower case with "_", the form a typed name is folded to. ANT_SORT copies its rows
// from here, so renaming a field means changing ANT_SORT_NAMES as well.
constexpr QueryField ANT_WHERE[] = {
    {"energy", "remaining energy"},
    {"health", "current health"},
    {"hydration", "current hydration"},
    {"crop", "individual crop reserve"},
    {"starving_ticks", "current starvation duration"},
    {"dehydrated_ticks", "current dehydration duration"},
    {"rest_ticks", "remaining recovery time"},
    {"infection_ticks", "current infection duration"},
    {"bioburden", "pathogen burden"},
    {"immune_reserve", "immune reserve"},
    {"boldness", "individual boldness"},
    {"lineage", "lineage identifier"},
    {"colony", "colony identifier"},
    {"age", "age in simulation ticks"},
    {"lifespan", "expected lifespan"},
    {"food_memory", "age of food memory"},
    {"water_memory", "age of water memory"},
    {"distance_walked", "lifetime distance walked"},
    {"food_delivered", "lifetime food delivered"},
    {"soil_moved", "lifetime soil moved"},
    {"brood_moved", "lifetime brood moves"},
    {"corpses_removed", "lifetime corpses removed"},
    {"grooming_sessions", "lifetime grooming sessions"},
    {"infections_caught", "lifetime infections caught"},
    {"infections_survived", "lifetime infections survived"},
    {"drinking_visits", "lifetime drinking visits"},
    {"trail_deposits", "lifetime trail deposits"},
    {"alarm_deposits", "lifetime alarm deposits"},
    {"predator_assists", "lifetime predator kill assists"},
};

// Sorting reorders the ant fields ("age" before "lineage") and leaves out the three that only
// make sense as filters; the descriptions come from the where list so the two cannot drift.
constexpr std::string_view ANT_SORT_NAMES[] = {
    "energy",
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
    "predator_assists",
};

// The variable is constexpr, so the matching of names to rows is done by the compiler and costs
// nothing at run time.
constexpr auto ANT_SORT = [] {
  std::array<QueryField, std::size(ANT_SORT_NAMES)> out{};
  for (size_t i = 0; i < out.size(); ++i) {
    for (const QueryField& f : ANT_WHERE)
      if (f.name == ANT_SORT_NAMES[i]) out[i] = f;
    // The array starts with empty names, so a name still empty after the search had no row in
    // ANT_WHERE.
    if (out[i].name.empty()) fatal("ant sort field missing from the where list");
  }
  return out;
}();

// role and class are in this list only, so they do not resolve for a filter or a sort.
constexpr QueryField ANT_GROUP[] = {
    {"role", "colony role"},
    {"class", "worker class"},
    {"lineage", "lineage identifier"},
    {"colony", "colony identifier"},
};

// Serves sorting too, since brood has no sort list of its own.
constexpr QueryField BROOD_WHERE[] = {
    {"id", "brood identifier"},
    {"condition", "current condition"},
    {"care_debt", "outstanding care debt"},
    {"colony", "colony identifier"},
    {"x", "horizontal tile coordinate"},
    {"y", "vertical tile coordinate"},
};
constexpr QueryField BROOD_GROUP[] = {
    {"stage", "development stage"},
    {"colony", "colony identifier"},
    {"alate", "reproductive brood state"},
};

// One list for the whole item family, so food, corpses and alates are offered the same fields,
// whether or not a field suits each of them.
constexpr QueryField ITEM_WHERE[] = {
    {"id", "object identifier"},       {"quantity", "remaining units"},
    {"decay", "decay progress"},       {"boldness", "reproductive boldness"},
    {"lineage", "lineage identifier"}, {"claimant", "claiming colony"},
    {"origin", "origin colony"},       {"x", "horizontal tile coordinate"},
    {"y", "vertical tile coordinate"},
};
constexpr QueryField ITEM_GROUP[] = {
    {"kind", "object type"},
    {"claimant", "claiming colony"},
    {"origin", "origin colony"},
};

constexpr QueryField PREDATOR_WHERE[] = {
    {"id", "predator identifier"},      {"health", "remaining health"},
    {"age", "age in simulation ticks"}, {"x", "horizontal tile coordinate"},
    {"y", "vertical tile coordinate"},
};
constexpr QueryField PREDATOR_GROUP[] = {{"kind", "predator species"}};

// Another spelling of a field. The replacement is not repeated, so field must be a listed name and
// not a further alias.
struct Alias {
  std::string_view typed;  // lower case, "_" for "-"
  std::string_view field;
};

constexpr Alias ANT_ALIASES[] = {
    {"burden", "bioburden"},      {"immune", "immune_reserve"},   {"colony_id", "colony"},
    {"food_hint", "food_memory"}, {"water_hint", "water_memory"},
};
constexpr Alias BROOD_ALIASES[] = {
    {"colony_id", "colony"},
    {"reproductive", "alate"},
    {"care_debt_ticks", "care_debt"},
};
// "type" leads to kind, which is only in the group list: it resolves for grouping and gives
// nothing for a filter or a sort.
constexpr Alias ITEM_ALIASES[] = {
    {"type", "kind"},
    {"units", "quantity"},
    {"origin_colony", "origin"},
    {"claimant_colony", "claimant"},
};
constexpr Alias PREDATOR_ALIASES[] = {{"hp", "health"}, {"age_ticks", "age"}};

// None stands for a family without fields; its field and alias lists are empty.
enum class Catalogue : uint8_t { Ant, Brood, Item, Predator, None };
enum class Usage : uint8_t { Where, Sort, Group };

// The match is exact and case-sensitive. An absent usage equals neither word, so it falls through
// to Where, as does any other text.
Usage usage_of(std::optional<std::string_view> usage) {
  if (usage == "sort") return Usage::Sort;
  if (usage == "group") return Usage::Group;
  return Usage::Where;
}

// Letter case is ignored, but only the listed forms count: "foods" gives None.
Catalogue catalogue_of_word(std::string_view word) {
  for (std::string_view w : {"ant", "ants"})
    if (ascii_iequals(word, w)) return Catalogue::Ant;
  if (ascii_iequals(word, "brood")) return Catalogue::Brood;
  for (std::string_view w : {"food", "item", "items", "alate", "alates", "corpse", "corpses"})
    if (ascii_iequals(word, w)) return Catalogue::Item;
  for (std::string_view w : {"predator", "predators"})
    if (ascii_iequals(word, w)) return Catalogue::Predator;
  return Catalogue::None;
}

// There is no default label, so a compiler that checks enum switches can point out a kind added
// later. Kinds that break out have no fields to query.
Catalogue catalogue_of_kind(TargetKind kind) {
  switch (kind) {
    case TargetKind::Ant:
      return Catalogue::Ant;
    case TargetKind::Brood:
      return Catalogue::Brood;
    case TargetKind::Food:
    case TargetKind::Corpse:
    case TargetKind::Item:
      return Catalogue::Item;
    case TargetKind::Predator:
      return Catalogue::Predator;
    case TargetKind::Chamber:
    case TargetKind::Queen:
    case TargetKind::Entity:
    case TargetKind::None:
      break;
  }
  return Catalogue::None;
}

// Only ants tell sorting apart. In the other catalogues Sort falls to the where list, so brood can
// be sorted by care_debt but not by stage.
std::span<const QueryField> fields(Catalogue catalogue, Usage usage) {
  switch (catalogue) {
    case Catalogue::Ant:
      // The arrays differ in type, so each arm is turned into a span to give the conditional one
      // common type.
      return usage == Usage::Sort    ? std::span<const QueryField>(ANT_SORT)
             : usage == Usage::Group ? std::span<const QueryField>(ANT_GROUP)
                                     : std::span<const QueryField>(ANT_WHERE);
    case Catalogue::Brood:
      return usage == Usage::Group ? std::span<const QueryField>(BROOD_GROUP) : BROOD_WHERE;
    case Catalogue::Item:
      return usage == Usage::Group ? std::span<const QueryField>(ITEM_GROUP) : ITEM_WHERE;
    case Catalogue::Predator:
      return usage == Usage::Group ? std::span<const QueryField>(PREDATOR_GROUP) : PREDATOR_WHERE;
    case Catalogue::None:
      break;
  }
  return {};
}

std::span<const Alias> aliases(Catalogue catalogue) {
  switch (catalogue) {
    case Catalogue::Ant:
      return ANT_ALIASES;
    case Catalogue::Brood:
      return BROOD_ALIASES;
    case Catalogue::Item:
      return ITEM_ALIASES;
    case Catalogue::Predator:
      return PREDATOR_ALIASES;
    case Catalogue::None:
      break;
  }
  return {};
}

}  // namespace

// An unknown family word gives an empty list, not an error.
std::span<const QueryField> query_field_catalogue(std::string_view family_word,
                                                  std::optional<std::string_view> usage) {
  return fields(catalogue_of_word(family_word), usage_of(usage));
}

// Example: "Colony-ID" folds to "colony_id", the ant alias turns that into "colony", and the
// where, sort and group lists all contain it.
std::optional<std::string_view> resolve_query_field(TargetKind family,
                                                    std::optional<std::string_view> usage,
                                                    std::string_view name) {
  const Catalogue catalogue = catalogue_of_kind(family);
  std::string normal = ascii_lower(name);
  for (char& c : normal)
    if (c == '-') c = '_';
  // This view points into the local string until an alias replaces it, so it must not be returned.
  std::string_view wanted = normal;
  for (const Alias& a : aliases(catalogue))
    if (wanted == a.typed) {
      wanted = a.field;
      // Stopping at the first match keeps the replaced name from being compared with later
      // aliases.
      break;
    }
  // Returns the name from the table, which outlives the call, and not the equal text in wanted. A
  // family without fields has nothing to loop over and ends at nullopt.
  for (const QueryField& f : fields(catalogue, usage_of(usage)))
    if (f.name == wanted) return f.name;
  return std::nullopt;
}

}  // namespace velmora::command
