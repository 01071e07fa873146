#pragma once
// The words a watch may name: the twelve habitat fields and the metrics of each subject kind,
// each with the aliases users type. Lists are in the order error messages show them.

#include <optional>
#include <span>
#include <string_view>

#include "subject.h"

namespace velmora::command {

// The twelve habitat field names, in order.
std::span<const std::string_view> habitat_field_names();

// The canonical habitat field for a typed word (ASCII case-insensitive, snake forms and the
// aliases "co2" and "depth" accepted); none otherwise.
std::optional<std::string_view> habitat_field(std::string_view word);

// The metric names of a subject kind, in order; empty for chamber, entity and None.
std::span<const std::string_view> watch_metric_names(TargetKind kind);

// The canonical metric of `kind` for a typed word: its kebab form, its snake form, or one of the
// kind's aliases, ASCII case-insensitive; none otherwise.
std::optional<std::string_view> watch_metric(TargetKind kind, std::string_view word);

}  // namespace velmora::command
