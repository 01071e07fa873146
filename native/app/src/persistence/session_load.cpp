#include "session_load.h"

#include <new>
#include <type_traits>
#include <utility>

#include "load_time.h"
#include "offline_catch_up.h"
#include "real_weather.h"
#include "session_save.h"
#include "setup/world_setup.h"

namespace velmora::app {

namespace {

// The swap that installs a loaded session must not fail halfway.
static_assert(std::is_nothrow_move_assignable_v<Runner>);
static_assert(std::is_nothrow_move_constructible_v<LoadedSession>);

// The parts of the running session that a load keeps: its named saves and its backend log (with
// its count of dropped entries). They go over to the session being built, so that what the load
// logs lands behind them, and come back unless the new session is installed. Swaps of these
// cannot fail.
class LentParts {
 public:
  LentParts(Runner& owner, Runner& borrower) noexcept : owner_(owner), borrower_(borrower) {
    trade();
  }
  ~LentParts() {
    if (!kept_) trade();
  }
  LentParts(const LentParts&) = delete;
  LentParts& operator=(const LentParts&) = delete;

  // The borrower is installed: the parts stay with it.
  void keep() noexcept { kept_ = true; }

 private:
  void trade() noexcept {
    owner_.save_cache.swap(borrower_.save_cache);
    owner_.backend_log.swap(borrower_.backend_log);
    std::swap(owner_.backend_log_dropped, borrower_.backend_log_dropped);
  }
  Runner& owner_;
  Runner& borrower_;
  bool kept_ = false;
};

}  // namespace

Result<LoadedSession, LoadFailure> load_session(std::span<const uint8_t> bytes, Runner& runner,
                                                const platform::EnvLookup& env,
                                                const LoadStepObserver& observe,
                                                const MemoryReading& held) {
  const auto begin = [&](LoadStep step) {
    if (observe) observe(step);
  };
  try {
    begin(LoadStep::Decode);
    // The process weighed as it stands, freed memory given back first so that it is not counted.
    platform::return_freed_memory();
    auto decoded = decode_save(bytes, load_budget_beside(held()));
    if (!decoded) return Fail{std::move(decoded.error())};
    const bool stamped = decoded->envelope.schema != 0;
    const uint64_t saved_at_ms = decoded->envelope.saved_at_ms;
    LoadedSession loaded{std::move(decoded->notebook), {}};

    // The running session stays whole until the swap below: until then a failure of any step
    // drops only the session being built.
    begin(LoadStep::BuildRunner);
    Runner next = runner_from_save(std::move(*decoded), runner);
    LentParts lent(runner, next);

    begin(LoadStep::PublishFrame);
    // A world without a scenario runs at the Sandbox pace on its saved calendar.
    const sim::WorldMode mode = next.scenario ? next.scenario->mode : sim::WorldMode::Sandbox;
    sim::SharedSite& site = next.world.site;
    site.pace_divisor = sim::pace_of(mode);
    if (mode == sim::WorldMode::Real) {
      site.clock = local_time_offset(next.clocks, saved_at_ms, site.clock.tick);
    }
    if (site.clock.mode != sim::ClockMode::Sandbox) {
      site.weather_hours = convert_real_weather_rows(load_real_weather(env));
    }
    publish_fresh_frame(next, FrameBaselines::Fill, false);

    begin(LoadStep::CatchUp);
    if (stamped) loaded.away = apply_offline(next, elapsed_ms_since(next.clocks, saved_at_ms));
    // The observed hours serve the catch-up only.
    next.world.site.weather_hours.clear();

    Result<LoadedSession, LoadFailure> done = std::move(loaded);
    lent.keep();
    runner = std::move(next);
    platform::return_freed_memory();
    return done;
  } catch (const std::bad_alloc&) {
    // Whatever was built is gone by now, and the running session is as it was.
    return Fail{LoadFailure{std::string(LOAD_OUT_OF_MEMORY)}};
  }
}

}  // namespace velmora::app
