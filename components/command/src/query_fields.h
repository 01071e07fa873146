#pragma once
// The fields a query may filter on, sort by or group by, per entity family, with the names users
// type for them. Lists are in the order error messages show them.

#include <optional>
#include <span>
#include <string_view>

#include "subject.h"

namespace velmora::command {

struct QueryField {
  std::string_view name;  // canonical snake_case name
  std::string_view description;
};

// The catalogue of a family word (ASCII case-insensitive: "ant"/"ants", "brood", the item words
// "food", "item(s)", "alate(s)", "corpse(s)", and "predator(s)") for a usage: "sort", "group",
// or anything else, absent included, for where. Empty for any other family word.
std::span<const QueryField> query_field_catalogue(std::string_view family_word,
                                                  std::optional<std::string_view> usage);

// The canonical field of `family` for a typed name in a usage (as above): the name is folded to
// lower case, "-" read as "_", the family's aliases applied, and the result must be in that
// usage's catalogue. None otherwise, and always for chamber, queen and entity.
std::optional<std::string_view> resolve_query_field(TargetKind family,
                                                    std::optional<std::string_view> usage,
                                                    std::string_view name);

}  // namespace velmora::command
