/*
 * Converts single frame rows to JSON objects for the tile reader and the snapshot. Each function
 * reads just the row it is given, plus the finished text in the case of an event, and keeps no
 * state. Ants share a common head, and the brood sample extends the tile form, so a change to
 * either shared part shows in both answers. Small helpers settle how an absent value, tile or
 * label becomes null.
 */
#include "frame_rows_json.h"

#include <array>

#include "class_labels.h"
#include "colony_status.h"
#include "json_object.h"

namespace velmora::mcp {
namespace {

// Not for floats: those go through f32_json, which also turns a non-finite value into null.
template <class T>
Json optional_json(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

Json tile_json(sim::TilePos tile) { return json_object({{"x", tile.x}, {"y", tile.y}}); }

Json optional_tile_json(const std::optional<sim::TilePos>& tile) {
  return tile ? tile_json(*tile) : Json(nullptr);
}

// The label tables answer an unknown value with an empty label; here that becomes null, so a
// client need not treat an empty string as a name.
Json label_or_null(std::string_view label) {
  return label.empty() ? Json(nullptr) : Json(std::string(label));
}

// The members both ant forms share, in the order they are built.
Json ant_head_json(const records::AntView& ant) {
  // One label fills both class and caste, so the two members always agree.
  const std::string label(ant_class_label(ant.ant_class));
  Json out = Json::object();
  out["id"] = json_object({{"index", ant.id.index}, {"generation", ant.id.generation}});
  out["class"] = label;
  // Worked out from the ant's class, while isQueen in the sample form is the row's own flag.
  out["biologicalCaste"] = ant.ant_class == records::AntClass::Queen ? "Queen" : "Worker";
  out["caste"] = label;
  return out;
}

}  // namespace

// The byte is the index, so the order of the table is its meaning: 2 gives Forager, while 4 and
// above, including the 255 of an event without a role, give an empty label.
std::string_view event_ant_role_label(uint8_t role) {
  constexpr std::array<std::string_view, 4> LABELS = {"Nurse", "Excavator", "Forager", "Soldier"};
  return role < LABELS.size() ? LABELS[role] : std::string_view{};
}

// Indexed by the byte in the same way: 1 gives Wolf spider, and 3 or more gives an empty label.
std::string_view event_predator_kind_label(uint8_t kind) {
  constexpr std::array<std::string_view, 3> LABELS = {"Ground beetle", "Wolf spider",
                                                      "Green Woodpecker"};
  return kind < LABELS.size() ? LABELS[kind] : std::string_view{};
}

Json ant_on_tile_json(const records::AntView& ant) {
  Json out = ant_head_json(ant);
  out["role"] = sim::fmt_name(ant.role);
  out["activity"] = sim::fmt_name(ant.activity);
  out["energy"] = f32_json(ant.energy);
  out["hydration"] = f32_json(ant.hydration);
  return out;
}

// Repeats the tile form's members instead of calling ant_on_tile_json, so a member added there
// must be added here as well if the sample is to show it.
Json ant_sample_json(const records::AntView& ant) {
  Json out = ant_head_json(ant);
  out["isQueen"] = ant.is_queen;
  // In pixels, unlike the hints below and the brood positions, which are tiles; ant_tile does the
  // conversion with the frame's tile size.
  out["positionPx"] = Json::array({f32_json(ant.position_px.x), f32_json(ant.position_px.y)});
  out["role"] = sim::fmt_name(ant.role);
  out["activity"] = sim::fmt_name(ant.activity);
  out["energy"] = f32_json(ant.energy);
  out["health"] = f32_json(ant.health);
  out["immuneReserve"] = f32_json(ant.immune_reserve);
  out["bioburden"] = f32_json(ant.bioburden);
  out["hydration"] = f32_json(ant.hydration);
  out["crop"] = ant.crop;
  out["starvingTicks"] = ant.starving_ticks;
  out["dehydratedTicks"] = ant.dehydrated_ticks;
  out["restTicksLeft"] = ant.rest_ticks_left;
  out["boldness"] = f32_json(ant.boldness);
  out["lineageId"] = ant.lineage_id;
  out["colonyId"] = ant.colony_id;
  out["ageTicks"] = ant.age_ticks;
  out["lifespanTicks"] = ant.lifespan_ticks;
  out["carryingBrood"] = ant.carrying_brood;
  out["carryingCorpse"] = ant.carrying_corpse;
  // A missing hint is null, but its tick counter is written either way.
  out["foodHint"] = optional_tile_json(ant.food_hint);
  out["foodHintTicks"] = ant.food_hint_ticks;
  out["waterHint"] = optional_tile_json(ant.water_hint);
  out["waterHintTicks"] = ant.water_hint_ticks;
  return out;
}

Json brood_on_tile_json(const records::BroodRow& row) {
  Json out = Json::object();
  out["id"] = row.id;
  out["colonyId"] = row.colony_id;
  out["class"] = brood_class_label(row.stage, row.alate);
  out["stage"] = sim::fmt_name(row.stage);
  out["isAlate"] = row.alate;
  out["condition"] = f32_json(row.condition);
  out["careDebtTicks"] = row.care_debt_ticks;
  return out;
}

Json brood_sample_json(const records::BroodRow& row) {
  Json out = brood_on_tile_json(row);
  out["position"] = tile_json(row.tile);
  return out;
}

Json item_row_json(const records::ItemRow& row) {
  Json out = Json::object();
  out["id"] = row.id;
  out["class"] = item_class_label(row.kind);
  out["kind"] = sim::fmt_name(row.kind);
  out["lineageId"] = optional_json(row.lineage);
  // Null has two sources here: the item has no boldness, or the value is not finite.
  out["boldness"] = row.boldness ? f32_json(*row.boldness) : Json(nullptr);
  out["claimantColonyId"] = optional_json(row.claimant_colony);
  out["originColonyId"] = optional_json(row.origin_colony);
  return out;
}

// The caller formats the text beforehand, so this function needs no localiser. The code, kind and
// ids are written whether or not there is a text.
Json event_row_json(const records::EventView& event, const std::optional<std::string>& text) {
  Json out = Json::object();
  out["id"] = event.id;
  out["tick"] = event.tick;
  out["text"] = optional_json(text);
  out["kind"] = records::fmt_name(event.category);
  out["code"] = event.code;
  out["position"] = optional_tile_json(event.tile);
  // The subject is read only when there is one; otherwise the member is still present, as null.
  out["subject"] = event.subject ? json_object({{"kind", records::fmt_name(event.subject->kind)},
                                                {"raw", event.subject->id}})
                                 : Json(nullptr);
  out["colonyId"] = optional_json(event.colony_id);
  // Role and predator kind are plain bytes rather than optionals, so absence shows only as a byte
  // outside the table: 255 becomes an empty label and then null.
  out["antRole"] = label_or_null(event_ant_role_label(event.ant_role));
  out["predatorId"] = optional_json(event.predator_id);
  out["predatorKind"] = label_or_null(event_predator_kind_label(event.predator_kind));
  out["cause"] = sim::fmt_name(event.cause);
  return out;
}

}  // namespace velmora::mcp
