#pragma once
// The colony status record: the server's one summary of the running simulation. Frame members
// all come from one published frame; seed, worldMode, timeControlsAllowed, activeColonyId,
// colonies, stateHash and overlay are read live.

#include <span>

#include "colonies.h"
#include "frame_snapshot.h"
#include "server_state.h"
#include "strict_json.h"

namespace velmora::mcp {

// Health of a frame's ants, summed and compared in single precision so that the figures are
// the ones the simulation itself would compute.
struct HealthSummary {
  std::optional<float> mean;  // none without ants
  std::optional<float> minimum;
  std::optional<float> mean_bioburden;
  uint64_t impaired = 0;
  uint64_t high_bioburden = 0;
  Json to_json() const;
};

HealthSummary summarise_health(std::span<const records::AntView> ants);

// {"ants", "brood", "items"}: label -> count, only labels that occur.
Json class_counts_json(const records::FrameSnapshot& frame);

// A float widened to double, or null when it is not finite.
Json f32_json(float value);

// One `colonies` element; the nest and population of the row are not reported.
Json colony_list_json(const app::ColonySummary& row);

// The digest of the whole live simulation: the World's, continued over the shared ecosystem
// when there is one.
uint64_t live_state_hash(const app::Runner& runner);

Json colony_status_payload(const ServerState& state);
// The same from a frame the caller already holds, so that a larger answer that embeds the record
// describes one frame throughout.
Json colony_status_payload(const ServerState& state, const records::FrameSnapshot& frame);

// {"ageTicks", "hp", "id", "kind", "position"}
Json predator_json(const records::PredatorRow& row);

// The colonies of the site; "mode" is "shared-ecosystem" in every world, a lone colony's too.
Json colonies_payload(const app::Runner& runner);

}  // namespace velmora::mcp
