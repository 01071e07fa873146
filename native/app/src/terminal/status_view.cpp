/*
 * Answers the status command from a single frame. An empty ant list past tick 0 gives the
 * fallen-colony reply, whose length in days comes from the tick and the pace of the world's mode.
 * Otherwise the mode label, the frame's counters and two texts derived from the same span of ants,
 * the health line and the class breakdown, become the named arguments of one body message.
 */
#include "status_view.h"

#include "ant_health.h"
#include "message_keys.h"
#include "query_rows.h"

namespace velmora::app {

namespace {

namespace keys = localisation::keys;
using localisation::Localiser;
using localisation::OwnedMessageArg;

constexpr uint64_t STEPS_PER_DAY = 14'400;

}  // namespace

uint64_t fallen_colony_days(uint64_t tick, std::optional<sim::WorldMode> scenario_mode) {
  // A world without a scenario keeps the Sandbox pace.
  const uint64_t ticks_per_step = sim::pace_of(scenario_mode.value_or(sim::WorldMode::Sandbox));
  // Whole days, rounded down. At 60 ticks a step a day is 14,400 * 60 = 864,000 ticks, so tick
  // 863,999 gives 0 and tick 1,727,999 gives 1; at one tick a step, tick 28,800 already gives 2.
  return tick / (STEPS_PER_DAY * ticks_per_step);
}

std::string health_summary(std::span<const records::AntView> ants, const Localiser& localiser) {
  // Leaves before the tally, so the mean below is not divided by a count of zero.
  if (ants.empty()) return std::string(localiser.translate(keys::TERMINAL_STATUS_NO_LIVE_ANTS.key));
  const records::AntHealthTally tally = records::tally_ant_health(ants);
  // Scaled before the division: the line's percentages have always been rounded from this
  // product, which can differ in its last bit from the scaled mean.
  const float mean = tally.health_sum * 100.0f / static_cast<float>(tally.ants);
  // The minimum and the burden are widened to double before they are scaled, the mean only
  // afterwards. Keep each order as it is: at a rounding edge a different last bit can change the
  // digit shown.
  const OwnedMessageArg args[] = {
      {"mean", localiser.format_signed(static_cast<double>(mean), 0)},
      {"minimum", localiser.format_signed(static_cast<double>(tally.minimum) * 100.0, 0)},
      {"impaired", localiser.format_integer(tally.impaired)},
      {"burden", localiser.format_signed(static_cast<double>(tally.mean_bioburden()) * 100.0, 0)},
      {"high_burden", localiser.format_integer(tally.high_bioburden)},
  };
  return localiser.translate_owned_args(keys::TERMINAL_STATUS_HEALTH_SUMMARY.key, args);
}

records::TerminalReply status_view(const command::StatusCommand& status,
                                   const records::FrameSnapshot& frame,
                                   std::optional<sim::WorldMode> scenario_mode,
                                   const Localiser& loc) {
  // Built once up front because both replies carry it; whichever return is taken moves it out.
  std::string canonical = command::TerminalCommand{status}.fmt();
  const std::span<const records::AntView> ants = records::rows(frame.ants);
  // Tick 0 is excepted so that a world which has not yet run is not reported as fallen. Such a
  // frame gets the ordinary body, with the no-live-ants text as its health line.
  if (ants.empty() && frame.tick != 0) {
    const uint64_t days = fallen_colony_days(frame.tick, scenario_mode);
    // The raw day count selects the plural form, while the grouped text of the same number fills
    // the placeholder.
    return records::TerminalReply{std::string(loc.translate(keys::TERMINAL_STATUS_EXTINCT.key)),
                                  loc.translate_plural(keys::TERMINAL_STATUS_EXTINCT_BODY.stem,
                                                       days, {{"days", loc.format_integer(days)}}),
                                  std::move(canonical), records::ReplySeverity::Warning};
  }

  // Absence is tested first because the next test dereferences the optional. Any mode other than
  // Sandbox takes the Real label.
  const keys::MessageKey& mode = !scenario_mode ? keys::TERMINAL_STATUS_LEGACY_SANDBOX
                                 : *scenario_mode == sim::WorldMode::Sandbox
                                     ? keys::TERMINAL_STATUS_MODE_SANDBOX
                                     : keys::TERMINAL_STATUS_MODE_REAL;
  // A frame without a species passes an empty name to the display lookup. The owned upgrades are a
  // bit set, so their number is the count of set bits: 0b1011 shows as 3.
  const OwnedMessageArg args[] = {
      {"mode", std::string(loc.translate(mode.key))},
      {"species", localisation::species_display_name(
                      loc, frame.species ? std::string_view(*frame.species) : std::string_view())},
      {"population", loc.format_integer(frame.population)},
      {"granary", loc.format_integer(frame.granary)},
      {"points", loc.format_integer(frame.observation_points)},
      {"health", health_summary(ants, loc)},
      {"classes", group_ants_by_class(ants, loc)},
      {"owned", loc.format_integer(static_cast<uint64_t>(std::popcount(frame.upgrades_owned)))},
      {"placed", loc.format_integer(frame.placed_upgrades)},
      {"winters", loc.format_integer(frame.winters_survived)},
      {"eggs", loc.format_integer(frame.eggs_laid)},
      {"workers", loc.format_integer(frame.workers_eclosed)},
      {"deaths", loc.format_integer(frame.deaths)},
      {"food", loc.format_integer(frame.food_gathered)},
  };
  return records::TerminalReply{std::string(loc.translate(keys::TERMINAL_STATUS_TITLE.key)),
                                loc.translate_owned_args(keys::TERMINAL_STATUS_BODY.key, args),
                                std::move(canonical), records::ReplySeverity::Informational};
}

}  // namespace velmora::app
