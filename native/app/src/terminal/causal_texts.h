#pragma once
// The words of why and explain answers: the text of a record's outcome and stage, and of each
// factor. Producers write factor labels in a small fixed grammar (a plain quantity name, a name
// form such as "weather Rain", a transition such as "activity Wander->Feed"); these turn a label
// into localised text, with the value where the label names a measured quantity.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "causal_record.h"
#include "localiser.h"

namespace velmora::app {

using localisation::Localiser;

// The text of an outcome, and the word for a stage in record lines.
std::string_view outcome_text(const Localiser& localiser, causality::CausalOutcome outcome);
std::string_view stage_text(const Localiser& localiser, causality::AuditStage stage);

// One factor's text. Labels match byte for byte; a label of no known form is a "recorded
// factor", a name that is not in its table likewise (a death cause: "an unknown cause").
std::string format_causal_factor(const Localiser& localiser, std::string_view label, float value);

// The text of an enumeration name as the producers write it ("Wander", "Egg", "FirstEgg").
std::string_view activity_text(const Localiser& localiser, std::string_view name);
std::string_view brood_stage_text(const Localiser& localiser, std::string_view name);
std::string_view world_event_kind_text(const Localiser& localiser, std::string_view name);

// The parts before and after the first "->", or nothing without one.
std::optional<std::pair<std::string_view, std::string_view>> split_arrow(std::string_view text);
// The parts before and after the last "#", or nothing without one.
std::optional<std::pair<std::string_view, std::string_view>> rsplit_hash(std::string_view text);

}  // namespace velmora::app
