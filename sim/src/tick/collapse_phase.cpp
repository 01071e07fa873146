// The collapse phase: sand falls back into dug tiles, wet ground collapses on its cadence, and the
// navigation grids follow any change of material.

#include "ground/collapse.h"
#include "tick/tick_phases.h"

namespace velmora::sim {
namespace {

// Observation points for the colony's first structural collapse.
constexpr uint32_t STRUCTURAL_COLLAPSE_POINTS = 10;

}  // namespace

void run_collapses(World& w, bool tiles_changed) {
  TickScratch& scratch = w.tick_scratch;
  auto& tiles = w.site.tiles;
  // Which queued tiles change material is what the frame and the navigation need to know.
  scratch.sand_before.clear();
  for (const SandCollapse& e : w.sand_collapse_queue) {
    if (const auto m = tile_at(tiles, e.x, e.y))
      scratch.sand_before.emplace_back(TilePos{e.x, e.y}, *m);
  }
  const WindowList seeds =
      tiles_in_window(w.nest_entrance.x, w.nest_entrance.y, w.map_width, w.map_height);
  process_sand_collapse(w.site, w.ants, w.sand_collapse_queue, w.site.clock.tick,
                        std::span<const TilePos>(seeds.begin(), seeds.end()), scratch.collapse);
  for (const auto& [t, was] : scratch.sand_before) {
    const auto now = tile_at(tiles, t.x, t.y);
    if (now && *now != was) {
      append_changed_tile(w.changed_tiles, t);
      tiles_changed = true;
    }
  }

  scratch.wet_collapsed.clear();
  if (w.site.tick % WET_COLLAPSE_EVERY == 0) {
    collapse_wet_tunnels(w.site, w.ants, w.brood, scratch.collapse, scratch.wet_collapsed);
    for (const TilePos& t : scratch.wet_collapsed) append_changed_tile(w.changed_tiles, t);
    if (!scratch.wet_collapsed.empty() && w.structural_collapse_reported == 0) {
      w.structural_collapse_reported = 1;
      const TilePos first = scratch.wet_collapsed.front();
      push_milestone_event(w.events, w.observation_points, w.earns_points, w.site.tick,
                           Milestone{first.x, first.y, STRUCTURAL_COLLAPSE_POINTS,
                                     WorldEventKind::StructuralCollapse});
    }
  }
  if (tiles_changed || !scratch.wet_collapsed.empty()) w.rebuild_navigation();
}

}  // namespace velmora::sim
