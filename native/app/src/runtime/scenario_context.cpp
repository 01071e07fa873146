/*
 * Converts a world setup to and from compact bytes and wraps those bytes in the command that heads
 * a replay log.
 */
#include "scenario_context.h"

namespace velmora::app {

std::vector<uint8_t> encode_scenario_prologue(const sim::WorldSetup& setup) {
  return sim::to_compact_bytes(setup);
}

Result<sim::WorldSetup, sim::EncodingError> decode_scenario_prologue(
    std::span<const uint8_t> payload) {
  sim::CompactReader r(payload);
  sim::WorldSetup setup;
  sim::compact_read(r, setup);
  // Leftover bytes count as an error only if the reader has not failed already, so an earlier
  // decoding error is not replaced.
  if (!r.failed() && r.remaining() != 0) r.fail(sim::EncodingError::DecodeRejected);
  if (auto err = r.finish()) return Fail{*err};
  return setup;
}

records::QueuedWorldCommand scenario_prologue_command(const sim::WorldSetup& setup) {
  records::QueuedWorldCommand q;
  q.command.form = records::WorldCommand::ReplayScenario{encode_scenario_prologue(setup)};
  q.sequence = 0;
  q.issued_at_tick = setup.start_tick;
  q.origin = records::ORIGIN_SCENARIO_PROLOGUE;
  return q;
}

}  // namespace velmora::app
