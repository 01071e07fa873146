/*
 * Turns tick timings into JSON replies. One tool reads the live runner's step timings as they
 * stand and advances nothing; the other checks its tick count and the world's mode, then has a
 * profile run from a seed and a tick count. On both paths durations pass through to_micros, so the
 * times in a reply are whole microseconds.
 */
#include "performance_tools.h"

#include "fatal.h"
#include "json_object.h"
#include "tools.h"

namespace velmora::mcp {
namespace {

Json percentiles_json(const app::TickPercentiles& p) {
  return json_object({{"max", to_micros(p.max)},
                      {"p50", to_micros(p.p50)},
                      {"p95", to_micros(p.p95)},
                      {"p99", to_micros(p.p99)}});
}

}  // namespace

// 2 s and 1,999 ns give 2,000,001: the division drops the last 999 ns.
uint64_t to_micros(const app::Duration& d) { return d.secs * 1'000'000u + d.nanos / 1'000u; }

// The keys ending in Us are times; snapshotEntities and causalRecords are passed through
// unconverted.
Json performance_metrics_payload(const app::Runner& runner) {
  const app::StepTimings& t = runner.step_timings;
  return json_object(
      {{"tick", runner.world.site.tick},
       {"lastStep", json_object({{"commandApplyUs", to_micros(t.command_apply)},
                                 {"simulationUs", to_micros(t.simulation)},
                                 {"eventRecordUs", to_micros(t.event_record)},
                                 {"snapshotBuildUs", to_micros(t.snapshot_build)},
                                 {"activityRecordUs", to_micros(t.activity_record)},
                                 {"publicationUs", to_micros(t.publication)},
                                 {"totalUs", to_micros(t.total)},
                                 {"snapshotEntities", t.snapshot_entities},
                                 {"causalRecords", t.causal_records}})},
       {"note",
        "Measurements are from the last authoritative tick; simulationUs includes the "
        "field update and excludes rendering."}});
}

Json profile_report_json(const app::ProfileReport& report) {
  return json_object(
      {{"seed", report.seed},
       {"world", json_object({{"width", report.width}, {"height", report.height}})},
       {"antCount", report.ant_count},
       {"warmupTicks", report.warmup_ticks},
       {"sampledTicks", report.sampled_ticks},
       {"isolated", true},
       {"totalStepUs", percentiles_json(report.total_step)},
       {"simulationUs", percentiles_json(report.simulation)},
       {"snapshotBuildUs", percentiles_json(report.snapshot_build)},
       {"note",
        "Nearest-rank p50/p95/p99 and observed maximum over an isolated deterministic "
        "runner. It measures authoritative simulation and immutable snapshot publication, "
        "excludes rendering, and is not a portability or 60 FPS claim."}});
}

// `ticks` must be checked before this call: a profile that yields no report goes to fatal, not
// back to the client as an error.
Json performance_profile_payload(uint64_t seed, uint64_t ticks) {
  const auto report = app::profile_ticks(seed, PROFILE_WARMUP_TICKS, ticks);
  if (!report) fatal("MCP schema requires at least one profile tick");
  return profile_report_json(*report);
}

ToolResult performance_metrics_tool(ServerState& state, const Json& /*args*/) {
  return tool_success(performance_metrics_payload(state.runner));
}

// The arguments are checked before the world's mode, so a bad tick count is reported as such even
// in a world that would refuse the profile anyway. Refusing 0 here keeps the precondition of
// performance_profile_payload.
ToolResult performance_profile_tool(ServerState& state, const Json& args) {
  const auto ticks = read_u64_arg(args, "ticks", 0);
  if (!ticks) return tool_error(ticks.error());
  if (*ticks == 0) return tool_error("ticks must be at least 1");
  // Refused in a Real world although the live world is not touched, so that the tool answers
  // the same way as step there.
  if (!state.runner.sandbox_permitted()) {
    return tool_error("performance_profile advances exact ticks and is Sandbox-only");
  }
  // Of the live state only the seed is passed on, so the ants and tick of the running world have
  // no effect on the figures.
  return tool_success(performance_profile_payload(state.seed, *ticks));
}

}  // namespace velmora::mcp
