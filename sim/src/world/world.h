#pragma once
// The World: the record on which one colony lives, its colony fields together with the shared
// site. The tick, the interventions, the offline catch-up, the digest and every reader of the
// simulation work on a World. When several colonies share a site only the active one is held as
// a World; the others are Colony records, and assembling and splitting move between the forms.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "ground/nav.h"
#include "result.h"
#include "site/site.h"
#include "world/colony_fields.h"
#include "world/interventions.h"
#include "world/offline_report.h"
#include "world/tick_scratch.h"

namespace velmora::sim {

// The ants' part of the end-of-step records: the distances walked since the previous positions
// by the workers and by the live queen (each summed in row order), the deepest row stood in and
// the oldest age.
struct AntStepRecord {
  float worker_sum = 0.0f;
  float queen_sum = 0.0f;
  uint16_t deepest_row = 0;
  uint32_t oldest_age = 0;
};

struct World : Colony {
  SharedSite site;
  // The navigation fills' queue, kept so a rebuild allocates nothing once it has grown. Scratch
  // only: not part of the colony, not carried by a split.
  FillQueue nav_queue;
  // The tick's work buffers, likewise scratch only.
  TickScratch tick_scratch;

  // Moves the site and every colony field into one World; no grid is copied.
  static World assemble(SharedSite site, Colony colony);
  // The reverse move.
  static std::pair<SharedSite, Colony> split(World world);

  // Advances the world by one tick. A world alone on its site owns both the clock and the site;
  // a site's scheduler that runs the environment, the weather and the clock itself clears
  // owns_clock, and one that does the site's own upkeep once for several colonies clears
  // owns_site as well.
  void tick(bool owns_clock, bool owns_site);

  // Puts a food item on a clinging-standable tile of the surface band of the live map and logs
  // FoodPlaced, or logs FoodPlacementRejected and places nothing.
  void place_food(uint16_t x, uint16_t y, ItemKind kind);

  // The player's interventions. Each checks in a fixed order and, when it refuses, changes
  // nothing. Enumeration bytes outside their range are the caller's to refuse: they stop the
  // program here.
  //
  // Whether an upgrade of `kind` (1 feeder, 2 heater, 3 humidifier) that the colony owns may be
  // installed on (x, y): feeders cling in the surface band, heaters and humidifiers stand
  // underground, never on water. The caller records the placement when it may.
  bool validate_upgrade_placement(uint8_t kind, uint16_t x, uint16_t y) const;
  // Infects a live ant that is not yet infected.
  Result<Unit, InterventionRefusal> infect_ant(AntHandle ant);
  // Adds a predator on a clinging-standable tile of the exposed surface when the site has none,
  // logs its arrival and returns its id.
  Result<uint32_t, InterventionRefusal> introduce_predator(uint16_t x, uint16_t y,
                                                           PredatorKind kind);
  // Move an entity to the tile (x, y) of the live map.
  Result<Unit, RelocationError> relocate_ant(AntHandle ant, uint16_t x, uint16_t y);
  Result<Unit, RelocationError> relocate_alate(uint32_t alate_id, uint16_t x, uint16_t y);
  Result<Unit, RelocationError> relocate_brood(uint32_t brood_id, uint16_t x, uint16_t y);
  Result<Unit, RelocationError> relocate_food(uint32_t food_id, uint16_t x, uint16_t y);
  Result<Unit, RelocationError> relocate_corpse(uint32_t corpse_id, uint16_t x, uint16_t y);
  Result<Unit, RelocationError> relocate_predator(uint32_t predator_id, uint16_t x, uint16_t y);
  // Paints the inclusive rectangle between two corners (in any order) with `material`, at most
  // 4,096 tiles, then rebuilds navigation.
  Result<Unit, InterventionRefusal> apply_tile_brush(uint16_t x0, uint16_t y0, uint16_t x1,
                                                     uint16_t y1, TileMaterial material);
  // Sets the site's weather override, or restores the natural weather with none. Returns the
  // weather now in effect when that changed (and logs it), else none.
  std::optional<Weather> set_weather_override(std::optional<Weather> weather);

  // Replays whole hours of time away (a pace's hour of wall-clock milliseconds each, at most 12
  // at a calendar step a tick and a leap year's 8,784 otherwise) with the coarse offline rules.
  // A time that is not a positive number, or shorter than an hour, changes nothing.
  OfflineReport catch_up_offline(double elapsed_ms,
                                 OfflineGridWork grids = OfflineGridWork::InTheLastHour);

  // Puts ant `row` at (x, y), eighths of a tile, clamped to the live map, and makes that its
  // previous position too (its heading is kept). The live queen takes the laying site and the
  // nest entrance with her. Refuses, changing nothing, a row the store does not hold, a
  // coordinate that is not a number and a tile the ant cannot stand on.
  bool set_ant_position(size_t row, float x, float y);

  // End-of-tick upkeep: brood beyond eight on a tile moves to the nearest uncrowded standable
  // tile; the granary's full and empty events against its level at the start of the tick; and
  // post_step, which refreshes the position buffers (grow_scratch), updates the lifetime
  // records, checks the milestones and logs extinction.
  void spread_crowded_brood();
  void check_granary(uint32_t granary_at_start);
  void post_step(bool had_ants, bool extinct_now);
  // The same, given the number of open regions of the current tiles.
  void post_step(bool had_ants, bool extinct_now, size_t open_regions);
  // The same with the position buffers, the ants' records and the count of deposited corpses
  // already brought up to date by the caller (a catch-up, whose ants stand still).
  void post_step(bool had_ants, bool extinct_now, size_t open_regions, const AntStepRecord& steps,
                 uint64_t deposited);
  // Adds each ant's step since its previous position to its distance walked; returns the record.
  // With `changed`, the rows whose distance records that changed are appended to it.
  AntStepRecord record_ant_steps(std::vector<uint32_t>* changed = nullptr);
  void grow_scratch();

  // Brings the ground mask up to the tiles. The ant update and the navigation refills do so
  // themselves; a tile written between them needs no call.
  void refresh_ground_mask();

  // Refills the home and surface grids and recomputes the dig demand.
  void rebuild_navigation();
  // Refills the home and surface grids only; the dig demand keeps its value.
  void refresh_navigation_grids();

  // Temperature in degrees C at a tile, with the colony's heaters (each warms the 11 x 11 square
  // around it by 3 degrees). A real air temperature replaces the depth model and silences the
  // landscape and weather offsets.
  float temperature_at(uint16_t x, uint16_t row, std::span<const TilePos> heaters) const;
  // The same with the heaters' warmth already tabled.
  float temperature_at(uint16_t x, uint16_t row, const HeaterWarmth& heaters) const;
  // The same without the landscape's and the weather's offsets, as the coarse hours of time away
  // reckon it.
  float temperature_without_surroundings(uint16_t x, uint16_t row,
                                         const HeaterWarmth& heaters) const;
  // The temperature above the nest entrance (row 0, the nest entrance's column), with the
  // colony's heaters.
  float surface_temperature() const;

  // A 64-bit digest of the whole simulated state: an FNV-1a walk over every saved value in a
  // fixed order, ending with four draws of a copy of the colony generator. Derived and
  // frame-only data (navigation grids, pending commands, the event log, recent tile changes,
  // moisture) are left out. Reads only; computed on request, never inside the tick. When
  // `bytes_fed` is given it receives the number of bytes the walk fed to FNV-1a, so a benchmark
  // can compare the digest with a bare hash of as many bytes.
  uint64_t state_hash(uint64_t* bytes_fed = nullptr) const;

  // The name of the first store whose columns differ in length, or grid or per-tile list whose
  // length is not the grid's; empty when the shape holds. Loading and founding refuse or repair
  // a bad shape, so the tick and its hot loops index without length checks; tests and debug
  // builds call this after every tick.
  std::string_view check_shape() const;
};

// The standing predicates, asked of a site.
inline bool is_clinging_standable(const SharedSite& site, uint32_t x, uint32_t y) {
  return is_clinging_standable(site.tiles, x, y);
}
inline bool is_standable(const SharedSite& site, uint32_t x, uint32_t y) {
  return is_standable(site.tiles, x, y);
}

}  // namespace velmora::sim
