/*
 * Turns one recorded world event into a line of text, or into nothing when it has no line. The
 * category decides the route: command notices are dropped, extinctions and spoiled food have short
 * texts of their own, milestones and world actions look up their wording by event code, and the
 * rest share one set of five arguments. The lookup tables are indexed by raw numbers from the
 * event, so their order must match the numbering the simulation uses, and each index is checked
 * against the table's size first.
 */
#include "world_event_text.h"

#include <array>
#include <string_view>

#include "core/enums.h"
#include "message_keys.h"

namespace velmora::app {

namespace {

namespace keys = localisation::keys;
using localisation::OwnedMessageArg;
using records::EventCategory;

// The text of a milestone or world action, by event kind. Kinds whose events carry a category of
// their own have no entry: their line comes from the category.
constexpr std::array<std::string_view, 47> KIND_KEYS = {
    keys::WORLD_MILESTONE_FIRST_EGG.key,
    keys::WORLD_MILESTONE_FIRST_WORKER.key,
    keys::WORLD_MILESTONE_FIRST_TRAIL.key,
    keys::WORLD_MILESTONE_FIRST_CHAMBER.key,
    keys::WORLD_MILESTONE_FIRST_MIDDEN.key,
    keys::WORLD_MILESTONE_WINTER_SURVIVED.key,
    keys::WORLD_MILESTONE_POP_100.key,
    keys::WORLD_MILESTONE_FIRST_DIG.key,
    keys::WORLD_MILESTONE_NUPTIAL_FLIGHT.key,
    keys::WORLD_MILESTONE_FIRST_PREDATOR.key,
    keys::WORLD_MILESTONE_STRUCTURAL_COLLAPSE.key,
    keys::WORLD_MILESTONE_QUEEN_LAYING_PAUSED.key,
    keys::WORLD_MILESTONE_QUEEN_LAYING_RESUMED.key,
    keys::WORLD_MILESTONE_ENTRANCE_FLOOD_RISK.key,
    keys::WORLD_MILESTONE_STORM_BEGAN.key,
    keys::WORLD_MILESTONE_STORM_ENDED.key,
    keys::WORLD_MILESTONE_HEATWAVE_ONSET.key,
    keys::WORLD_MILESTONE_COLD_SNAP_ONSET.key,
    {},  // WorkerEclosed
    {},  // AntDied
    {},  // PredatorArrived
    {},  // PredatorDeparted
    {},  // PredatorAttacked
    {},  // PredatorKilledAnt
    {},  // PredatorKilled
    {},  // ColonyExtinct
    {},  // EcosystemExtinct
    {},  // FoodSpoiled
    keys::WORLD_EVENT_WEATHER_CLEAR.key,
    keys::WORLD_EVENT_WEATHER_OVERCAST.key,
    keys::WORLD_EVENT_WEATHER_RAIN.key,
    keys::WORLD_EVENT_WEATHER_WIND.key,
    keys::WORLD_EVENT_WEATHER_HEATWAVE.key,
    keys::WORLD_EVENT_WEATHER_COLD_SNAP.key,
    keys::WORLD_EVENT_SEASON_SPRING.key,
    keys::WORLD_EVENT_SEASON_SUMMER.key,
    keys::WORLD_EVENT_SEASON_AUTUMN.key,
    keys::WORLD_EVENT_SEASON_WINTER.key,
    keys::WORLD_EVENT_GRANARY_FULL.key,
    keys::WORLD_EVENT_GRANARY_EMPTY.key,
    keys::WORLD_EVENT_FOOD_PLACED.key,
    keys::WORLD_EVENT_FOOD_HARVESTED.key,
    keys::WORLD_EVENT_FOOD_DELIVERED.key,
    keys::WORLD_EVENT_FOOD_AMBIENT_CYCLE.key,
    keys::WORLD_EVENT_FOOD_PLACEMENT_REJECTED.key,
    {},  // QueenDied
    keys::WORLD_EVENT_FOOD_HONEYDEW_PRODUCED.key,
};
// This catches a kind added or removed, but not two kinds swapped: entries are matched by position
// alone. A new kind needs its entry, or an empty one, at the index equal to its enum value.
static_assert(KIND_KEYS.size() == sim::enum_count<sim::WorldEventKind>);

// Indexed by the event's ant role: 0 is a nurse, 3 a soldier. A number from 4 upwards falls back
// to the general worker text in format_world_event.
constexpr std::array<std::string_view, 4> ROLE_KEYS = {
    keys::ANT_ROLE_NURSE.key, keys::ANT_ROLE_BUILDER.key, keys::ANT_ROLE_FORAGER.key,
    keys::ANT_ROLE_SOLDIER.key};

// Indexed by the event's predator kind; 3 and above read as an unknown predator.
constexpr std::array<std::string_view, 3> PREDATOR_KEYS = {
    keys::FORMICARIUM_PREDATOR_GROUND_BEETLE.key, keys::FORMICARIUM_PREDATOR_WOLF_SPIDER.key,
    keys::FORMICARIUM_PREDATOR_GREEN_WOODPECKER.key};

// Causes without a phrase of their own (none, eclosion, a predator's lifespan, a guard's
// defence) read as unknown: no ant event carries them as a cause worth naming.
std::string_view cause_key(sim::DeathCause cause) {
  using sim::DeathCause;
  switch (cause) {
    case DeathCause::OldAge:
      return keys::WORLD_EVENT_CAUSE_OLD_AGE.key;
    case DeathCause::Starvation:
      return keys::WORLD_EVENT_CAUSE_STARVATION.key;
    case DeathCause::Dehydration:
      return keys::WORLD_EVENT_CAUSE_DEHYDRATION.key;
    case DeathCause::HealthFailure:
      return keys::WORLD_EVENT_CAUSE_HEALTH_FAILURE.key;
    case DeathCause::PredatorAttack:
      return keys::WORLD_EVENT_CAUSE_PREDATOR_ATTACK.key;
    case DeathCause::RivalCombat:
      return keys::WORLD_EVENT_CAUSE_RIVAL_COMBAT.key;
    case DeathCause::Flooding:
      return keys::WORLD_EVENT_CAUSE_FLOODING.key;
    default:
      return keys::WORLD_EVENT_CAUSE_UNKNOWN.key;
  }
}

std::string ant_text(const records::EventView& event, const localisation::Localiser& loc) {
  if (!event.subject) return std::string(loc.translate(keys::WORLD_EVENT_ANT.key));
  // The id packs two 32-bit halves, the generation above the index. For example 0x0000000200000005
  // gives generation 2 and index 5. Both are written with to_string, which keeps them free of the
  // locale's grouping.
  const uint64_t raw = event.subject->id;
  return loc.translate_owned_args(
      keys::WORLD_EVENT_ANT_ID.key,
      {{"generation", std::to_string(raw >> 32)}, {"index", std::to_string(raw & 0xFFFF'FFFFu)}});
}

std::string predator_text(const records::EventView& event, const localisation::Localiser& loc) {
  // The bounds test guards the array access, so a kind outside the table still gives a readable
  // name.
  const std::string_view kind_key = event.predator_kind < PREDATOR_KEYS.size()
                                        ? PREDATOR_KEYS[event.predator_kind]
                                        : keys::FORMICARIUM_PREDATOR_UNKNOWN.key;
  const std::string_view kind = loc.translate(kind_key);
  // Without an id the translated kind is the whole text; with one, it becomes an argument of a
  // second message that adds the number.
  if (!event.predator_id) return std::string(kind);
  return loc.translate_owned_args(
      keys::WORLD_EVENT_PREDATOR_ID.key,
      {{"predator", std::string(kind)}, {"id", std::to_string(*event.predator_id)}});
}

// The message of a category whose line is built from the five shared arguments.
std::string_view category_key(EventCategory category) {
  switch (category) {
    case EventCategory::WorkerEclosed:
      return keys::WORLD_EVENT_WORKER_ECLOSED.key;
    case EventCategory::AntDied:
      return keys::WORLD_EVENT_ANT_DIED.key;
    case EventCategory::QueenDied:
      return keys::WORLD_EVENT_QUEEN_DIED.key;
    case EventCategory::PredatorArrived:
      return keys::WORLD_EVENT_PREDATOR_ARRIVED.key;
    case EventCategory::PredatorDeparted:
      return keys::WORLD_EVENT_PREDATOR_DEPARTED.key;
    case EventCategory::PredatorAttacked:
      return keys::WORLD_EVENT_PREDATOR_ATTACKED.key;
    case EventCategory::PredatorKilledAnt:
      return keys::WORLD_EVENT_PREDATOR_KILLED_ANT.key;
    case EventCategory::PredatorKilled:
      return keys::WORLD_EVENT_PREDATOR_KILLED.key;
    default:
      // An empty key tells format_world_event that the category has no line.
      return {};
  }
}

}  // namespace

std::optional<std::string> format_world_event(const records::EventView& event,
                                              const localisation::Localiser& loc) {
  // Categories that need neither the colony suffix nor the shared arguments are settled here,
  // before any of those texts are built.
  switch (event.category) {
    case EventCategory::CommandApplied:
    case EventCategory::CommandRejected:
      return std::nullopt;
    case EventCategory::EcosystemExtinct:
      return std::string(loc.translate(keys::WORLD_EVENT_ECOSYSTEM_EXTINCT.key));
    case EventCategory::FoodSpoiled:
    case EventCategory::ColonyExtinct: {
      // A bare number here, not the " in colony" suffix: the text names the colony itself.
      const std::string_view key = event.category == EventCategory::FoodSpoiled
                                       ? keys::WORLD_EVENT_FOOD_SPOILED.key
                                       : keys::WORLD_EVENT_COLONY_EXTINCT.key;
      // An event without a colony id is shown with the number 0.
      return loc.translate_owned_args(key,
                                      {{"colony", std::to_string(event.colony_id.value_or(0))}});
    }
    default:
      break;
  }

  // Stays empty when the event names no colony, so the placeholder then adds nothing to the line.
  // Since the suffix is a whole translated phrase, each locale words it in its own way.
  std::string colony;
  if (event.colony_id)
    colony = loc.translate_owned_args(keys::WORLD_EVENT_COLONY_SUFFIX.key,
                                      {{"colony", std::to_string(*event.colony_id)}});

  if (event.category == EventCategory::ColonyMilestone ||
      event.category == EventCategory::WorldAction) {
    // The size test must come first, as it protects the index after it. With 47 entries the codes
    // 0 to 46 are in range, but code 18, a worker's eclosion, has an empty entry and so gives no
    // line here; such an event is worded through its own category.
    if (event.code >= KIND_KEYS.size() || KIND_KEYS[event.code].empty()) return std::nullopt;
    // Two lookups: the event's own phrase is translated first and then set into the general
    // milestone sentence with the colony suffix.
    return loc.translate_owned_args(
        keys::WORLD_EVENT_MILESTONE.key,
        {{"event", std::string(loc.translate(KIND_KEYS[event.code]))}, {"colony", colony}});
  }

  // From here the line depends on the category alone; the event code is not consulted.
  const std::string_view key = category_key(event.category);
  if (key.empty()) return std::nullopt;
  const std::string_view role = event.ant_role < ROLE_KEYS.size()
                                    ? loc.translate(ROLE_KEYS[event.ant_role])
                                    : loc.translate(keys::WORLD_EVENT_WORKER.key);
  // All five arguments are built whatever the category, even for an event with no predator or
  // cause. That is why ant_text, predator_text and cause_key each have a fallback and cope with
  // any value they are given. The colony text is moved because this is its last use.
  return loc.translate_owned_args(key,
                                  {{"ant", ant_text(event, loc)},
                                   {"role", std::string(role)},
                                   {"colony", std::move(colony)},
                                   {"predator", predator_text(event, loc)},
                                   {"cause", std::string(loc.translate(cause_key(event.cause)))}});
}

}  // namespace velmora::app
