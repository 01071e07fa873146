#pragma once
// Helpers for tests of the ant update and its behaviour steps: running the ant update alone
// (with the inputs the tick prepares for it), taking one behaviour step of one ant, setting the
// field grids to calm values, and counting the colony draws an action made.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "ants/ant_turn.h"
#include "ants/ant_update.h"
#include "support/tick_fixture.h"
#include "tick/tick_phases.h"
#include "world/world.h"

namespace velmora::sim::test {

// Fresh air, clean ground and one temperature everywhere, so no ant is sent to ventilate or
// clean and every tile is equally warm.
inline void calm_fields(World& w, float temperature = 0.5f) {
  FieldGrids& f = w.site.fields;
  std::fill(f.oxygen.begin(), f.oxygen.end(), 0.9f);
  std::fill(f.carbon_dioxide.begin(), f.carbon_dioxide.end(), 0.0f);
  std::fill(f.organic_load.begin(), f.organic_load.end(), 0.0f);
  std::fill(f.microbial_pressure.begin(), f.microbial_pressure.end(), 0.0f);
  std::fill(f.temperature.begin(), f.temperature.end(), temperature);
}

// The ant update alone, with its inputs prepared as the tick prepares them.
inline void run_ant_update(World& w) {
  age_and_share_memories(w);
  update_ants(w, w.tick_scratch.ant_inputs);
}

// A ground mask of the world's tiles as they stand, for calling a movement primitive directly.
inline GroundMask ground_of(const World& w) {
  GroundMask ground;
  ground.sync(w.site.tiles);
  return ground;
}

// An AntTurn over the world for calling one behaviour step directly, with the inputs prepared.
struct TurnOf {
  explicit TurnOf(World& w, bool winter = false)
      : turn{w, w.tick_scratch.ant_inputs, w.site.tick % w.site.pace(), w.site.pace(), winter} {
    age_and_share_memories(w);
    w.refresh_ground_mask();
    w.tick_scratch.infected_rows.clear();
    for (size_t r = 0; r < w.ants.size(); ++r) {
      if (w.ants.infected[r] != 0) w.tick_scratch.infected_rows.push_back(uint32_t(r));
    }
  }
  AntTurn turn;
};

// How many outputs the generator gave since `before` was copied from it (at most 16 looked for;
// 99 when it is not within reach).
inline int draws_since(ColonyRng before, const ColonyRng& now) {
  for (int n = 0; n <= 16; ++n) {
    if (before == now) return n;
    before.next_u64();
  }
  return 99;
}

// The queen resting, the fields calm and the clock set between calendar steps, so that only
// the ants under test move.
inline World settle(World w) {
  w.ants.rest_ticks[0] = 100'000;
  calm_fields(w);
  set_time(w, 7, 0, 1'000);
  return w;
}

}  // namespace velmora::sim::test
