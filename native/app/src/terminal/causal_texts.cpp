/*
 * Turns the labels and enum values of causal records into localised text. A factor enters through
 * format_causal_factor, which passes its label to label_text; that tries whole names first, then
 * known prefixes, and translates the names behind a prefix through tables of exact names. The
 * result also says whether the number still has to be shown. Names that are not recognised do not
 * fail but get a general text, in most cases the one for a recorded factor. Outcomes and stages
 * skip the name search and index their tables by enum value.
 */
#include "causal_texts.h"

#include <array>
#include <span>

#include "core/enums.h"
#include "message_keys.h"
#include "query_rows.h"
#include "unicode_text.h"

namespace velmora::app {

namespace {

namespace keys = localisation::keys;
using causality::AuditStage;
using causality::CausalOutcome;
using localisation::MessageArg;

// Pairs a name as it is written in a label with its message key. The name must match to the
// letter, including case and spaces.
struct NamedKey {
  std::string_view name;
  keys::MessageKey key;
};

// In outcome number order.
constexpr std::array<keys::MessageKey, 54> OUTCOME_KEYS = {
    keys::CAUSAL_OUTCOME_ACTION,
    keys::CAUSAL_OUTCOME_UI_TRANSITION,
    keys::CAUSAL_OUTCOME_BACKEND_OPERATION,
    keys::CAUSAL_OUTCOME_DIAGNOSTIC,
    keys::CAUSAL_OUTCOME_FRAME_SAMPLE,
    keys::CAUSAL_OUTCOME_COMMAND_APPLIED,
    keys::CAUSAL_OUTCOME_COMMAND_REJECTED,
    keys::CAUSAL_OUTCOME_TASK_CHANGED,
    keys::CAUSAL_OUTCOME_ROLE_CHANGED,
    keys::CAUSAL_OUTCOME_BROOD_LAID,
    keys::CAUSAL_OUTCOME_BROOD_STAGE_CHANGED,
    keys::CAUSAL_OUTCOME_INFECTION_STARTED,
    keys::CAUSAL_OUTCOME_INFECTION_RECOVERED,
    keys::CAUSAL_OUTCOME_STARVATION_STARTED,
    keys::CAUSAL_OUTCOME_STARVATION_RECOVERED,
    keys::CAUSAL_OUTCOME_FOOD_DISCOVERED,
    keys::CAUSAL_OUTCOME_ROUTE_ABANDONED,
    keys::CAUSAL_OUTCOME_RECRUITMENT,
    keys::CAUSAL_OUTCOME_ALARM_RESPONSE,
    keys::CAUSAL_OUTCOME_BROOD_RELOCATED,
    keys::CAUSAL_OUTCOME_CHAMBER_AVOIDED,
    keys::CAUSAL_OUTCOME_VENTILATION,
    keys::CAUSAL_OUTCOME_HYGIENE,
    keys::CAUSAL_OUTCOME_CONDITION_IMPAIRED,
    keys::CAUSAL_OUTCOME_CONDITION_RECOVERED,
    keys::CAUSAL_OUTCOME_INJURY,
    keys::CAUSAL_OUTCOME_DEATH,
    keys::CAUSAL_OUTCOME_CORPSE_MOVED,
    keys::CAUSAL_OUTCOME_COLLAPSE,
    keys::CAUSAL_OUTCOME_EVACUATION,
    keys::CAUSAL_OUTCOME_QUEEN_LAYING_PAUSED,
    keys::CAUSAL_OUTCOME_QUEEN_LAYING_RESUMED,
    keys::CAUSAL_OUTCOME_COLONY_MILESTONE,
    keys::CAUSAL_OUTCOME_ECLOSION,
    keys::CAUSAL_OUTCOME_PREDATOR_ARRIVAL,
    keys::CAUSAL_OUTCOME_PREDATOR_DEPARTURE,
    keys::CAUSAL_OUTCOME_PREDATOR_ATTACK,
    keys::CAUSAL_OUTCOME_PREDATOR_KILLED,
    keys::CAUSAL_OUTCOME_COLONY_EXTINCT,
    keys::CAUSAL_OUTCOME_ECOSYSTEM_EXTINCT,
    keys::CAUSAL_OUTCOME_WEATHER_CHANGED,
    keys::CAUSAL_OUTCOME_SEASON_CHANGED,
    keys::CAUSAL_OUTCOME_GRANARY_FULL,
    keys::CAUSAL_OUTCOME_GRANARY_EMPTY,
    keys::CAUSAL_OUTCOME_FOOD_SPOILED,
    keys::CAUSAL_OUTCOME_DEHYDRATION_STARTED,
    keys::CAUSAL_OUTCOME_DEHYDRATION_RECOVERED,
    keys::CAUSAL_OUTCOME_WATER_DISCOVERED,
    keys::CAUSAL_OUTCOME_BROOD_REMOVED,
    keys::CAUSAL_OUTCOME_ITEM_REMOVED,
    keys::CAUSAL_OUTCOME_ITEM_APPEARED,
    keys::CAUSAL_OUTCOME_ITEM_MOVED,
    keys::CAUSAL_OUTCOME_ITEM_QUANTITY_CHANGED,
    keys::CAUSAL_OUTCOME_ITEM_CLAIM_CHANGED,
};
// Stops the build when an outcome is added without extending the table. It compares sizes only, so
// two entries in the wrong order would go unnoticed and swap their texts.
static_assert(OUTCOME_KEYS.size() == sim::enum_count<CausalOutcome>);

// Indexed by the number of the stage, so the entries must follow the order of AuditStage.
constexpr std::array<keys::MessageKey, 9> STAGE_KEYS = {
    keys::AUDIT_STAGE_REQUESTED, keys::AUDIT_STAGE_VALIDATED, keys::AUDIT_STAGE_APPLIED,
    keys::AUDIT_STAGE_REJECTED,  keys::AUDIT_STAGE_STARTED,   keys::AUDIT_STAGE_CHANGED,
    keys::AUDIT_STAGE_COMPLETED, keys::AUDIT_STAGE_FAILED,    keys::AUDIT_STAGE_OBSERVED,
};
static_assert(STAGE_KEYS.size() == sim::enum_count<AuditStage>);

// These labels are matched whole and before any prefix, and are shown with their value. So
// "condition" alone is a plain factor with a number, while "condition Stable->Impaired" does not
// match here and goes on to the transitions.
constexpr NamedKey PLAIN_NAMES[] = {
    {"wind", keys::CAUSAL_FACTOR_WIND},
    {"crop", keys::CAUSAL_FACTOR_CROP},
    {"energy", keys::CAUSAL_FACTOR_ENERGY},
    {"oxygen", keys::CAUSAL_FACTOR_OXYGEN},
    {"health", keys::CAUSAL_FACTOR_HEALTH},
    {"boldness", keys::CAUSAL_FACTOR_BOLDNESS},
    {"bioburden", keys::CAUSAL_FACTOR_BIOBURDEN},
    {"hydration", keys::CAUSAL_FACTOR_HYDRATION},
    {"age ticks", keys::CAUSAL_FACTOR_AGE_TICKS},
    {"condition", keys::CAUSAL_FACTOR_CONDITION},
    {"organic load", keys::CAUSAL_FACTOR_ORGANIC_LOAD},
    {"dig target x", keys::CAUSAL_FACTOR_DIG_TARGET_X},
    {"dig target y", keys::CAUSAL_FACTOR_DIG_TARGET_Y},
    {"memory ticks", keys::CAUSAL_FACTOR_MEMORY_TICKS},
    {"food target x", keys::CAUSAL_FACTOR_FOOD_TARGET_X},
    {"food target y", keys::CAUSAL_FACTOR_FOOD_TARGET_Y},
    {"last quantity", keys::CAUSAL_FACTOR_LAST_QUANTITY},
    {"carbon dioxide", keys::CAUSAL_FACTOR_CARBON_DIOXIDE},
    {"immune reserve", keys::CAUSAL_FACTOR_IMMUNE_RESERVE},
    {"starving ticks", keys::CAUSAL_FACTOR_STARVING_TICKS},
    {"water target x", keys::CAUSAL_FACTOR_WATER_TARGET_X},
    {"water target y", keys::CAUSAL_FACTOR_WATER_TARGET_Y},
    {"previous units", keys::CAUSAL_FACTOR_PREVIOUS_UNITS},
    {"infection ticks", keys::CAUSAL_FACTOR_INFECTION_TICKS},
    {"care debt ticks", keys::CAUSAL_FACTOR_CARE_DEBT_TICKS},
    {"remaining units", keys::CAUSAL_FACTOR_REMAINING_UNITS},
    {"dehydrated ticks", keys::CAUSAL_FACTOR_DEHYDRATED_TICKS},
    {"microbial pressure", keys::CAUSAL_FACTOR_MICROBIAL_PRESSURE},
    {"surface temperature c", keys::CAUSAL_FACTOR_SURFACE_TEMPERATURE_C},
};

// Names for either side of a condition transition. A name that is missing here reads as a recorded
// factor, while the other side is still translated.
constexpr NamedKey CONDITION_NAMES[] = {
    {"Stable", keys::CAUSAL_CONDITION_STABLE},
    {"Impaired", keys::CAUSAL_CONDITION_IMPAIRED},
    {"Critical", keys::CAUSAL_CONDITION_CRITICAL},
};

// Looked up with what follows "weather " in a label, so "weather Rain" finds the entry for Rain.
constexpr NamedKey WEATHER_NAMES[] = {
    {"Clear", keys::WEATHER_CLEAR},       {"Overcast", keys::WEATHER_OVERCAST},
    {"Rain", keys::WEATHER_RAIN},         {"Wind", keys::WEATHER_WIND},
    {"Heatwave", keys::WEATHER_HEATWAVE}, {"ColdSnap", keys::WEATHER_COLD_SNAP},
};

// Factor texts have their own death-cause words; event texts map some of these causes elsewhere.
constexpr NamedKey DEATH_CAUSE_NAMES[] = {
    {"Eclosion", keys::WORLD_EVENT_CAUSE_ECLOSION},
    {"OldAge", keys::WORLD_EVENT_CAUSE_OLD_AGE},
    {"Starvation", keys::WORLD_EVENT_CAUSE_STARVATION},
    {"Dehydration", keys::WORLD_EVENT_CAUSE_DEHYDRATION},
    {"HealthFailure", keys::WORLD_EVENT_CAUSE_HEALTH_FAILURE},
    {"PredatorAttack", keys::WORLD_EVENT_CAUSE_PREDATOR_ATTACK},
    {"RivalCombat", keys::WORLD_EVENT_CAUSE_RIVAL_COMBAT},
    {"PredatorLifespan", keys::WORLD_EVENT_CAUSE_PREDATOR_LIFESPAN},
    {"SoldierDefense", keys::WORLD_EVENT_CAUSE_SOLDIER_DEFENCE},
    {"Flooding", keys::WORLD_EVENT_CAUSE_FLOODING},
};

// Used by predator_text after the id has been cut off and the spaces trimmed.
constexpr NamedKey PREDATOR_NAMES[] = {
    {"GroundBeetle", keys::FORMICARIUM_PREDATOR_GROUND_BEETLE},
    {"WolfSpider", keys::FORMICARIUM_PREDATOR_WOLF_SPIDER},
    {"GreenWoodpecker", keys::FORMICARIUM_PREDATOR_GREEN_WOODPECKER},
};

// Milestones take a milestone key, weather, season, granary and food events an event key, and
// the kinds that are also record outcomes that outcome's key.
constexpr NamedKey WORLD_EVENT_KIND_NAMES[] = {
    {"FirstEgg", keys::WORLD_MILESTONE_FIRST_EGG},
    {"FirstWorker", keys::WORLD_MILESTONE_FIRST_WORKER},
    {"FirstTrail", keys::WORLD_MILESTONE_FIRST_TRAIL},
    {"FirstChamber", keys::WORLD_MILESTONE_FIRST_CHAMBER},
    {"FirstMidden", keys::WORLD_MILESTONE_FIRST_MIDDEN},
    {"WinterSurvived", keys::WORLD_MILESTONE_WINTER_SURVIVED},
    {"Pop100", keys::WORLD_MILESTONE_POP_100},
    {"FirstDig", keys::WORLD_MILESTONE_FIRST_DIG},
    {"NuptialFlight", keys::WORLD_MILESTONE_NUPTIAL_FLIGHT},
    {"FirstPredator", keys::WORLD_MILESTONE_FIRST_PREDATOR},
    {"StructuralCollapse", keys::WORLD_MILESTONE_STRUCTURAL_COLLAPSE},
    {"QueenLayingPaused", keys::WORLD_MILESTONE_QUEEN_LAYING_PAUSED},
    {"QueenLayingResumed", keys::WORLD_MILESTONE_QUEEN_LAYING_RESUMED},
    {"EntranceFloodRisk", keys::WORLD_MILESTONE_ENTRANCE_FLOOD_RISK},
    {"StormBegan", keys::WORLD_MILESTONE_STORM_BEGAN},
    {"StormEnded", keys::WORLD_MILESTONE_STORM_ENDED},
    {"HeatwaveOnset", keys::WORLD_MILESTONE_HEATWAVE_ONSET},
    {"ColdSnapOnset", keys::WORLD_MILESTONE_COLD_SNAP_ONSET},
    {"WorkerEclosed", keys::CAUSAL_OUTCOME_ECLOSION},
    {"AntDied", keys::CAUSAL_OUTCOME_DEATH},
    {"PredatorArrived", keys::CAUSAL_OUTCOME_PREDATOR_ARRIVAL},
    {"PredatorDeparted", keys::CAUSAL_OUTCOME_PREDATOR_DEPARTURE},
    {"PredatorAttacked", keys::CAUSAL_OUTCOME_PREDATOR_ATTACK},
    {"PredatorKilledAnt", keys::CAUSAL_OUTCOME_DEATH},
    {"PredatorKilled", keys::CAUSAL_OUTCOME_PREDATOR_KILLED},
    {"ColonyExtinct", keys::CAUSAL_OUTCOME_COLONY_EXTINCT},
    {"EcosystemExtinct", keys::CAUSAL_OUTCOME_ECOSYSTEM_EXTINCT},
    {"FoodSpoiled", keys::CAUSAL_OUTCOME_FOOD_SPOILED},
    {"WeatherClear", keys::WORLD_EVENT_WEATHER_CLEAR},
    {"WeatherOvercast", keys::WORLD_EVENT_WEATHER_OVERCAST},
    {"WeatherRain", keys::WORLD_EVENT_WEATHER_RAIN},
    {"WeatherWind", keys::WORLD_EVENT_WEATHER_WIND},
    {"WeatherHeatwave", keys::WORLD_EVENT_WEATHER_HEATWAVE},
    {"WeatherColdSnap", keys::WORLD_EVENT_WEATHER_COLD_SNAP},
    {"SeasonSpring", keys::WORLD_EVENT_SEASON_SPRING},
    {"SeasonSummer", keys::WORLD_EVENT_SEASON_SUMMER},
    {"SeasonAutumn", keys::WORLD_EVENT_SEASON_AUTUMN},
    {"SeasonWinter", keys::WORLD_EVENT_SEASON_WINTER},
    {"GranaryFull", keys::WORLD_EVENT_GRANARY_FULL},
    {"GranaryEmpty", keys::WORLD_EVENT_GRANARY_EMPTY},
    {"FoodPlaced", keys::WORLD_EVENT_FOOD_PLACED},
    {"FoodHarvested", keys::WORLD_EVENT_FOOD_HARVESTED},
    {"FoodDelivered", keys::WORLD_EVENT_FOOD_DELIVERED},
    {"AmbientFoodCycle", keys::WORLD_EVENT_FOOD_AMBIENT_CYCLE},
    {"FoodPlacementRejected", keys::WORLD_EVENT_FOOD_PLACEMENT_REJECTED},
    {"QueenDied", keys::CAUSAL_OUTCOME_DEATH},
    {"HoneydewProduced", keys::WORLD_EVENT_FOOD_HONEYDEW_PRODUCED},
};
// The array's length comes from its entries, so a new event kind without a name here stops the
// build. The names are not compared with the enumeration, so a misspelt one would still compile
// and would show as a recorded factor. Kinds may share a text: AntDied, PredatorKilledAnt and
// QueenDied all read as a death.
static_assert(std::size(WORLD_EVENT_KIND_NAMES) == sim::enum_count<sim::WorldEventKind>);

// The text of `name` in `table`, or of `fallback` when the table does not list it.
std::string_view name_text(const Localiser& localiser, std::span<const NamedKey> table,
                           std::string_view name,
                           keys::MessageKey fallback = keys::CAUSAL_FACTOR_RECORDED) {
  // The first entry with this name wins, and the order of a table has no other effect.
  for (const NamedKey& entry : table) {
    if (entry.name == name) return localiser.translate(entry.key.key);
  }
  return localiser.translate(fallback.key);
}

// The text of a value the producers wrote by its printed name: the enumeration's own name table
// finds the value and the frame's label of that value is its text. Any other name is a recorded
// factor.
template <typename E, size_t N>
std::string_view enum_name_text(const Localiser& localiser,
                                const std::array<std::string_view, N>& names,
                                std::string_view (*value_text)(const Localiser&, E),
                                std::string_view name) {
  // The index in the name table is cast straight to the enumeration, so the names must stand in
  // the order of its values, starting from 0.
  for (size_t i = 0; i < N; ++i) {
    if (names[i] == name) return value_text(localiser, static_cast<E>(i));
  }
  return localiser.translate(keys::CAUSAL_FACTOR_RECORDED.key);
}

// Fixes the enumeration and its label function, which leaves the two-argument form that NameText
// describes. The transition table in label_text needs that form to treat roles, activities and
// conditions alike.
std::string_view role_name_text(const Localiser& localiser, std::string_view name) {
  return enum_name_text<sim::AntRole>(localiser, sim::AntRole_NAMES, ant_role_text, name);
}

// Used for the name after "item "; a kind that is not in the name table reads as a recorded factor
// inside the item message.
std::string_view item_name_text(const Localiser& localiser, std::string_view name) {
  return enum_name_text<sim::ItemKind>(localiser, sim::ItemKind_NAMES, item_kind_text, name);
}

// Has the same form as role_name_text but searches a table in this file, with the recorded factor
// as fallback.
std::string_view condition_name_text(const Localiser& localiser, std::string_view name) {
  return name_text(localiser, CONDITION_NAMES, name);
}

// Gives what follows the prefix, or nothing when the label does not start with it: "cause
// Flooding" with "cause " gives "Flooding". A label equal to the prefix gives an empty view, which
// still counts as a match. The view points into the label.
std::optional<std::string_view> after_prefix(std::string_view label, std::string_view prefix) {
  if (!label.starts_with(prefix)) return std::nullopt;
  return label.substr(prefix.size());
}

using NameText = std::string_view (*)(const Localiser&, std::string_view);

// Translates the two sides separately and leaves their order in the sentence to the message, which
// names them from and to.
std::string transition_text(const Localiser& localiser, keys::MessageKey key, NameText text,
                            std::string_view from, std::string_view to) {
  return localiser.translate_with(key.key,
                                  {{"from", text(localiser, from)}, {"to", text(localiser, to)}});
}

// Splits a text such as "WolfSpider #7" at the last hash into a name and an id. The name is
// translated, and the id is shown as written.
std::string predator_text(const Localiser& localiser, std::string_view rest) {
  std::string_view name = rest;
  // Shown in place of the id when the text has no hash; the whole text is then taken as the name.
  std::string_view id = "?";
  if (auto parts = rsplit_hash(rest)) {
    name = parts->first;
    id = parts->second;
  }
  // Without trimming, "WolfSpider " with its space would not match the table, which compares names
  // exactly.
  name = localisation::trim_white_space(name);
  id = localisation::trim_white_space(id);
  return localiser.translate_with(
      keys::WORLD_EVENT_PREDATOR_ID.key,
      {{"predator", name_text(localiser, PREDATOR_NAMES, name)}, {"id", id}});
}

// The label's text, and whether the value is shown after it.
struct LabelText {
  std::string text;
  // False where the text already says everything, as with a transition; the number is then left
  // out.
  bool with_value;
};

// Works from the most specific reading to the least: whole names, transitions with an arrow, the
// other prefixes, and last the general text. A prefix that matches but lacks its arrow does not
// end the search; it falls through to the list of changes further down.
LabelText label_text(const Localiser& localiser, std::string_view label) {
  for (const NamedKey& plain : PLAIN_NAMES) {
    if (plain.name == label) return {std::string(localiser.translate(plain.key.key)), true};
  }
  struct Transition {
    std::string_view prefix;
    keys::MessageKey key;
    NameText text;
  };
  // The prefixes end in a space, so they match only when another word may follow.
  const Transition transitions[] = {
      {"activity ", keys::CAUSAL_FACTOR_ACTIVITY_TRANSITION, activity_text},
      {"role ", keys::CAUSAL_FACTOR_ROLE_TRANSITION, role_name_text},
      {"condition ", keys::CAUSAL_FACTOR_CONDITION_TRANSITION, condition_name_text},
  };
  for (const Transition& t : transitions) {
    const auto rest = after_prefix(label, t.prefix);
    if (!rest) continue;
    // With "role A->B" both names go through the row's text function. With "role A" there is no
    // arrow, so the loop moves on and the label is later shown as a changed role with its value.
    if (auto parts = split_arrow(*rest)) {
      return {transition_text(localiser, t.key, t.text, parts->first, parts->second), false};
    }
  }
  // Unlike most named values below, the weather keeps its number, so the text names the weather
  // and the value follows it.
  if (auto rest = after_prefix(label, "weather ")) {
    return {localiser.translate_with(keys::CAUSAL_FACTOR_WEATHER_VALUE.key,
                                     {{"weather", name_text(localiser, WEATHER_NAMES, *rest)}}),
            true};
  }
  // The stage is the whole information here, so the number is dropped.
  if (auto rest = after_prefix(label, "laid as ")) {
    return {localiser.translate_with(keys::CAUSAL_FACTOR_BROOD_STAGE_VALUE.key,
                                     {{"stage", brood_stage_text(localiser, *rest)}}),
            false};
  }
  // Kept apart from the transition table above, but with the same rule: without an arrow it falls
  // through to the general text for a changed stage.
  if (auto rest = after_prefix(label, "stage ")) {
    if (auto parts = split_arrow(*rest)) {
      return {transition_text(localiser, keys::CAUSAL_FACTOR_BROOD_STAGE_TRANSITION,
                              brood_stage_text, parts->first, parts->second),
              false};
    }
  }
  // A cause that is not in the table reads as an unknown cause, not as a recorded factor, because
  // the text stands inside a sentence about the cause.
  if (auto rest = after_prefix(label, "cause ")) {
    const std::string_view cause =
        name_text(localiser, DEATH_CAUSE_NAMES, *rest, keys::WORLD_EVENT_CAUSE_UNKNOWN);
    return {localiser.translate_with(keys::CAUSAL_FACTOR_EVENT_CAUSE_VALUE.key, {{"cause", cause}}),
            false};
  }
  // The rest is the printed name of a world event kind, so "authored event FoodSpoiled" shows the
  // text for spoiled food inside the authored-event message.
  if (auto rest = after_prefix(label, "authored event ")) {
    return {localiser.translate_with(keys::CAUSAL_FACTOR_AUTHORED_EVENT_VALUE.key,
                                     {{"event", world_event_kind_text(localiser, *rest)}}),
            false};
  }
  if (auto rest = after_prefix(label, "last live stage ")) {
    return {localiser.translate_with(keys::CAUSAL_FACTOR_LAST_LIVE_STAGE.key,
                                     {{"stage", brood_stage_text(localiser, *rest)}}),
            false};
  }
  // The two positions are put into the message as written: "position 3,4->5,6" gives from "3,4"
  // and to "5,6". Without an arrow no later prefix matches, so the label ends as a recorded factor
  // with its value.
  if (auto rest = after_prefix(label, "position ")) {
    if (auto parts = split_arrow(*rest)) {
      return {localiser.translate_with(keys::CAUSAL_FACTOR_POSITION_TRANSITION.key,
                                       {{"from", parts->first}, {"to", parts->second}}),
              false};
    }
  }
  if (auto rest = after_prefix(label, "item ")) {
    return {localiser.translate_with(keys::CAUSAL_FACTOR_ITEM_KIND.key,
                                     {{"kind", item_name_text(localiser, *rest)}}),
            false};
  }
  // A transition prefix with no arrow says only what changed.
  const NamedKey changed[] = {
      {"activity ", keys::CAUSAL_FACTOR_ACTIVITY_CHANGED},
      {"condition ", keys::CAUSAL_FACTOR_CONDITION_CHANGED},
      {"role ", keys::CAUSAL_FACTOR_ROLE_CHANGED},
      {"stage ", keys::CAUSAL_FACTOR_BROOD_STAGE_CHANGED},
  };
  // This list must come after the arrow forms, since it would match those labels too and hide what
  // they changed from and to.
  for (const NamedKey& c : changed) {
    if (label.starts_with(c.name)) return {std::string(localiser.translate(c.key.key)), true};
  }
  if (auto rest = after_prefix(label, "predator ")) return {predator_text(localiser, *rest), false};
  // The source is inserted as it stands in the label, without translation, and the value is still
  // shown.
  if (auto rest = after_prefix(label, "food memory from ")) {
    return {
        localiser.translate_with(keys::CAUSAL_FACTOR_FOOD_MEMORY_SOURCE.key, {{"source", *rest}}),
        true};
  }
  // An unknown label loses its name but keeps its number, so a new kind of factor still shows
  // something before it gets a text of its own.
  return {std::string(localiser.translate(keys::CAUSAL_FACTOR_RECORDED.key)), true};
}

}  // namespace

// The check comes before the lookup, so a number past the end of the table, for example 54, gives
// the recorded-factor text and does not read outside the array.
std::string_view outcome_text(const Localiser& localiser, CausalOutcome outcome) {
  const auto i = static_cast<size_t>(outcome);
  if (i >= OUTCOME_KEYS.size()) return localiser.translate(keys::CAUSAL_FACTOR_RECORDED.key);
  return localiser.translate(OUTCOME_KEYS[i].key);
}

// Guards the lookup as outcome_text does; the stages run from 0 to 8.
std::string_view stage_text(const Localiser& localiser, AuditStage stage) {
  const auto i = static_cast<size_t>(stage);
  if (i >= STAGE_KEYS.size()) return localiser.translate(keys::CAUSAL_FACTOR_RECORDED.key);
  return localiser.translate(STAGE_KEYS[i].key);
}

// This is not recursion: the function passed on is the overload of the same name that takes a
// sim::Activity, chosen by the explicit template argument. This overload finds the value by its
// printed name, and the other gives the text for it.
std::string_view activity_text(const Localiser& localiser, std::string_view name) {
  return enum_name_text<sim::Activity>(localiser, sim::Activity_NAMES, activity_text, name);
}

// Works as activity_text does, passing on the overload that takes a sim::BroodStage.
std::string_view brood_stage_text(const Localiser& localiser, std::string_view name) {
  return enum_name_text<sim::BroodStage>(localiser, sim::BroodStage_NAMES, brood_stage_text, name);
}

// Event kinds use the table in this file, where several kinds borrow the text of a record outcome.
std::string_view world_event_kind_text(const Localiser& localiser, std::string_view name) {
  return name_text(localiser, WORLD_EVENT_KIND_NAMES, name);
}

// Splits at the first arrow and keeps everything else, spaces included: "a->b->c" gives "a" and
// "b->c". Either side may be empty. Both views point into the given text, so they are valid only
// as long as it is.
std::optional<std::pair<std::string_view, std::string_view>> split_arrow(std::string_view text) {
  const size_t at = text.find("->");
  if (at == std::string_view::npos) return std::nullopt;
  return std::pair{text.substr(0, at), text.substr(at + 2)};
}

// Splits at the last hash, so a name may contain one itself: "a#b#3" gives "a#b" and "3". The hash
// belongs to neither part, and the views point into the given text.
std::optional<std::pair<std::string_view, std::string_view>> rsplit_hash(std::string_view text) {
  const size_t at = text.rfind('#');
  if (at == std::string_view::npos) return std::nullopt;
  return std::pair{text.substr(0, at), text.substr(at + 1)};
}

std::string format_causal_factor(const Localiser& localiser, std::string_view label, float value) {
  // Handled before label_text because here the value picks the word instead of being shown: 0.5
  // and above read as applied, anything lower as rejected.
  if (label == "command result") {
    // NaN fails the comparison and reads as rejected.
    const std::string_view result = value >= 0.5f
                                        ? localiser.translate(keys::AUDIT_STAGE_APPLIED.key)
                                        : localiser.translate(keys::AUDIT_STAGE_REJECTED.key);
    return localiser.translate_with(keys::CAUSAL_FACTOR_COMMAND_RESULT_VALUE.key,
                                    {{"result", result}});
  }
  LabelText text = label_text(localiser, label);
  // The text is complete at this point, and the value passed in is not used.
  if (!text.with_value) return std::move(text.text);
  // The number is formatted by the localiser as well. Factor and number are then joined by a
  // message of their own, so their order and the signs between them belong to the translation.
  const std::string number = localiser.format_signed(static_cast<double>(value), 2);
  return localiser.translate_with(keys::CAUSAL_FACTOR_VALUE.key,
                                  {{"factor", text.text}, {"value", number}});
}

}  // namespace velmora::app
