#pragma once
// The one-line text of a world event in a published frame, as the snapshot tool lists them.

#include <optional>
#include <string>

#include "frame_snapshot.h"
#include "localiser.h"

namespace velmora::app {

// The event's line in the localiser's locale, or none for a command notice and for a milestone
// or world action whose code names no known event kind. Numbers are plain digits.
std::optional<std::string> format_world_event(const records::EventView& event,
                                              const localisation::Localiser& localiser);

}  // namespace velmora::app
