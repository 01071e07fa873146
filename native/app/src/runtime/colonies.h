#pragma once
// The colonies of a shared site: founding a daughter colony from a queen alate of the active
// colony's flight or introducing one from outside, making another colony the active one, and
// the list of them all.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "result.h"
#include "runner.h"

namespace velmora::app {

struct ColonySummary {
  std::string label;  // "Colony " and the id
  std::optional<uint32_t> founder_lineage;
  uint64_t seed = 0;
  uint32_t id = 0;
  uint16_t nest_x = 0;
  uint16_t nest_y = 0;
  uint32_t population = 0;  // saturating
  bool active = false;
  bool introduced = false;
  friend bool operator==(const ColonySummary&, const ColonySummary&) = default;
};

enum class ColonyErrorKind : uint8_t {
  NoActiveFlight = 0,
  NoStagedQueen = 1,
  CapacityReached = 2,
  NoNestSpace = 3,
  IdentityExhausted = 4,
  SharedSessionUnavailable = 5,
  SimulationRejected = 6,
  RecordMissing = 7,
  SharedSessionRequired = 8,
  UnknownColony = 9,
};

struct ColonyError {
  ColonyErrorKind kind = ColonyErrorKind::NoActiveFlight;
  std::string refusal;     // SimulationRejected: the simulation's own words
  uint32_t colony_id = 0;  // UnknownColony: the id asked for
  friend bool operator==(const ColonyError&, const ColonyError&) = default;
};

// The terminal's message key for the error ("terminal.colony.error.no_active_flight").
std::string_view colony_error_key(ColonyErrorKind kind);

// Founds a colony on the shared site (starting one when the world has none) and publishes a
// frame; the new colony stays dormant. `introduced` false founds a daughter from the first
// queen alate of the active colony's flight standing in the top 24 rows, true an established
// colony from outside. Every refusal leaves the colonies and the frame as they were.
Result<ColonySummary, ColonyError> create_colony(Runner& runner, uint64_t seed, bool introduced);

// Makes the colony with the id the active one, exchanging the runner's per-colony state with
// it, and publishes a frame. The active colony's own id changes nothing.
Result<ColonySummary, ColonyError> switch_colony(Runner& runner, uint32_t id);

// Where a new colony nests on row 40 beside the existing nests: the allowed column farthest
// from its nearest nest, the smaller column on a tie; none when no column is allowed.
std::optional<uint16_t> choose_nest_column(const Runner& runner);

}  // namespace velmora::app
