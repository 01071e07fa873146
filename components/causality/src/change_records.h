#pragma once
// Records of what changed between two published frames. The simulation does not say why an ant
// changed its task or when an item appeared, so the observers compare every ant, brood item and
// item of a new frame with the baselines and turn each visible difference into one durable record
// in the active colony's store, with the measured factors behind it and a link to the subject's
// previous record.
//
// Per published frame the runner calls the world-event records first, then the three observers
// in the order activity, condition, entities; seqs within a frame follow that order.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "causal_record.h"
#include "causal_store.h"
#include "change_baselines.h"
#include "core/tiles.h"
#include "frame_snapshot.h"

namespace velmora::causality {

// The producer every simulation-derived record names as its origin.
inline constexpr std::string_view SIMULATION_ORIGIN = "simulation";

// An ant's subject id: its index in the low and its generation in the high 32 bits.
constexpr SubjectRef ant_subject(uint32_t index, uint32_t generation) {
  return {SubjectKind::Ant, uint64_t{index} + (uint64_t{generation} << 32)};
}
constexpr SubjectRef colony_subject(uint32_t colony_id) { return {SubjectKind::Colony, colony_id}; }

// Critical at health 0.25 or below or bioburden 0.85 or above; otherwise Impaired below health
// 0.6 or above bioburden 0.6; otherwise Stable. NaN fails every test and reads as Stable.
sim::Condition condition_class(float health, float bioburden);

// The tile under a position in pixels: divided by the tile size (0 counts as 1) in 32-bit
// floats, floored and clamped to the habitat (0 on an axis of size 0); NaN gives 0.
sim::TilePos ant_tile(sim::Vec2f position_px, uint8_t tile_size_px, uint16_t width,
                      uint16_t height);

// Appends a ready record; when it names no causes it is linked to its subject's latest record.
uint64_t append_linked_record(CausalStore& store, CausalRecordDraft draft);

// The four fields an activity record quotes at the ant's tile. A tile (x, y) reads cell
// y * row_cells + x, or nothing when that lies past the grid's end. A frame's own windows have
// `row_cells` equal to its width; the full grids they are cut from have one row of the whole map,
// so a frame whose windows were never cut can be observed against the grids themselves.
struct ActivityFields {
  std::span<const float> oxygen;
  std::span<const float> carbon_dioxide;
  std::span<const float> organic_load;
  std::span<const float> microbial_pressure;
  size_t row_cells = 0;
};
ActivityFields frame_activity_fields(const records::FrameSnapshot& frame);

// Each compares the frame with its baselines, records the differences in `store` and takes the
// frame into the baselines. An entity seen for the first time is taken in without a record
// (except a remembered food or water tile); ants that left the frame leave the baselines
// silently, brood items and items with a removal record each, by ascending key.
void observe_activity_changes(ChangeBaselines& baselines, CausalStore& store,
                              const records::FrameSnapshot& frame, const ActivityFields& fields);
// The same over the frame's own windows.
void observe_activity_changes(ChangeBaselines& baselines, CausalStore& store,
                              const records::FrameSnapshot& frame);
void observe_condition_changes(ChangeBaselines& baselines, CausalStore& store,
                               const records::FrameSnapshot& frame);
void observe_entity_changes(ChangeBaselines& baselines, CausalStore& store,
                            const records::FrameSnapshot& frame);
// The three above in their order, with the same records and baselines, each ant looked up once.
void observe_all_changes(ChangeBaselines& baselines, CausalStore& store,
                         const records::FrameSnapshot& frame, const ActivityFields& fields);

// Replaces every baseline but activity and condition with the frame's entities, recording
// nothing: a newly created colony's frame, whose ants' activities stay known.
void reset_change_baselines(ChangeBaselines& baselines, const records::FrameSnapshot& frame);
// Replaces all ten, recording nothing: a new runner, a load, a switch of the active colony.
void fill_change_baselines(ChangeBaselines& baselines, const records::FrameSnapshot& frame);

}  // namespace velmora::causality
