/*
 * Turns two macro lists into compile-time constants and arrays that can be looped over. A row
 * holds a constant's name, its key or stem, and its argument names. The lists are expanded twice:
 * first into one constant per row, then into an array made of those constants, so a new row
 * reaches both places without a second edit. Plain keys and plural stems have separate lists and
 * types because a stem is not yet a key that can be looked up. The constants are inline, so
 * several source files can include them without clashing definitions.
 */
#pragma once
// Every message key that the program asks the localiser for, with the names of the arguments its
// text uses (space-separated, in byte order). Callers name keys through these constants rather
// than literals, and a test resolves each one against the built-in catalogue and compares the
// placeholders of its text with the declared names, so a mistyped key or argument name fails
// that test instead of reaching a user as a raw key or an unfilled placeholder.
//
// Keys built at run time from a fixed prefix and a word (the help description of a command verb,
// a tile material) are listed here one by one as well; the prefixes have their own constants.

#include <string_view>

namespace velmora::localisation::keys {

// A plain message: `key` is looked up as it is.
struct MessageKey {
  // The complete key, ready to pass to Localiser::translate. It views a string literal, which
  // lives as long as the program; that matters because translate returns the key itself when no
  // catalogue has a text for it, and that result then stays valid too. Both fields have the same
  // type and are filled by position, so the compiler accepts a row with key and argument names
  // swapped. In a row the order is constant name, key, argument names.
  std::string_view key;
  // The names without their braces; an empty string means that the text has no placeholders. For
  // example "height label width" stands for a text using {height}, {label} and {width}, listed in
  // byte order and not in the order of the sentence. The localiser does not read this field when
  // it fills a text: it matches the names that the caller passes. Changing a name here therefore
  // changes the declaration alone, and the callers and the catalogue text have to be changed along
  // with it.
  std::string_view args;
};

// A plural family: the key is `stem`, a full stop and the category word of the count.
struct PluralKey {
  // Written without the closing full stop, since Localiser::translate_plural adds it:
  // "terminal.query.count" becomes "terminal.query.count." followed by the category word. This
  // differs from the prefixes below, which carry their full stop themselves. A stem passed to
  // plain translate would be looked up as it stands, without a category, so it belongs with
  // translate_plural. Which category word is added depends on the plural rule of the current
  // locale, so the same count can lead to different keys in different locales.
  std::string_view stem;
  // One declaration for the whole family, whichever form the count selects. The number shown has
  // to be among the arguments under its own name, because the count given to translate_plural
  // serves to choose the form and is not filled in: TERMINAL_QUERY_COUNT calls it "count", while
  // TERMINAL_STATUS_EXTINCT_BODY calls it "days". A family may name several quantities, as
  // TERMINAL_PERSISTENCE_RESTORED_OFFLINE does with deaths, eggs, hours and workers, yet a call
  // takes a single count, so one number decides the form of the entire sentence.
  std::string_view args;
};

// Prefixes of keys completed at run time.
inline constexpr std::string_view HELP_COMMAND_PREFIX = "terminal.help.command.";
// The prefix ends in a full stop, so the word is appended directly: "tile.material." and "clay"
// give "tile.material.clay", the key of TILE_MATERIAL_CLAY. A new word needs a row of its own in
// the list below as well as a catalogue text; for a key that no catalogue has, the lookup returns
// the key itself. The joined key is a temporary string, which Localiser::translate refuses as an
// argument: keep it in a variable that outlives the returned view, or use translate_with, which
// returns an owned string.
inline constexpr std::string_view TILE_MATERIAL_PREFIX = "tile.material.";

// clang-format off
#define VELMORA_MESSAGE_KEYS(X) \
  X(ANT_ACTIVITY_ALLOGROOMING, "ant.activity.allogrooming", "") \
  X(ANT_ACTIVITY_CARRY_BROOD, "ant.activity.carry_brood", "") \
  X(ANT_ACTIVITY_CARRY_CORPSE, "ant.activity.carry_corpse", "") \
  X(ANT_ACTIVITY_CARRY_SPOIL, "ant.activity.carry_spoil", "") \
  X(ANT_ACTIVITY_DIG, "ant.activity.dig", "") \
  X(ANT_ACTIVITY_FEED, "ant.activity.feed", "") \
  X(ANT_ACTIVITY_FEED_LARVA, "ant.activity.feed_larva", "") \
  X(ANT_ACTIVITY_FIND_BROOD, "ant.activity.find_brood", "") \
  X(ANT_ACTIVITY_FIND_CORPSE, "ant.activity.find_corpse", "") \
  X(ANT_ACTIVITY_FIND_DIG_SITE, "ant.activity.find_dig_site", "") \
  X(ANT_ACTIVITY_HYGIENE, "ant.activity.hygiene", "") \
  X(ANT_ACTIVITY_IDLE, "ant.activity.idle", "") \
  X(ANT_ACTIVITY_PLACE_BROOD, "ant.activity.place_brood", "") \
  X(ANT_ACTIVITY_RETURN_HOME, "ant.activity.return_home", "") \
  X(ANT_ACTIVITY_SURFACE_SEARCH, "ant.activity.surface_search", "") \
  X(ANT_ACTIVITY_UNLOAD, "ant.activity.unload", "") \
  X(ANT_ACTIVITY_VENTILATE, "ant.activity.ventilate", "") \
  X(ANT_ACTIVITY_WANDER, "ant.activity.wander", "") \
  X(ANT_CLASS_BUILDER_WORKER, "ant.class.builder_worker", "") \
  X(ANT_CLASS_CARE_WORKER, "ant.class.care_worker", "") \
  X(ANT_CLASS_FORAGER_WORKER, "ant.class.forager_worker", "") \
  X(ANT_CLASS_NURSE_WORKER, "ant.class.nurse_worker", "") \
  X(ANT_CLASS_QUEEN, "ant.class.queen", "") \
  X(ANT_CLASS_SANITATION_WORKER, "ant.class.sanitation_worker", "") \
  X(ANT_CLASS_SOLDIER_WORKER, "ant.class.soldier_worker", "") \
  X(ANT_CLASS_VENTILATION_WORKER, "ant.class.ventilation_worker", "") \
  X(ANT_ROLE_BUILDER, "ant.role.builder", "") \
  X(ANT_ROLE_FORAGER, "ant.role.forager", "") \
  X(ANT_ROLE_NURSE, "ant.role.nurse", "") \
  X(ANT_ROLE_SOLDIER, "ant.role.soldier", "") \
  X(AUDIT_STAGE_APPLIED, "audit.stage.applied", "") \
  X(AUDIT_STAGE_CHANGED, "audit.stage.changed", "") \
  X(AUDIT_STAGE_COMPLETED, "audit.stage.completed", "") \
  X(AUDIT_STAGE_FAILED, "audit.stage.failed", "") \
  X(AUDIT_STAGE_OBSERVED, "audit.stage.observed", "") \
  X(AUDIT_STAGE_REJECTED, "audit.stage.rejected", "") \
  X(AUDIT_STAGE_REQUESTED, "audit.stage.requested", "") \
  X(AUDIT_STAGE_STARTED, "audit.stage.started", "") \
  X(AUDIT_STAGE_VALIDATED, "audit.stage.validated", "") \
  X(BROOD_STAGE_EGG, "brood.stage.egg", "") \
  X(BROOD_STAGE_LARVA, "brood.stage.larva", "") \
  X(BROOD_STAGE_PUPA, "brood.stage.pupa", "") \
  X(CAUSAL_CONDITION_CRITICAL, "causal.condition.critical", "") \
  X(CAUSAL_CONDITION_IMPAIRED, "causal.condition.impaired", "") \
  X(CAUSAL_CONDITION_STABLE, "causal.condition.stable", "") \
  X(CAUSAL_FACTOR_ACTIVITY_CHANGED, "causal.factor.activity_changed", "") \
  X(CAUSAL_FACTOR_ACTIVITY_TRANSITION, "causal.factor.activity_transition", "from to") \
  X(CAUSAL_FACTOR_AGE_TICKS, "causal.factor.age_ticks", "") \
  X(CAUSAL_FACTOR_AUTHORED_EVENT_VALUE, "causal.factor.authored_event_value", "event") \
  X(CAUSAL_FACTOR_BIOBURDEN, "causal.factor.bioburden", "") \
  X(CAUSAL_FACTOR_BOLDNESS, "causal.factor.boldness", "") \
  X(CAUSAL_FACTOR_BROOD_STAGE_CHANGED, "causal.factor.brood_stage_changed", "") \
  X(CAUSAL_FACTOR_BROOD_STAGE_TRANSITION, "causal.factor.brood_stage_transition", "from to") \
  X(CAUSAL_FACTOR_BROOD_STAGE_VALUE, "causal.factor.brood_stage_value", "stage") \
  X(CAUSAL_FACTOR_CARBON_DIOXIDE, "causal.factor.carbon_dioxide", "") \
  X(CAUSAL_FACTOR_CARE_DEBT_TICKS, "causal.factor.care_debt_ticks", "") \
  X(CAUSAL_FACTOR_COMMAND_RESULT_VALUE, "causal.factor.command_result_value", "result") \
  X(CAUSAL_FACTOR_CONDITION, "causal.factor.condition", "") \
  X(CAUSAL_FACTOR_CONDITION_CHANGED, "causal.factor.condition_changed", "") \
  X(CAUSAL_FACTOR_CONDITION_TRANSITION, "causal.factor.condition_transition", "from to") \
  X(CAUSAL_FACTOR_CROP, "causal.factor.crop", "") \
  X(CAUSAL_FACTOR_DEHYDRATED_TICKS, "causal.factor.dehydrated_ticks", "") \
  X(CAUSAL_FACTOR_DIG_TARGET_X, "causal.factor.dig_target_x", "") \
  X(CAUSAL_FACTOR_DIG_TARGET_Y, "causal.factor.dig_target_y", "") \
  X(CAUSAL_FACTOR_ENERGY, "causal.factor.energy", "") \
  X(CAUSAL_FACTOR_EVENT_CAUSE_VALUE, "causal.factor.event_cause_value", "cause") \
  X(CAUSAL_FACTOR_FOOD_MEMORY_SOURCE, "causal.factor.food_memory_source", "source") \
  X(CAUSAL_FACTOR_FOOD_TARGET_X, "causal.factor.food_target_x", "") \
  X(CAUSAL_FACTOR_FOOD_TARGET_Y, "causal.factor.food_target_y", "") \
  X(CAUSAL_FACTOR_HEALTH, "causal.factor.health", "") \
  X(CAUSAL_FACTOR_HYDRATION, "causal.factor.hydration", "") \
  X(CAUSAL_FACTOR_IMMUNE_RESERVE, "causal.factor.immune_reserve", "") \
  X(CAUSAL_FACTOR_INFECTION_TICKS, "causal.factor.infection_ticks", "") \
  X(CAUSAL_FACTOR_ITEM_KIND, "causal.factor.item_kind", "kind") \
  X(CAUSAL_FACTOR_LAST_LIVE_STAGE, "causal.factor.last_live_stage", "stage") \
  X(CAUSAL_FACTOR_LAST_QUANTITY, "causal.factor.last_quantity", "") \
  X(CAUSAL_FACTOR_MEMORY_TICKS, "causal.factor.memory_ticks", "") \
  X(CAUSAL_FACTOR_MICROBIAL_PRESSURE, "causal.factor.microbial_pressure", "") \
  X(CAUSAL_FACTOR_ORGANIC_LOAD, "causal.factor.organic_load", "") \
  X(CAUSAL_FACTOR_OXYGEN, "causal.factor.oxygen", "") \
  X(CAUSAL_FACTOR_POSITION_TRANSITION, "causal.factor.position_transition", "from to") \
  X(CAUSAL_FACTOR_PREVIOUS_UNITS, "causal.factor.previous_units", "") \
  X(CAUSAL_FACTOR_RECORDED, "causal.factor.recorded", "") \
  X(CAUSAL_FACTOR_REMAINING_UNITS, "causal.factor.remaining_units", "") \
  X(CAUSAL_FACTOR_ROLE_CHANGED, "causal.factor.role_changed", "") \
  X(CAUSAL_FACTOR_ROLE_TRANSITION, "causal.factor.role_transition", "from to") \
  X(CAUSAL_FACTOR_STARVING_TICKS, "causal.factor.starving_ticks", "") \
  X(CAUSAL_FACTOR_SURFACE_TEMPERATURE_C, "causal.factor.surface_temperature_c", "") \
  X(CAUSAL_FACTOR_VALUE, "causal.factor.value", "factor value") \
  X(CAUSAL_FACTOR_WATER_TARGET_X, "causal.factor.water_target_x", "") \
  X(CAUSAL_FACTOR_WATER_TARGET_Y, "causal.factor.water_target_y", "") \
  X(CAUSAL_FACTOR_WEATHER_VALUE, "causal.factor.weather_value", "weather") \
  X(CAUSAL_FACTOR_WIND, "causal.factor.wind", "") \
  X(CAUSAL_OUTCOME_ACTION, "causal.outcome.action", "") \
  X(CAUSAL_OUTCOME_ALARM_RESPONSE, "causal.outcome.alarm_response", "") \
  X(CAUSAL_OUTCOME_BACKEND_OPERATION, "causal.outcome.backend_operation", "") \
  X(CAUSAL_OUTCOME_BROOD_LAID, "causal.outcome.brood_laid", "") \
  X(CAUSAL_OUTCOME_BROOD_RELOCATED, "causal.outcome.brood_relocated", "") \
  X(CAUSAL_OUTCOME_BROOD_REMOVED, "causal.outcome.brood_removed", "") \
  X(CAUSAL_OUTCOME_BROOD_STAGE_CHANGED, "causal.outcome.brood_stage_changed", "") \
  X(CAUSAL_OUTCOME_CHAMBER_AVOIDED, "causal.outcome.chamber_avoided", "") \
  X(CAUSAL_OUTCOME_COLLAPSE, "causal.outcome.collapse", "") \
  X(CAUSAL_OUTCOME_COLONY_EXTINCT, "causal.outcome.colony_extinct", "") \
  X(CAUSAL_OUTCOME_COLONY_MILESTONE, "causal.outcome.colony_milestone", "") \
  X(CAUSAL_OUTCOME_COMMAND_APPLIED, "causal.outcome.command_applied", "") \
  X(CAUSAL_OUTCOME_COMMAND_REJECTED, "causal.outcome.command_rejected", "") \
  X(CAUSAL_OUTCOME_CONDITION_IMPAIRED, "causal.outcome.condition_impaired", "") \
  X(CAUSAL_OUTCOME_CONDITION_RECOVERED, "causal.outcome.condition_recovered", "") \
  X(CAUSAL_OUTCOME_CORPSE_MOVED, "causal.outcome.corpse_moved", "") \
  X(CAUSAL_OUTCOME_DEATH, "causal.outcome.death", "") \
  X(CAUSAL_OUTCOME_DEHYDRATION_RECOVERED, "causal.outcome.dehydration_recovered", "") \
  X(CAUSAL_OUTCOME_DEHYDRATION_STARTED, "causal.outcome.dehydration_started", "") \
  X(CAUSAL_OUTCOME_DIAGNOSTIC, "causal.outcome.diagnostic", "") \
  X(CAUSAL_OUTCOME_ECLOSION, "causal.outcome.eclosion", "") \
  X(CAUSAL_OUTCOME_ECOSYSTEM_EXTINCT, "causal.outcome.ecosystem_extinct", "") \
  X(CAUSAL_OUTCOME_EVACUATION, "causal.outcome.evacuation", "") \
  X(CAUSAL_OUTCOME_FOOD_DISCOVERED, "causal.outcome.food_discovered", "") \
  X(CAUSAL_OUTCOME_FOOD_SPOILED, "causal.outcome.food_spoiled", "") \
  X(CAUSAL_OUTCOME_FRAME_SAMPLE, "causal.outcome.frame_sample", "") \
  X(CAUSAL_OUTCOME_GRANARY_EMPTY, "causal.outcome.granary_empty", "") \
  X(CAUSAL_OUTCOME_GRANARY_FULL, "causal.outcome.granary_full", "") \
  X(CAUSAL_OUTCOME_HYGIENE, "causal.outcome.hygiene", "") \
  X(CAUSAL_OUTCOME_INFECTION_RECOVERED, "causal.outcome.infection_recovered", "") \
  X(CAUSAL_OUTCOME_INFECTION_STARTED, "causal.outcome.infection_started", "") \
  X(CAUSAL_OUTCOME_INJURY, "causal.outcome.injury", "") \
  X(CAUSAL_OUTCOME_ITEM_APPEARED, "causal.outcome.item_appeared", "") \
  X(CAUSAL_OUTCOME_ITEM_CLAIM_CHANGED, "causal.outcome.item_claim_changed", "") \
  X(CAUSAL_OUTCOME_ITEM_MOVED, "causal.outcome.item_moved", "") \
  X(CAUSAL_OUTCOME_ITEM_QUANTITY_CHANGED, "causal.outcome.item_quantity_changed", "") \
  X(CAUSAL_OUTCOME_ITEM_REMOVED, "causal.outcome.item_removed", "") \
  X(CAUSAL_OUTCOME_PREDATOR_ARRIVAL, "causal.outcome.predator_arrival", "") \
  X(CAUSAL_OUTCOME_PREDATOR_ATTACK, "causal.outcome.predator_attack", "") \
  X(CAUSAL_OUTCOME_PREDATOR_DEPARTURE, "causal.outcome.predator_departure", "") \
  X(CAUSAL_OUTCOME_PREDATOR_KILLED, "causal.outcome.predator_killed", "") \
  X(CAUSAL_OUTCOME_QUEEN_LAYING_PAUSED, "causal.outcome.queen_laying_paused", "") \
  X(CAUSAL_OUTCOME_QUEEN_LAYING_RESUMED, "causal.outcome.queen_laying_resumed", "") \
  X(CAUSAL_OUTCOME_RECRUITMENT, "causal.outcome.recruitment", "") \
  X(CAUSAL_OUTCOME_ROLE_CHANGED, "causal.outcome.role_changed", "") \
  X(CAUSAL_OUTCOME_ROUTE_ABANDONED, "causal.outcome.route_abandoned", "") \
  X(CAUSAL_OUTCOME_SEASON_CHANGED, "causal.outcome.season_changed", "") \
  X(CAUSAL_OUTCOME_STARVATION_RECOVERED, "causal.outcome.starvation_recovered", "") \
  X(CAUSAL_OUTCOME_STARVATION_STARTED, "causal.outcome.starvation_started", "") \
  X(CAUSAL_OUTCOME_TASK_CHANGED, "causal.outcome.task_changed", "") \
  X(CAUSAL_OUTCOME_UI_TRANSITION, "causal.outcome.ui_transition", "") \
  X(CAUSAL_OUTCOME_VENTILATION, "causal.outcome.ventilation", "") \
  X(CAUSAL_OUTCOME_WATER_DISCOVERED, "causal.outcome.water_discovered", "") \
  X(CAUSAL_OUTCOME_WEATHER_CHANGED, "causal.outcome.weather_changed", "") \
  X(CHART_SPAN_DAYS, "chart.span.days", "") \
  X(CHART_SPAN_HOURS, "chart.span.hours", "") \
  X(CHART_SPAN_MONTHS, "chart.span.months", "") \
  X(COMMON_ABSENT, "common.absent", "") \
  X(COMMON_DETAIL_SEPARATOR, "common.detail_separator", "") \
  X(COMMON_LIST_SEPARATOR, "common.list_separator", "") \
  X(COMMON_MULTIPLIER, "common.multiplier", "value") \
  X(COMMON_NO, "common.no", "") \
  X(COMMON_PERCENTAGE, "common.percentage", "value") \
  X(COMMON_YES, "common.yes", "") \
  X(FORMICARIUM_PREDATOR_GREEN_WOODPECKER, "formicarium.predator.green_woodpecker", "") \
  X(FORMICARIUM_PREDATOR_GROUND_BEETLE, "formicarium.predator.ground_beetle", "") \
  X(FORMICARIUM_PREDATOR_UNKNOWN, "formicarium.predator.unknown", "") \
  X(FORMICARIUM_PREDATOR_WOLF_SPIDER, "formicarium.predator.wolf_spider", "") \
  X(LEGEND_ENTRY_AIR, "legend.entry.air", "") \
  X(LEGEND_ENTRY_ALARM, "legend.entry.alarm", "") \
  X(LEGEND_ENTRY_ALATE_MALE, "legend.entry.alate_male", "") \
  X(LEGEND_ENTRY_ALATE_QUEEN, "legend.entry.alate_queen", "") \
  X(LEGEND_ENTRY_CHAMBER, "legend.entry.chamber", "") \
  X(LEGEND_ENTRY_CLAY, "legend.entry.clay", "") \
  X(LEGEND_ENTRY_CONTAMINATION, "legend.entry.contamination", "") \
  X(LEGEND_ENTRY_CORPSE, "legend.entry.corpse", "") \
  X(LEGEND_ENTRY_EGG, "legend.entry.egg", "") \
  X(LEGEND_ENTRY_EXCAVATOR_BUILDER, "legend.entry.excavator_builder", "") \
  X(LEGEND_ENTRY_FORAGER, "legend.entry.forager", "") \
  X(LEGEND_ENTRY_GRASS, "legend.entry.grass", "") \
  X(LEGEND_ENTRY_GREEN_WOODPECKER, "legend.entry.green_woodpecker", "") \
  X(LEGEND_ENTRY_GROUND_BEETLE, "legend.entry.ground_beetle", "") \
  X(LEGEND_ENTRY_INSECT, "legend.entry.insect", "") \
  X(LEGEND_ENTRY_INTENSITY, "legend.entry.intensity", "") \
  X(LEGEND_ENTRY_LARVA, "legend.entry.larva", "") \
  X(LEGEND_ENTRY_MIDDEN, "legend.entry.midden", "") \
  X(LEGEND_ENTRY_NURSE, "legend.entry.nurse", "") \
  X(LEGEND_ENTRY_PLACED_UPGRADE, "legend.entry.placed_upgrade", "") \
  X(LEGEND_ENTRY_PUPA, "legend.entry.pupa", "") \
  X(LEGEND_ENTRY_QUEEN, "legend.entry.queen", "") \
  X(LEGEND_ENTRY_SAND, "legend.entry.sand", "") \
  X(LEGEND_ENTRY_SANITATION, "legend.entry.sanitation", "") \
  X(LEGEND_ENTRY_SEED, "legend.entry.seed", "") \
  X(LEGEND_ENTRY_SELECTION, "legend.entry.selection", "") \
  X(LEGEND_ENTRY_SOLDIER, "legend.entry.soldier", "") \
  X(LEGEND_ENTRY_SPOIL_HEAP, "legend.entry.spoil_heap", "") \
  X(LEGEND_ENTRY_STONE, "legend.entry.stone", "") \
  X(LEGEND_ENTRY_SUBSOIL, "legend.entry.subsoil", "") \
  X(LEGEND_ENTRY_TOPSOIL, "legend.entry.topsoil", "") \
  X(LEGEND_ENTRY_TRAIL, "legend.entry.trail", "") \
  X(LEGEND_ENTRY_TUNNEL, "legend.entry.tunnel", "") \
  X(LEGEND_ENTRY_VENTILATION, "legend.entry.ventilation", "") \
  X(LEGEND_ENTRY_WATER, "legend.entry.water", "") \
  X(LEGEND_ENTRY_WATERLOGGED, "legend.entry.waterlogged", "") \
  X(LEGEND_ENTRY_WOLF_SPIDER, "legend.entry.wolf_spider", "") \
  X(LEGEND_SECTION_SIGNALS, "legend.section.signals", "") \
  X(LEGEND_SECTION_TERRAIN, "legend.section.terrain", "") \
  X(NUMBER_NEGATIVE, "number.negative", "value") \
  X(SETTINGS_THEME_DEUTERANOPIA, "settings.theme.deuteranopia", "") \
  X(SETTINGS_THEME_HIGH, "settings.theme.high", "") \
  X(SETTINGS_THEME_LOW, "settings.theme.low", "") \
  X(SETTINGS_THEME_PROTANOPIA, "settings.theme.protanopia", "") \
  X(SETTINGS_THEME_STANDARD, "settings.theme.standard", "") \
  X(SETTINGS_THEME_TRITANOPIA, "settings.theme.tritanopia", "") \
  X(SETTINGS_VOLUME_AMBIENCE, "settings.volume.ambience", "") \
  X(SETTINGS_VOLUME_ANTS, "settings.volume.ants", "") \
  X(SETTINGS_VOLUME_FX, "settings.volume.fx", "") \
  X(SETTINGS_VOLUME_MASTER, "settings.volume.master", "") \
  X(SETTINGS_VOLUME_MUSIC, "settings.volume.music", "") \
  X(SETTINGS_VOLUME_PREDATORS, "settings.volume.predators", "") \
  X(TERMINAL_ACTS_TITLE, "terminal.acts.title", "") \
  X(TERMINAL_AUTOSTART_DISABLE_ERROR, "terminal.autostart_disable_error", "error") \
  X(TERMINAL_AUTOSTART_ENABLE_ERROR, "terminal.autostart_enable_error", "error") \
  X(TERMINAL_AUTOSTART_ERROR, "terminal.autostart_error", "") \
  X(TERMINAL_AUTOSTART_STATUS_ERROR, "terminal.autostart_status_error", "error") \
  X(TERMINAL_CHARTS_TITLE, "terminal.charts.title", "") \
  X(TERMINAL_CODEX_TITLE, "terminal.codex.title", "") \
  X(TERMINAL_COLONY_ACTIVE, "terminal.colony.active", "") \
  X(TERMINAL_COLONY_CREATED, "terminal.colony.created", "") \
  X(TERMINAL_COLONY_CREATED_BODY, "terminal.colony.created_body", "id kind seed") \
  X(TERMINAL_COLONY_CREATED_SWITCH_FAILED, "terminal.colony.created_switch_failed", "") \
  X(TERMINAL_COLONY_CREATED_SWITCH_FAILED_BODY, "terminal.colony.created_switch_failed_body", "id reason seed") \
  X(TERMINAL_COLONY_DAUGHTER, "terminal.colony.daughter", "") \
  X(TERMINAL_COLONY_DAUGHTER_FOUNDED, "terminal.colony.daughter_founded", "") \
  X(TERMINAL_COLONY_DORMANT, "terminal.colony.dormant", "") \
  X(TERMINAL_COLONY_ERROR_CAPACITY_REACHED, "terminal.colony.error.capacity_reached", "") \
  X(TERMINAL_COLONY_ERROR_IDENTITY_EXHAUSTED, "terminal.colony.error.identity_exhausted", "") \
  X(TERMINAL_COLONY_ERROR_NO_ACTIVE_FLIGHT, "terminal.colony.error.no_active_flight", "") \
  X(TERMINAL_COLONY_ERROR_NO_NEST_SPACE, "terminal.colony.error.no_nest_space", "") \
  X(TERMINAL_COLONY_ERROR_NO_STAGED_QUEEN, "terminal.colony.error.no_staged_queen", "") \
  X(TERMINAL_COLONY_ERROR_RECORD_MISSING, "terminal.colony.error.record_missing", "") \
  X(TERMINAL_COLONY_ERROR_SHARED_SESSION_REQUIRED, "terminal.colony.error.shared_session_required", "") \
  X(TERMINAL_COLONY_ERROR_SHARED_SESSION_UNAVAILABLE, "terminal.colony.error.shared_session_unavailable", "") \
  X(TERMINAL_COLONY_ERROR_SIMULATION_REJECTED, "terminal.colony.error.simulation_rejected", "") \
  X(TERMINAL_COLONY_ERROR_UNKNOWN_COLONY, "terminal.colony.error.unknown_colony", "id") \
  X(TERMINAL_COLONY_EXTERNAL_QUEEN, "terminal.colony.external_queen", "") \
  X(TERMINAL_COLONY_EXTERNAL_RIVAL, "terminal.colony.external_rival", "") \
  X(TERMINAL_COLONY_LINEAGE, "terminal.colony.lineage", "lineage") \
  X(TERMINAL_COLONY_LIST_ROW, "terminal.colony.list_row", "id seed state") \
  X(TERMINAL_COLONY_LIST_ROW_DETAILS, "terminal.colony.list_row_details", "details id seed state") \
  X(TERMINAL_COLONY_PENDING_COMMANDS, "terminal.colony.pending_commands", "") \
  X(TERMINAL_COLONY_REJECTED, "terminal.colony.rejected", "") \
  X(TERMINAL_COLONY_STATUS, "terminal.colony.status", "") \
  X(TERMINAL_COLONY_STATUS_BODY, "terminal.colony.status_body", "rows") \
  X(TERMINAL_COLONY_SWITCH_REJECTED, "terminal.colony.switch_rejected", "") \
  X(TERMINAL_COLONY_SWITCHED, "terminal.colony.switched", "") \
  X(TERMINAL_COLONY_SWITCHED_BODY, "terminal.colony.switched_body", "id seed") \
  X(TERMINAL_COMMAND_NOT_APPLIED, "terminal.command_not_applied", "") \
  X(TERMINAL_COMMAND_NOT_APPLIED_BODY, "terminal.command_not_applied_body", "command reason") \
  X(TERMINAL_COMMAND_PREVENTED, "terminal.command_prevented", "") \
  X(TERMINAL_COMMAND_QUEUED, "terminal.command_queued", "") \
  X(TERMINAL_COMMAND_QUEUED_BODY, "terminal.command_queued_body", "") \
  X(TERMINAL_COMMAND_REJECTED, "terminal.command_rejected", "") \
  X(TERMINAL_COMMAND_REJECTED_SEQUENCE_BODY, "terminal.command_rejected_sequence_body", "") \
  X(TERMINAL_EXPLAIN_FACTORS, "terminal.explain.factors", "factors") \
  X(TERMINAL_EXPLAIN_MISSING, "terminal.explain.missing", "id indent") \
  X(TERMINAL_EXPLAIN_RECORD, "terminal.explain.record", "factors id indent outcome stage tick") \
  X(TERMINAL_EXPLAIN_REJECTED, "terminal.explain.rejected", "") \
  X(TERMINAL_EXPLAIN_REJECTED_BODY, "terminal.explain.rejected_body", "") \
  X(TERMINAL_EXPLAIN_TREE, "terminal.explain.tree", "id") \
  X(TERMINAL_EXPLAIN_TRUNCATED, "terminal.explain.truncated", "id indent") \
  X(TERMINAL_HELP_AUTHORITY_PERSISTENCE, "terminal.help.authority.persistence", "") \
  X(TERMINAL_HELP_AUTHORITY_PRESENTATION, "terminal.help.authority.presentation", "") \
  X(TERMINAL_HELP_AUTHORITY_READ_ONLY, "terminal.help.authority.read_only", "") \
  X(TERMINAL_HELP_AUTHORITY_SCHEDULING, "terminal.help.authority.scheduling", "") \
  X(TERMINAL_HELP_AUTHORITY_SIMULATION, "terminal.help.authority.simulation", "") \
  X(TERMINAL_HELP_AUTHORITY_WORLD_LIFECYCLE, "terminal.help.authority.world_lifecycle", "") \
  X(TERMINAL_HELP_AVAILABILITY_ACTIVE_WORLD, "terminal.help.availability.active_world", "") \
  X(TERMINAL_HELP_AVAILABILITY_ALWAYS, "terminal.help.availability.always", "") \
  X(TERMINAL_HELP_AVAILABILITY_NATIVE_HOST, "terminal.help.availability.native_host", "") \
  X(TERMINAL_HELP_AVAILABILITY_PENDING_SETUP, "terminal.help.availability.pending_setup", "") \
  X(TERMINAL_HELP_COMMAND_ACTS, "terminal.help.command.acts", "") \
  X(TERMINAL_HELP_COMMAND_ADVANCE, "terminal.help.command.advance", "") \
  X(TERMINAL_HELP_COMMAND_CHARTS, "terminal.help.command.charts", "") \
  X(TERMINAL_HELP_COMMAND_COLONY, "terminal.help.command.colony", "") \
  X(TERMINAL_HELP_COMMAND_EXPLAIN, "terminal.help.command.explain", "") \
  X(TERMINAL_HELP_COMMAND_FOLLOW, "terminal.help.command.follow", "") \
  X(TERMINAL_HELP_COMMAND_FOOD, "terminal.help.command.food", "") \
  X(TERMINAL_HELP_COMMAND_HELP, "terminal.help.command.help", "") \
  X(TERMINAL_HELP_COMMAND_INSPECT, "terminal.help.command.inspect", "") \
  X(TERMINAL_HELP_COMMAND_INTRODUCE, "terminal.help.command.introduce", "") \
  X(TERMINAL_HELP_COMMAND_LEGEND, "terminal.help.command.legend", "") \
  X(TERMINAL_HELP_COMMAND_LOAD, "terminal.help.command.load", "") \
  X(TERMINAL_HELP_COMMAND_LOG, "terminal.help.command.log", "") \
  X(TERMINAL_HELP_COMMAND_MARK, "terminal.help.command.mark", "") \
  X(TERMINAL_HELP_COMMAND_MINIMAP, "terminal.help.command.minimap", "") \
  X(TERMINAL_HELP_COMMAND_OVERLAY, "terminal.help.command.overlay", "") \
  X(TERMINAL_HELP_COMMAND_PIN, "terminal.help.command.pin", "") \
  X(TERMINAL_HELP_COMMAND_QUERY, "terminal.help.command.query", "") \
  X(TERMINAL_HELP_COMMAND_RELOCATE, "terminal.help.command.relocate", "") \
  X(TERMINAL_HELP_COMMAND_SAVE, "terminal.help.command.save", "") \
  X(TERMINAL_HELP_COMMAND_SETTINGS, "terminal.help.command.settings", "") \
  X(TERMINAL_HELP_COMMAND_SETUP, "terminal.help.command.setup", "") \
  X(TERMINAL_HELP_COMMAND_STATUS, "terminal.help.command.status", "") \
  X(TERMINAL_HELP_COMMAND_TILE, "terminal.help.command.tile", "") \
  X(TERMINAL_HELP_COMMAND_TIME, "terminal.help.command.time", "") \
  X(TERMINAL_HELP_COMMAND_UNPIN, "terminal.help.command.unpin", "") \
  X(TERMINAL_HELP_COMMAND_UNWATCH, "terminal.help.command.unwatch", "") \
  X(TERMINAL_HELP_COMMAND_UPGRADE, "terminal.help.command.upgrade", "") \
  X(TERMINAL_HELP_COMMAND_WATCH, "terminal.help.command.watch", "") \
  X(TERMINAL_HELP_COMMAND_WEATHER, "terminal.help.command.weather", "") \
  X(TERMINAL_HELP_COMMAND_WHY, "terminal.help.command.why", "") \
  X(TERMINAL_HELP_COMMAND_WIKI, "terminal.help.command.wiki", "") \
  X(TERMINAL_HELP_COMMAND_GROUP, "terminal.help.command_group", "commands group") \
  X(TERMINAL_HELP_COMMANDS, "terminal.help.commands", "") \
  X(TERMINAL_HELP_INDEX_HINT, "terminal.help.index_hint", "") \
  X(TERMINAL_HELP_TITLE, "terminal.help.title", "") \
  X(TERMINAL_HELP_TOPIC_BODY, "terminal.help.topic_body", "authority availability example help usage") \
  X(TERMINAL_HELP_UNKNOWN_TOPIC, "terminal.help.unknown_topic", "topic") \
  X(TERMINAL_INSPECT_ANT_BODY, "terminal.inspect.ant_body", "activity age bioburden boldness brood caste class colony corpse crop dehydrated dig_target energy food_memory health hydration id immune lifespan lineage recent rest role species starving tile_x tile_y water_memory x y") \
  X(TERMINAL_INSPECT_ANT_INVALID, "terminal.inspect.ant_invalid", "") \
  X(TERMINAL_INSPECT_ANT_MISSING, "terminal.inspect.ant_missing", "") \
  X(TERMINAL_INSPECT_BROOD_ALATE_EGG, "terminal.inspect.brood.alate_egg", "") \
  X(TERMINAL_INSPECT_BROOD_ALATE_LARVA, "terminal.inspect.brood.alate_larva", "") \
  X(TERMINAL_INSPECT_BROOD_ALATE_PUPA, "terminal.inspect.brood.alate_pupa", "") \
  X(TERMINAL_INSPECT_BROOD_WORKER_EGG, "terminal.inspect.brood.worker_egg", "") \
  X(TERMINAL_INSPECT_BROOD_WORKER_LARVA, "terminal.inspect.brood.worker_larva", "") \
  X(TERMINAL_INSPECT_BROOD_WORKER_PUPA, "terminal.inspect.brood.worker_pupa", "") \
  X(TERMINAL_INSPECT_BROOD_BODY, "terminal.inspect.brood_body", "care_debt class colony condition id reproductive stage x y") \
  X(TERMINAL_INSPECT_BROOD_INVALID, "terminal.inspect.brood_invalid", "") \
  X(TERMINAL_INSPECT_BROOD_MISSING, "terminal.inspect.brood_missing", "") \
  X(TERMINAL_INSPECT_CASTE_QUEEN, "terminal.inspect.caste_queen", "") \
  X(TERMINAL_INSPECT_CASTE_WORKER, "terminal.inspect.caste_worker", "") \
  X(TERMINAL_INSPECT_EVENT_EXPOSURE, "terminal.inspect.event.exposure", "") \
  X(TERMINAL_INSPECT_EVENT_IMPAIRED, "terminal.inspect.event.impaired", "") \
  X(TERMINAL_INSPECT_EVENT_REASSIGNED, "terminal.inspect.event.reassigned", "") \
  X(TERMINAL_INSPECT_EVENT_RECOVERED, "terminal.inspect.event.recovered", "") \
  X(TERMINAL_INSPECT_EVENT_UNKNOWN, "terminal.inspect.event.unknown", "") \
  X(TERMINAL_INSPECT_EVENT_LINE, "terminal.inspect.event_line", "event ticks") \
  X(TERMINAL_INSPECT_ITEM_ALATE_MALE, "terminal.inspect.item.alate_male", "") \
  X(TERMINAL_INSPECT_ITEM_ALATE_QUEEN, "terminal.inspect.item.alate_queen", "") \
  X(TERMINAL_INSPECT_ITEM_APHID, "terminal.inspect.item.aphid", "") \
  X(TERMINAL_INSPECT_ITEM_CLAIM, "terminal.inspect.item.claim", "colony") \
  X(TERMINAL_INSPECT_ITEM_CORPSE, "terminal.inspect.item.corpse", "") \
  X(TERMINAL_INSPECT_ITEM_INHERITANCE, "terminal.inspect.item.inheritance", "boldness lineage") \
  X(TERMINAL_INSPECT_ITEM_INSECT, "terminal.inspect.item.insect", "") \
  X(TERMINAL_INSPECT_ITEM_ORIGIN, "terminal.inspect.item.origin", "colony") \
  X(TERMINAL_INSPECT_ITEM_SEED, "terminal.inspect.item.seed", "") \
  X(TERMINAL_INSPECT_ITEM_UPGRADE, "terminal.inspect.item.upgrade", "") \
  X(TERMINAL_INSPECT_ITEM_BODY, "terminal.inspect.item_body", "claim class id inheritance origin x y") \
  X(TERMINAL_INSPECT_ITEM_INVALID, "terminal.inspect.item_invalid", "") \
  X(TERMINAL_INSPECT_ITEM_MISSING, "terminal.inspect.item_missing", "") \
  X(TERMINAL_INSPECT_NONE_RECORDED, "terminal.inspect.none_recorded", "") \
  X(TERMINAL_INSPECT_PREDATOR_BODY, "terminal.inspect.predator_body", "age hp id kind x y") \
  X(TERMINAL_INSPECT_PREDATOR_INVALID, "terminal.inspect.predator_invalid", "") \
  X(TERMINAL_INSPECT_PREDATOR_MISSING, "terminal.inspect.predator_missing", "") \
  X(TERMINAL_INSPECT_SUPPORTED_TARGETS, "terminal.inspect.supported_targets", "") \
  X(TERMINAL_INSPECT_TILE_BODY, "terminal.inspect.tile_body", "co2 material microbial moisture organic oxygen soil temperature x y") \
  X(TERMINAL_INSPECT_TILE_OUTSIDE, "terminal.inspect.tile_outside", "") \
  X(TERMINAL_INSPECT_TITLE, "terminal.inspect.title", "") \
  X(TERMINAL_INSPECT_UNKNOWN_SPECIES, "terminal.inspect.unknown_species", "") \
  X(TERMINAL_LEGEND, "terminal.legend", "") \
  X(TERMINAL_LEGEND_COLONY_CLASSES, "terminal.legend.colony_classes", "") \
  X(TERMINAL_LEGEND_COMMANDS, "terminal.legend.commands", "") \
  X(TERMINAL_LEGEND_ENTRY, "terminal.legend.entry", "label") \
  X(TERMINAL_LEGEND_GLYPH_TITLE, "terminal.legend.glyph_title", "") \
  X(TERMINAL_LEGEND_INSPECT_COMMANDS, "terminal.legend.inspect_commands", "") \
  X(TERMINAL_LEGEND_ITEMS_BROOD, "terminal.legend.items_brood", "") \
  X(TERMINAL_LEGEND_NAVIGATION, "terminal.legend.navigation", "") \
  X(TERMINAL_LEGEND_PHYSICAL, "terminal.legend.physical", "") \
  X(TERMINAL_LEGEND_SECTION, "terminal.legend.section", "section") \
  X(TERMINAL_LEGEND_WORLD_COMMANDS, "terminal.legend.world_commands", "") \
  X(TERMINAL_LEGEND_HIDDEN, "terminal.legend_hidden", "") \
  X(TERMINAL_LOG_TITLE, "terminal.log.title", "") \
  X(TERMINAL_MINIMAP_BODY, "terminal.minimap.body", "map species") \
  X(TERMINAL_MINIMAP_TITLE, "terminal.minimap.title", "") \
  X(TERMINAL_NOTEBOOK_PIN_ADDED, "terminal.notebook.pin_added", "") \
  X(TERMINAL_NOTEBOOK_PIN_MISSING, "terminal.notebook.pin_missing", "") \
  X(TERMINAL_NOTEBOOK_PIN_PRESENT, "terminal.notebook.pin_present", "") \
  X(TERMINAL_NOTEBOOK_PIN_REMOVED, "terminal.notebook.pin_removed", "") \
  X(TERMINAL_NOTEBOOK_WATCH_MISSING, "terminal.notebook.watch_missing", "") \
  X(TERMINAL_NOTEBOOK_WATCH_MISSING_BODY, "terminal.notebook.watch_missing_body", "watch") \
  X(TERMINAL_NOTEBOOK_WATCH_REGISTERED, "terminal.notebook.watch_registered", "") \
  X(TERMINAL_NOTEBOOK_WATCH_REGISTERED_BODY, "terminal.notebook.watch_registered_body", "watch") \
  X(TERMINAL_NOTEBOOK_WATCH_REMOVED, "terminal.notebook.watch_removed", "") \
  X(TERMINAL_NOTEBOOK_WATCH_REMOVED_BODY, "terminal.notebook.watch_removed_body", "watch") \
  X(TERMINAL_NOTEBOOK_WATCH_UNCHANGED, "terminal.notebook.watch_unchanged", "") \
  X(TERMINAL_NOTEBOOK_WATCH_UNCHANGED_BODY, "terminal.notebook.watch_unchanged_body", "watch") \
  X(TERMINAL_OPENED, "terminal.opened", "") \
  X(TERMINAL_OPENED_AT, "terminal.opened_at", "target") \
  X(TERMINAL_PARSE_DETAILS, "terminal.parse.details", "end example message start") \
  X(TERMINAL_PARSE_DETAILS_EXPECTED, "terminal.parse.details_expected", "end example expected message start") \
  X(TERMINAL_PARSE_INPUT_TOO_LONG, "terminal.parse.input_too_long", "") \
  X(TERMINAL_PARSE_INVALID_ARGUMENT, "terminal.parse.invalid_argument", "") \
  X(TERMINAL_PARSE_INVALID_PIPELINE, "terminal.parse.invalid_pipeline", "") \
  X(TERMINAL_PARSE_MISSING_ARGUMENT, "terminal.parse.missing_argument", "") \
  X(TERMINAL_PARSE_MISSING_VERB, "terminal.parse.missing_verb", "") \
  X(TERMINAL_PARSE_PREDICATE_EXPECTED, "terminal.parse.predicate_expected", "") \
  X(TERMINAL_PARSE_QUOTED_VALUE_TOO_LONG, "terminal.parse.quoted_value_too_long", "") \
  X(TERMINAL_PARSE_TOO_MANY_TOKENS, "terminal.parse.too_many_tokens", "") \
  X(TERMINAL_PARSE_UNEXPECTED_CHARACTER, "terminal.parse.unexpected_character", "") \
  X(TERMINAL_PARSE_UNEXPECTED_TOKEN, "terminal.parse.unexpected_token", "") \
  X(TERMINAL_PARSE_UNKNOWN_VERB, "terminal.parse.unknown_verb", "") \
  X(TERMINAL_PARSE_UNTERMINATED_QUOTE, "terminal.parse.unterminated_quote", "") \
  X(TERMINAL_PERSISTENCE_LOAD_FAILED, "terminal.persistence.load_failed", "") \
  X(TERMINAL_PERSISTENCE_LOAD_FAILED_BODY, "terminal.persistence.load_failed_body", "name reason") \
  X(TERMINAL_PERSISTENCE_LOAD_PENDING, "terminal.persistence.load_pending", "") \
  X(TERMINAL_PERSISTENCE_LOAD_PENDING_BODY, "terminal.persistence.load_pending_body", "") \
  X(TERMINAL_PERSISTENCE_LOAD_REASON_CORRUPT_DATA, "terminal.persistence.load_reason.corrupt_data", "") \
  X(TERMINAL_PERSISTENCE_LOAD_REASON_UNREADABLE_DATA, "terminal.persistence.load_reason.unreadable_data", "") \
  X(TERMINAL_PERSISTENCE_LOAD_REASON_UNSUPPORTED_VERSION, "terminal.persistence.load_reason.unsupported_version", "version") \
  X(TERMINAL_PERSISTENCE_LOAD_UNAVAILABLE, "terminal.persistence.load_unavailable", "") \
  X(TERMINAL_PERSISTENCE_LOAD_UNAVAILABLE_BODY, "terminal.persistence.load_unavailable_body", "name") \
  X(TERMINAL_PERSISTENCE_NO_SAVES, "terminal.persistence.no_saves", "") \
  X(TERMINAL_PERSISTENCE_NO_SAVES_BODY, "terminal.persistence.no_saves_body", "") \
  X(TERMINAL_PERSISTENCE_RESTORED, "terminal.persistence.restored", "name") \
  X(TERMINAL_PERSISTENCE_SAVE_FAILED_BODY, "terminal.persistence.save_failed_body", "name reason") \
  X(TERMINAL_PERSISTENCE_SAVE_LOADED, "terminal.persistence.save_loaded", "") \
  X(TERMINAL_PERSISTENCE_SAVE_REASON_DISK, "terminal.persistence.save_reason.disk", "") \
  X(TERMINAL_PERSISTENCE_SAVE_REASON_ENCODE, "terminal.persistence.save_reason.encode", "") \
  X(TERMINAL_PERSISTENCE_SAVE_REASON_SESSION, "terminal.persistence.save_reason.session", "") \
  X(TERMINAL_PERSISTENCE_SAVE_REJECTED, "terminal.persistence.save_rejected", "") \
  X(TERMINAL_PERSISTENCE_SAVE_STORED, "terminal.persistence.save_stored", "") \
  X(TERMINAL_PERSISTENCE_SAVED_TO_DISK, "terminal.persistence.saved_to_disk", "name") \
  X(TERMINAL_PERSISTENCE_SAVED_TO_SESSION, "terminal.persistence.saved_to_session", "name") \
  X(TERMINAL_QUERY_ALREADY_PINNED_RESULT, "terminal.query.already_pinned_result", "query result") \
  X(TERMINAL_QUERY_ANT_ROW, "terminal.query.ant_row", "activity age bioburden boldness class colony energy food_memory health hydration id immune lifespan lineage role water_memory") \
  X(TERMINAL_QUERY_ANTS, "terminal.query.ants", "") \
  X(TERMINAL_QUERY_BROOD, "terminal.query.brood", "") \
  X(TERMINAL_QUERY_BROOD_ROW, "terminal.query.brood_row", "alate care_debt colony condition id stage x y") \
  X(TERMINAL_QUERY_COLONY_ROW, "terminal.query.colony_row", "colony count") \
  X(TERMINAL_QUERY_CORPSES, "terminal.query.corpses", "") \
  X(TERMINAL_QUERY_FOOD, "terminal.query.food", "") \
  X(TERMINAL_QUERY_GROUP_ROW, "terminal.query.group_row", "count label") \
  X(TERMINAL_QUERY_ITEM_ROW, "terminal.query.item_row", "claimant decay id kind lineage origin quantity x y") \
  X(TERMINAL_QUERY_ITEMS, "terminal.query.items", "") \
  X(TERMINAL_QUERY_LINEAGE_ROW, "terminal.query.lineage_row", "count lineage") \
  X(TERMINAL_QUERY_NO_MATCHES, "terminal.query.no_matches", "") \
  X(TERMINAL_QUERY_NO_MATCHES_BODY, "terminal.query.no_matches_body", "") \
  X(TERMINAL_QUERY_NO_MATCHES_SUBJECT_BODY, "terminal.query.no_matches_subject_body", "subject") \
  X(TERMINAL_QUERY_PIN_TOO_LONG_RESULT, "terminal.query.pin_too_long_result", "query result") \
  X(TERMINAL_QUERY_PINNED_RESULT, "terminal.query.pinned_result", "query result") \
  X(TERMINAL_QUERY_PREDATOR_ROW, "terminal.query.predator_row", "age hp id kind x y") \
  X(TERMINAL_QUERY_PREDATORS, "terminal.query.predators", "") \
  X(TERMINAL_QUERY_SUBJECT_BROOD, "terminal.query.subject.brood", "") \
  X(TERMINAL_QUERY_SUBJECT_CORPSES, "terminal.query.subject.corpses", "") \
  X(TERMINAL_QUERY_SUBJECT_FOOD, "terminal.query.subject.food", "") \
  X(TERMINAL_QUERY_SUBJECT_ITEMS, "terminal.query.subject.items", "") \
  X(TERMINAL_QUERY_SUBJECT_PREDATORS, "terminal.query.subject.predators", "") \
  X(TERMINAL_QUERY_UNAVAILABLE, "terminal.query.unavailable", "") \
  X(TERMINAL_QUERY_UNSUPPORTED_SUBJECT_BODY, "terminal.query.unsupported_subject_body", "") \
  X(TERMINAL_REAL_MODE_ADVANCE_LOCKED, "terminal.real_mode_advance_locked", "") \
  X(TERMINAL_REAL_MODE_LOCKED, "terminal.real_mode_locked", "") \
  X(TERMINAL_REAL_MODE_WEATHER_LOCKED, "terminal.real_mode_weather_locked", "") \
  X(TERMINAL_SETTING, "terminal.setting", "") \
  X(TERMINAL_SETTING_NAME_AUTOSTART, "terminal.setting.name.autostart", "") \
  X(TERMINAL_SETTING_NAME_CONTRAST, "terminal.setting.name.contrast", "") \
  X(TERMINAL_SETTING_NAME_MOTION, "terminal.setting.name.motion", "") \
  X(TERMINAL_SETTING_NAME_REDUCED_AUDIO, "terminal.setting.name.reduced_audio", "") \
  X(TERMINAL_SETTING_NAME_TEXT_SCALE, "terminal.setting.name.text_scale", "") \
  X(TERMINAL_SETTING_NAME_UNKNOWN, "terminal.setting.name.unknown", "") \
  X(TERMINAL_SETTING_NAME_VOLUME, "terminal.setting.name.volume", "") \
  X(TERMINAL_SETTING_VALUE_DISABLED, "terminal.setting.value.disabled", "") \
  X(TERMINAL_SETTING_VALUE_ENABLED, "terminal.setting.value.enabled", "") \
  X(TERMINAL_SETTING_VALUE_FULL, "terminal.setting.value.full", "") \
  X(TERMINAL_SETTING_VALUE_REDUCED, "terminal.setting.value.reduced", "") \
  X(TERMINAL_SETTING_VALUE_UNKNOWN, "terminal.setting.value.unknown", "") \
  X(TERMINAL_SETTING_VALUE_UNKNOWN_BUS, "terminal.setting.value.unknown_bus", "") \
  X(TERMINAL_SETTING_APPLIED, "terminal.setting_applied", "") \
  X(TERMINAL_SETTING_APPLIED_BODY, "terminal.setting_applied_body", "setting value") \
  X(TERMINAL_SETTING_CURRENT, "terminal.setting_current", "setting value") \
  X(TERMINAL_SETTING_REJECTED, "terminal.setting_rejected", "") \
  X(TERMINAL_SETTING_REJECTED_BODY, "terminal.setting_rejected_body", "") \
  X(TERMINAL_SETTINGS, "terminal.settings", "") \
  X(TERMINAL_SETTINGS_HELP, "terminal.settings_help", "") \
  X(TERMINAL_SETTINGS_PANEL, "terminal.settings_panel", "") \
  X(TERMINAL_SETUP_BIOME_HEATH, "terminal.setup.biome_heath", "") \
  X(TERMINAL_SETUP_BIOME_MEADOW, "terminal.setup.biome_meadow", "") \
  X(TERMINAL_SETUP_BIOME_SEED, "terminal.setup.biome_seed", "") \
  X(TERMINAL_SETUP_BIOME_WETLAND, "terminal.setup.biome_wetland", "") \
  X(TERMINAL_SETUP_BIOME_WOODLAND, "terminal.setup.biome_woodland", "") \
  X(TERMINAL_SETUP_CHANGE_REJECTED, "terminal.setup.change_rejected", "") \
  X(TERMINAL_SETUP_CURRENT, "terminal.setup.current", "") \
  X(TERMINAL_SETUP_ERROR_DUPLICATE_COLONY_ID, "terminal.setup.error.duplicate_colony_id", "id") \
  X(TERMINAL_SETUP_ERROR_DUPLICATE_COLONY_SEED, "terminal.setup.error.duplicate_colony_seed", "seed") \
  X(TERMINAL_SETUP_ERROR_DUPLICATE_NEST_SITE, "terminal.setup.error.duplicate_nest_site", "x y") \
  X(TERMINAL_SETUP_ERROR_NEST_PLACEMENT_UNRESOLVED, "terminal.setup.error.nest_placement_unresolved", "x y") \
  X(TERMINAL_SETUP_ERROR_NEST_SITE_OUT_OF_BOUNDS, "terminal.setup.error.nest_site_out_of_bounds", "height width x y") \
  X(TERMINAL_SETUP_ERROR_NEST_SITES_TOO_CLOSE, "terminal.setup.error.nest_sites_too_close", "first_x first_y minimum second_x second_y") \
  X(TERMINAL_SETUP_ERROR_PRIMARY_COLONY_MISSING, "terminal.setup.error.primary_colony_missing", "") \
  X(TERMINAL_SETUP_ERROR_SHARED_SCHEDULER_REQUIRED, "terminal.setup.error.shared_scheduler_required", "") \
  X(TERMINAL_SETUP_ERROR_TOO_MANY_RIVALS, "terminal.setup.error.too_many_rivals", "count maximum") \
  X(TERMINAL_SETUP_ERROR_UNAVAILABLE_SPECIES, "terminal.setup.error.unavailable_species", "") \
  X(TERMINAL_SETUP_ERROR_UNSUPPORTED_NEST_SITE, "terminal.setup.error.unsupported_nest_site", "depth x y") \
  X(TERMINAL_SETUP_FOUNDING_CLAUSTRAL, "terminal.setup.founding_claustral", "") \
  X(TERMINAL_SETUP_FOUNDING_ESTABLISHED, "terminal.setup.founding_established", "") \
  X(TERMINAL_SETUP_FOUNDING_SET, "terminal.setup.founding_set", "") \
  X(TERMINAL_SETUP_INVALID_RIVAL, "terminal.setup.invalid_rival", "") \
  X(TERMINAL_SETUP_INVALID_RIVAL_INDEX, "terminal.setup.invalid_rival_index", "") \
  X(TERMINAL_SETUP_INVALID_RIVAL_INDEX_BODY, "terminal.setup.invalid_rival_index_body", "index") \
  X(TERMINAL_SETUP_LANDSCAPE_SET, "terminal.setup.landscape_set", "") \
  X(TERMINAL_SETUP_MAP_MEDIUM, "terminal.setup.map_medium", "") \
  X(TERMINAL_SETUP_MAP_SIZE_SET, "terminal.setup.map_size_set", "") \
  X(TERMINAL_SETUP_MAP_SMALL, "terminal.setup.map_small", "") \
  X(TERMINAL_SETUP_MAP_STANDARD, "terminal.setup.map_standard", "") \
  X(TERMINAL_SETUP_MODE_REAL, "terminal.setup.mode_real", "") \
  X(TERMINAL_SETUP_MODE_SANDBOX, "terminal.setup.mode_sandbox", "") \
  X(TERMINAL_SETUP_MODE_SET, "terminal.setup.mode_set", "") \
  X(TERMINAL_SETUP_NEST_SET, "terminal.setup.nest_set", "") \
  X(TERMINAL_SETUP_NEST_SET_BODY, "terminal.setup.nest_set_body", "x y") \
  X(TERMINAL_SETUP_PACING_QUICKENED, "terminal.setup.pacing_quickened", "") \
  X(TERMINAL_SETUP_PACING_REAL, "terminal.setup.pacing_real", "") \
  X(TERMINAL_SETUP_PACING_SET, "terminal.setup.pacing_set", "") \
  X(TERMINAL_SETUP_REAL_PACING_LOCKED, "terminal.setup.real_pacing_locked", "") \
  X(TERMINAL_SETUP_REAL_TIME_LOCKED, "terminal.setup.real_time_locked", "") \
  X(TERMINAL_SETUP_RIVAL_ADDED, "terminal.setup.rival_added", "") \
  X(TERMINAL_SETUP_RIVAL_ADDED_BODY, "terminal.setup.rival_added_body", "id species x y") \
  X(TERMINAL_SETUP_RIVAL_ITEM, "terminal.setup.rival_item", "index species x y") \
  X(TERMINAL_SETUP_RIVAL_MOVED, "terminal.setup.rival_moved", "") \
  X(TERMINAL_SETUP_RIVAL_MOVED_BODY, "terminal.setup.rival_moved_body", "index x y") \
  X(TERMINAL_SETUP_RIVAL_REMOVED, "terminal.setup.rival_removed", "") \
  X(TERMINAL_SETUP_RIVAL_REMOVED_BODY, "terminal.setup.rival_removed_body", "index") \
  X(TERMINAL_SETUP_RIVALS, "terminal.setup.rivals", "") \
  X(TERMINAL_SETUP_SEED_SET, "terminal.setup.seed_set", "") \
  X(TERMINAL_SETUP_SEED_SET_BODY, "terminal.setup.seed_set_body", "seed") \
  X(TERMINAL_SETUP_SPECIES_SET, "terminal.setup.species_set", "") \
  X(TERMINAL_SETUP_SPECIES_SET_BODY, "terminal.setup.species_set_body", "species") \
  X(TERMINAL_SETUP_SPECIES_UNAVAILABLE, "terminal.setup.species_unavailable", "") \
  X(TERMINAL_SETUP_SPECIES_UNAVAILABLE_BODY, "terminal.setup.species_unavailable_body", "species") \
  X(TERMINAL_SETUP_TIME_EXACT, "terminal.setup.time_exact", "tick") \
  X(TERMINAL_SETUP_TIME_INVENTED, "terminal.setup.time_invented", "") \
  X(TERMINAL_SETUP_TIME_SET, "terminal.setup.time_set", "") \
  X(TERMINAL_SETUP_ZERO_RIVALS, "terminal.setup.zero_rivals", "") \
  X(TERMINAL_SETUP_REJECTED, "terminal.setup_rejected", "") \
  X(TERMINAL_SETUP_REJECTED_BODY, "terminal.setup_rejected_body", "reason") \
  X(TERMINAL_STATUS_BODY, "terminal.status.body", "classes deaths eggs food granary health mode owned placed points population species winters workers") \
  X(TERMINAL_STATUS_EXTINCT, "terminal.status.extinct", "") \
  X(TERMINAL_STATUS_HEALTH_SUMMARY, "terminal.status.health_summary", "burden high_burden impaired mean minimum") \
  X(TERMINAL_STATUS_LEGACY_SANDBOX, "terminal.status.legacy_sandbox", "") \
  X(TERMINAL_STATUS_MODE_REAL, "terminal.status.mode_real", "") \
  X(TERMINAL_STATUS_MODE_SANDBOX, "terminal.status.mode_sandbox", "") \
  X(TERMINAL_STATUS_NO_LIVE_ANTS, "terminal.status.no_live_ants", "") \
  X(TERMINAL_STATUS_TITLE, "terminal.status.title", "") \
  X(TERMINAL_TIME_ADVANCED, "terminal.time_advanced", "") \
  X(TERMINAL_TIME_ADVANCED_BODY, "terminal.time_advanced_body", "current_tick ticks") \
  X(TERMINAL_TRANSPORT_ERROR_INVALID_STABLE_ID, "terminal.transport_error.invalid_stable_id", "") \
  X(TERMINAL_TRANSPORT_ERROR_UNSUPPORTED_COMMAND, "terminal.transport_error.unsupported_command", "") \
  X(TERMINAL_TRANSPORT_ERROR_UNSUPPORTED_TIME_RATE, "terminal.transport_error.unsupported_time_rate", "") \
  X(TERMINAL_WHY_BODY, "terminal.why.body", "factors id") \
  X(TERMINAL_WHY_HISTORY_UNAVAILABLE, "terminal.why.history_unavailable", "") \
  X(TERMINAL_WHY_HISTORY_UNAVAILABLE_BODY, "terminal.why.history_unavailable_body", "") \
  X(TERMINAL_WHY_TITLE, "terminal.why.title", "outcome") \
  X(TERMINAL_WHY_UNAVAILABLE, "terminal.why.unavailable", "") \
  X(TERMINAL_WHY_UNAVAILABLE_BODY, "terminal.why.unavailable_body", "") \
  X(TERMINAL_WIZARD_OPENED, "terminal.wizard_opened", "") \
  X(TERMINAL_WIZARD_OPENED_BODY, "terminal.wizard_opened_body", "") \
  X(TERMINAL_WORLD_START_PENDING, "terminal.world_start_pending", "") \
  X(TERMINAL_WORLD_START_PENDING_BODY, "terminal.world_start_pending_body", "") \
  X(TERMINAL_WORLD_STARTED, "terminal.world_started", "") \
  X(TILE_MATERIAL_AIR, "tile.material.air", "") \
  X(TILE_MATERIAL_CHAMBER, "tile.material.chamber", "") \
  X(TILE_MATERIAL_CLAY, "tile.material.clay", "") \
  X(TILE_MATERIAL_GRASS, "tile.material.grass", "") \
  X(TILE_MATERIAL_SAND, "tile.material.sand", "") \
  X(TILE_MATERIAL_STONE, "tile.material.stone", "") \
  X(TILE_MATERIAL_SUBSOIL, "tile.material.subsoil", "") \
  X(TILE_MATERIAL_TOPSOIL, "tile.material.topsoil", "") \
  X(TILE_MATERIAL_TUNNEL, "tile.material.tunnel", "") \
  X(TILE_MATERIAL_WATER, "tile.material.water", "") \
  X(UNIT_TEMPERATURE_CELSIUS, "unit.temperature.celsius", "value") \
  X(UNIT_TEMPERATURE_FAHRENHEIT, "unit.temperature.fahrenheit", "value") \
  X(WEATHER_CLEAR, "weather.clear", "") \
  X(WEATHER_COLD_SNAP, "weather.cold_snap", "") \
  X(WEATHER_HEATWAVE, "weather.heatwave", "") \
  X(WEATHER_OVERCAST, "weather.overcast", "") \
  X(WEATHER_RAIN, "weather.rain", "") \
  X(WEATHER_WIND, "weather.wind", "") \
  X(WIZARD_BIOME_HEATH, "wizard.biome.heath", "") \
  X(WIZARD_BIOME_MEADOW, "wizard.biome.meadow", "") \
  X(WIZARD_BIOME_WETLAND, "wizard.biome.wetland", "") \
  X(WIZARD_BIOME_WOODLAND, "wizard.biome.woodland", "") \
  X(WIZARD_MAP_MEDIUM, "wizard.map.medium", "") \
  X(WIZARD_MAP_SMALL, "wizard.map.small", "") \
  X(WIZARD_MAP_STANDARD, "wizard.map.standard", "") \
  X(WIZARD_SPECIES_LASIUS_NIGER, "wizard.species.lasius_niger", "") \
  X(WIZARD_SUMMARY_BROOD, "wizard.summary.brood", "pace") \
  X(WIZARD_SUMMARY_BROOD_QUICK, "wizard.summary.brood_quick", "") \
  X(WIZARD_SUMMARY_BROOD_REAL, "wizard.summary.brood_real", "") \
  X(WIZARD_SUMMARY_FOUNDING, "wizard.summary.founding", "founding") \
  X(WIZARD_SUMMARY_FOUNDING_CLAUSTRAL, "wizard.summary.founding_claustral", "") \
  X(WIZARD_SUMMARY_FOUNDING_ESTABLISHED, "wizard.summary.founding_established", "") \
  X(WIZARD_SUMMARY_LANDSCAPE, "wizard.summary.landscape", "landscape") \
  X(WIZARD_SUMMARY_LANDSCAPE_SEED, "wizard.summary.landscape_seed", "biome") \
  X(WIZARD_SUMMARY_LANDSCAPE_SELECTED, "wizard.summary.landscape_selected", "biome") \
  X(WIZARD_SUMMARY_MAP, "wizard.summary.map", "height label width") \
  X(WIZARD_SUMMARY_MODE, "wizard.summary.mode", "mode") \
  X(WIZARD_SUMMARY_MODE_REAL, "wizard.summary.mode_real", "") \
  X(WIZARD_SUMMARY_MODE_SANDBOX, "wizard.summary.mode_sandbox", "") \
  X(WIZARD_SUMMARY_NONE, "wizard.summary.none", "") \
  X(WIZARD_SUMMARY_PRIMARY, "wizard.summary.primary", "species x y") \
  X(WIZARD_SUMMARY_RIVAL_ITEM, "wizard.summary.rival_item", "species x y") \
  X(WIZARD_SUMMARY_RIVALS, "wizard.summary.rivals", "rivals") \
  X(WIZARD_SUMMARY_SEED, "wizard.summary.seed", "seed") \
  X(WIZARD_SUMMARY_START, "wizard.summary.start", "start") \
  X(WIZARD_SUMMARY_START_INVENTED, "wizard.summary.start_invented", "") \
  X(WIZARD_SUMMARY_START_RECORDED, "wizard.summary.start_recorded", "tick") \
  X(WIZARD_SUMMARY_WEATHER_REAL, "wizard.summary.weather_real", "") \
  X(WIZARD_SUMMARY_WEATHER_SANDBOX, "wizard.summary.weather_sandbox", "") \
  X(WORLD_EVENT_ANT, "world.event.ant", "") \
  X(WORLD_EVENT_ANT_DIED, "world.event.ant_died", "ant cause colony role") \
  X(WORLD_EVENT_ANT_ID, "world.event.ant_id", "generation index") \
  X(WORLD_EVENT_CAUSE_DEHYDRATION, "world.event.cause.dehydration", "") \
  X(WORLD_EVENT_CAUSE_ECLOSION, "world.event.cause.eclosion", "") \
  X(WORLD_EVENT_CAUSE_FLOODING, "world.event.cause.flooding", "") \
  X(WORLD_EVENT_CAUSE_HEALTH_FAILURE, "world.event.cause.health_failure", "") \
  X(WORLD_EVENT_CAUSE_OLD_AGE, "world.event.cause.old_age", "") \
  X(WORLD_EVENT_CAUSE_PREDATOR_ATTACK, "world.event.cause.predator_attack", "") \
  X(WORLD_EVENT_CAUSE_PREDATOR_LIFESPAN, "world.event.cause.predator_lifespan", "") \
  X(WORLD_EVENT_CAUSE_RIVAL_COMBAT, "world.event.cause.rival_combat", "") \
  X(WORLD_EVENT_CAUSE_SOLDIER_DEFENCE, "world.event.cause.soldier_defence", "") \
  X(WORLD_EVENT_CAUSE_STARVATION, "world.event.cause.starvation", "") \
  X(WORLD_EVENT_CAUSE_UNKNOWN, "world.event.cause.unknown", "") \
  X(WORLD_EVENT_COLONY_EXTINCT, "world.event.colony_extinct", "colony") \
  X(WORLD_EVENT_COLONY_SUFFIX, "world.event.colony_suffix", "colony") \
  X(WORLD_EVENT_ECOSYSTEM_EXTINCT, "world.event.ecosystem_extinct", "") \
  X(WORLD_EVENT_FOOD_AMBIENT_CYCLE, "world.event.food.ambient_cycle", "") \
  X(WORLD_EVENT_FOOD_DELIVERED, "world.event.food.delivered", "") \
  X(WORLD_EVENT_FOOD_HARVESTED, "world.event.food.harvested", "") \
  X(WORLD_EVENT_FOOD_HONEYDEW_PRODUCED, "world.event.food.honeydew_produced", "") \
  X(WORLD_EVENT_FOOD_PLACED, "world.event.food.placed", "") \
  X(WORLD_EVENT_FOOD_PLACEMENT_REJECTED, "world.event.food.placement_rejected", "") \
  X(WORLD_EVENT_FOOD_SPOILED, "world.event.food_spoiled", "colony") \
  X(WORLD_EVENT_GRANARY_EMPTY, "world.event.granary.empty", "") \
  X(WORLD_EVENT_GRANARY_FULL, "world.event.granary.full", "") \
  X(WORLD_EVENT_MILESTONE, "world.event.milestone", "colony event") \
  X(WORLD_EVENT_PREDATOR_ARRIVED, "world.event.predator_arrived", "predator") \
  X(WORLD_EVENT_PREDATOR_ATTACKED, "world.event.predator_attacked", "ant colony predator role") \
  X(WORLD_EVENT_PREDATOR_DEPARTED, "world.event.predator_departed", "predator") \
  X(WORLD_EVENT_PREDATOR_ID, "world.event.predator_id", "id predator") \
  X(WORLD_EVENT_PREDATOR_KILLED, "world.event.predator_killed", "predator") \
  X(WORLD_EVENT_PREDATOR_KILLED_ANT, "world.event.predator_killed_ant", "ant colony predator role") \
  X(WORLD_EVENT_QUEEN_DIED, "world.event.queen_died", "ant cause colony") \
  X(WORLD_EVENT_SEASON_AUTUMN, "world.event.season.autumn", "") \
  X(WORLD_EVENT_SEASON_SPRING, "world.event.season.spring", "") \
  X(WORLD_EVENT_SEASON_SUMMER, "world.event.season.summer", "") \
  X(WORLD_EVENT_SEASON_WINTER, "world.event.season.winter", "") \
  X(WORLD_EVENT_WEATHER_CLEAR, "world.event.weather.clear", "") \
  X(WORLD_EVENT_WEATHER_COLD_SNAP, "world.event.weather.cold_snap", "") \
  X(WORLD_EVENT_WEATHER_HEATWAVE, "world.event.weather.heatwave", "") \
  X(WORLD_EVENT_WEATHER_OVERCAST, "world.event.weather.overcast", "") \
  X(WORLD_EVENT_WEATHER_RAIN, "world.event.weather.rain", "") \
  X(WORLD_EVENT_WEATHER_WIND, "world.event.weather.wind", "") \
  X(WORLD_EVENT_WORKER, "world.event.worker", "") \
  X(WORLD_EVENT_WORKER_ECLOSED, "world.event.worker_eclosed", "ant colony role") \
  X(WORLD_MILESTONE_COLD_SNAP_ONSET, "world.milestone.cold_snap_onset", "") \
  X(WORLD_MILESTONE_ENTRANCE_FLOOD_RISK, "world.milestone.entrance_flood_risk", "") \
  X(WORLD_MILESTONE_FIRST_CHAMBER, "world.milestone.first_chamber", "") \
  X(WORLD_MILESTONE_FIRST_DIG, "world.milestone.first_dig", "") \
  X(WORLD_MILESTONE_FIRST_EGG, "world.milestone.first_egg", "") \
  X(WORLD_MILESTONE_FIRST_MIDDEN, "world.milestone.first_midden", "") \
  X(WORLD_MILESTONE_FIRST_PREDATOR, "world.milestone.first_predator", "") \
  X(WORLD_MILESTONE_FIRST_TRAIL, "world.milestone.first_trail", "") \
  X(WORLD_MILESTONE_FIRST_WORKER, "world.milestone.first_worker", "") \
  X(WORLD_MILESTONE_HEATWAVE_ONSET, "world.milestone.heatwave_onset", "") \
  X(WORLD_MILESTONE_NUPTIAL_FLIGHT, "world.milestone.nuptial_flight", "") \
  X(WORLD_MILESTONE_POP_100, "world.milestone.pop_100", "") \
  X(WORLD_MILESTONE_QUEEN_LAYING_PAUSED, "world.milestone.queen_laying_paused", "") \
  X(WORLD_MILESTONE_QUEEN_LAYING_RESUMED, "world.milestone.queen_laying_resumed", "") \
  X(WORLD_MILESTONE_STORM_BEGAN, "world.milestone.storm_began", "") \
  X(WORLD_MILESTONE_STORM_ENDED, "world.milestone.storm_ended", "") \
  X(WORLD_MILESTONE_STRUCTURAL_COLLAPSE, "world.milestone.structural_collapse", "") \
  X(WORLD_MILESTONE_WINTER_SURVIVED, "world.milestone.winter_survived", "")

// Rows have the same three columns as the plain list, but the second is a stem, so the single
// forms of a family are not listed. Every row except the last must end in a backslash, as the list
// is one macro definition. A line comment cannot be put between rows: lines are joined before
// comments are removed, so it would swallow the rows after it. Both lists define constants in the
// same namespace, so a name used in one cannot be used again in the other; the compiler rejects
// the second definition.
#define VELMORA_PLURAL_KEYS(X) \
  X(TERMINAL_PERSISTENCE_RESTORED_OFFLINE, "terminal.persistence.restored_offline", "deaths eggs food hours name workers") \
  X(TERMINAL_QUERY_COUNT, "terminal.query.count", "count") \
  X(TERMINAL_QUERY_ENTITY_COUNT, "terminal.query.entity_count", "count subject") \
  X(TERMINAL_STATUS_EXTINCT_BODY, "terminal.status.extinct_body", "days") \
  X(TERMINAL_WORLD_STARTED_REAL_BODY, "terminal.world_started_real_body", "colonies species") \
  X(TERMINAL_WORLD_STARTED_SANDBOX_BODY, "terminal.world_started_sandbox_body", "colonies species")
// clang-format on

#define VELMORA_DEFINE_MESSAGE_KEY(name, key, args) inline constexpr MessageKey name{key, args};
// Each row becomes one definition. For example, the row COMMON_PERCENTAGE gives: inline constexpr
// MessageKey COMMON_PERCENTAGE{"common.percentage", "value"}; and the semicolon comes from the
// helper macro, which is why none follows here. A constant name used twice stops the build, but
// two names with the same key text do not, since the compiler compares names and not strings. The
// helper is undefined straight after use, while the list macro stays defined because the array
// below expands it again, with a different helper.
VELMORA_MESSAGE_KEYS(VELMORA_DEFINE_MESSAGE_KEY)
#undef VELMORA_DEFINE_MESSAGE_KEY

#define VELMORA_DEFINE_PLURAL_KEY(name, stem, args) inline constexpr PluralKey name{stem, args};
VELMORA_PLURAL_KEYS(VELMORA_DEFINE_PLURAL_KEY)
#undef VELMORA_DEFINE_PLURAL_KEY

#define VELMORA_LIST_KEY(name, key, args) name,
inline constexpr MessageKey ALL_MESSAGE_KEYS[] = {VELMORA_MESSAGE_KEYS(VELMORA_LIST_KEY)};
// The helper keeps the name of a row and drops the other two columns, so it serves both lists
// although their second columns differ in meaning. The braces then hold the constants' names with
// a comma after each, the last included, which C++ permits in an initialiser. The names must
// already be defined, so this has to stay below the expansions that create the constants. The
// elements are copies in list order, and the length follows from the rows: the six plural families
// above give an array of six.
inline constexpr PluralKey ALL_PLURAL_KEYS[] = {VELMORA_PLURAL_KEYS(VELMORA_LIST_KEY)};
#undef VELMORA_LIST_KEY

}  // namespace velmora::localisation::keys
