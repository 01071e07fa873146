#pragma once
// The JSON of single frame rows as the frame readers show them. Floats are widened to double and
// written as null when not finite; absent optional values are null; enumerations are written by
// their own names, classes by the English class labels.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "frame_snapshot.h"
#include "strict_json.h"

namespace velmora::mcp {

// An event's ant role and predator kind are bytes, 255 when the event has none; a byte outside
// the table gives an empty label. The role names are the class names ("Excavator"), not the
// role's own ("Builder").
std::string_view event_ant_role_label(uint8_t role);
std::string_view event_predator_kind_label(uint8_t kind);

// An ant on an inspected tile: id, classes, role, activity, energy and hydration.
Json ant_on_tile_json(const records::AntView& ant);
// An ant of the snapshot sample: everything the tile form has but the counters, species, recent
// events and dig target, plus position and condition.
Json ant_sample_json(const records::AntView& ant);

// A brood row; the snapshot form adds its position, which an inspected tile already gives.
Json brood_on_tile_json(const records::BroodRow& row);
Json brood_sample_json(const records::BroodRow& row);

Json item_row_json(const records::ItemRow& row);

// An event with its text, null when it has none (a command notice never does).
Json event_row_json(const records::EventView& event, const std::optional<std::string>& text);

}  // namespace velmora::mcp
