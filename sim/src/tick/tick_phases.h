#pragma once
// The phases of the world tick, each a function over the World in the order World::tick calls
// them (tick.cpp). Most phases live in the file of their concern; the short ones with no file of
// their own (tile commands, claim indexes, the environment step, flood rescue, crowding relief,
// the site clock) are defined in tick.cpp beside the spine.

#include <cstdint>

#include "tick/labour.h"
#include "world/world.h"

namespace velmora::sim {

// Tile commands queued for this tick: food placements and dig marks. Empties the queue.
void drain_pending_tile_commands(World& world);
// Every food claim released and every corpse's carried flag rebuilt from the carriers.
void refresh_claim_indexes(World& world);
// The environment step, with a weather event when the weather changes and then a season event
// when the season does.
void step_environment_with_events(World& world);
// Brood lying on flooded tiles moved to dry ground.
void rescue_brood_from_floods(World& world);
// Decay of the three layers, diffusion on its cadence and the nest scent at the entrance.
void run_pheromone_phase(World& world);
// The ants' memories aged, water noticed and food and water tips passed between neighbours;
// then the inputs of the ant update prepared.
void age_and_share_memories(World& world);
// Sand falls back into dug tiles, wet ground collapses on its cadence, and the navigation grids
// follow any change of material, the ants' digging included.
void run_collapses(World& world, bool tiles_changed);
// At most four ants keep a tile.
void relieve_crowding(World& world);
// The hourly weather on calendar steps, then the site tick advances.
void advance_site_clock(World& world);

// Daily: the labour allocation (tick/labour.h), then the granary's spoilage.
void spoil_granary(World& world);
// Hourly, in this order: the queen's hour and laying; the ants' crop, hydration, meals and the
// humidifiers and feeders; the navigation rebuild (the tick's own); and, on a tick that owns the
// site, corpse pruning and the surface food spawn.
void queen_hour(World& world);
void colony_hour(World& world);
void site_hour(World& world);
// Corpses age (site only), ants that have reached their end die, brood develops and emerges,
// alates climb and leave.
void age_corpses(World& world);
void run_death_test(World& world);
void run_brood_block(World& world);
// The predators of the site act (site only).
void run_predator_block(World& world);
// The one-shot milestones and weather notices, called by World::post_step.
void check_milestones(World& world);
// The same, given the number of open regions of the world's current tiles: post_step has just
// counted them, and counting again would compare the whole grid to the last count's copy.
void check_milestones(World& world, size_t open_regions);

}  // namespace velmora::sim
