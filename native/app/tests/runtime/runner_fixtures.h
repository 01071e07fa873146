#pragma once
// Small builders for runner tests: fixed clocks, a two-colony Sandbox setup and queued commands.

#include <cstdint>
#include <optional>
#include <utility>

#include "clocks.h"
#include "runner.h"
#include "setup/world_setup.h"
#include "world_command.h"

namespace velmora::app {

inline constexpr uint64_t FIXED_UNIX_MS = 1'765'000'000'123;
inline constexpr uint32_t RIVAL_ID = 2;
inline constexpr uint64_t RIVAL_SEED = 20;

// A wall clock stopped at FIXED_UNIX_MS, and a local clock stopped at `local` (or none).
inline platform::Clocks fixed_clocks(std::optional<platform::LocalTime> local = std::nullopt) {
  platform::Clocks c;
  c.unix_time_ms = [] { return FIXED_UNIX_MS; };
  c.local_now = [local] { return local; };
  return c;
}

// The player's colony 1 (seed 10) at its default site and one rival at (500, 40).
inline sim::WorldSetup sandbox_setup() {
  sim::WorldSetup s;
  s.world_seed = 4'242;
  s.start_tick = 1'000;
  s.mode = sim::WorldMode::Sandbox;
  s.primary = sim::ColonySetup{.colony_id = 1, .colony_seed = 10};
  s.rivals.push_back(sim::ColonySetup{
      .colony_id = RIVAL_ID, .colony_seed = RIVAL_SEED, .nest_x = 500, .nest_y = 40});
  return s;
}

// A runner of the Sandbox setup in `mode`, its local clock stopped at `local` (or none).
inline Runner shared_runner(sim::WorldMode mode = sim::WorldMode::Sandbox,
                            std::optional<platform::LocalTime> local = std::nullopt) {
  sim::WorldSetup setup = sandbox_setup();
  setup.mode = mode;
  return std::move(*Runner::from_setup(setup, fixed_clocks(local)));
}

inline records::QueuedWorldCommand queued(records::WorldCommand command, uint64_t sequence,
                                          uint64_t tick = 0) {
  return {std::move(command), sequence, tick, records::ORIGIN_TERMINAL};
}

inline records::WorldCommand overlay(records::OverlayField field) {
  return {records::WorldCommand::SetOverlay{field}};
}

}  // namespace velmora::app
