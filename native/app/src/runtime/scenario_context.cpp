#include "scenario_context.h"

#include "core/enums.h"

namespace velmora::app {

namespace {

void write_colony(sim::CompactWriter& w, const sim::ColonySetup& c) {
  w.write_unsigned(c.colony_id);
  w.write_variant_index(0);  // the one admitted species
  w.write_unsigned(c.colony_seed);
  w.write_unsigned(c.nest_x);
  w.write_unsigned(c.nest_y);
  w.write_byte(static_cast<uint8_t>(c.founding));
}

// A byte that must be below `count`.
uint8_t read_enum_byte(sim::CompactReader& r, uint8_t count) {
  const uint8_t b = r.read_byte();
  if (b >= count) r.fail(sim::EncodingError::DecodeRejected);
  return b;
}

sim::ColonySetup read_colony(sim::CompactReader& r) {
  sim::ColonySetup c;
  c.colony_id = r.read_unsigned<uint32_t>();
  r.read_variant_index(1);
  c.colony_seed = r.read_unsigned<uint64_t>();
  c.nest_x = r.read_unsigned<uint16_t>();
  c.nest_y = r.read_unsigned<uint16_t>();
  c.founding = static_cast<sim::FoundingMode>(read_enum_byte(r, 2));
  return c;
}

}  // namespace

void write_world_setup(sim::CompactWriter& w, const sim::WorldSetup& setup) {
  w.write_unsigned(setup.world_seed);
  w.write_unsigned(setup.start_tick);
  write_colony(w, setup.primary);
  w.write_length(setup.rivals.size());
  for (const sim::ColonySetup& c : setup.rivals) write_colony(w, c);
  w.write_byte(static_cast<uint8_t>(setup.brood_pacing));
  w.write_presence(setup.landscape.has_value());
  if (setup.landscape) w.write_byte(static_cast<uint8_t>(*setup.landscape));
  w.write_byte(static_cast<uint8_t>(setup.map_size));
  w.write_byte(static_cast<uint8_t>(setup.mode));
}

sim::WorldSetup read_world_setup(sim::CompactReader& r) {
  sim::WorldSetup s;
  s.world_seed = r.read_unsigned<uint64_t>();
  s.start_tick = r.read_unsigned<uint64_t>();
  s.primary = read_colony(r);
  const uint64_t rivals = r.read_length();
  if (rivals > sim::MAX_RIVALS) {
    r.fail(sim::EncodingError::DecodeRejected);
  } else {
    for (uint64_t i = 0; i < rivals && !r.failed(); ++i) s.rivals.push_back(read_colony(r));
  }
  s.brood_pacing = static_cast<sim::BroodPacing>(read_enum_byte(r, 2));
  if (r.read_presence()) {
    s.landscape = static_cast<sim::Landscape>(read_enum_byte(r, sim::enum_count<sim::Landscape>));
  }
  s.map_size = static_cast<sim::MapSize>(read_enum_byte(r, sim::enum_count<sim::MapSize>));
  s.mode = static_cast<sim::WorldMode>(read_enum_byte(r, 2));
  return s;
}

std::vector<uint8_t> encode_scenario_prologue(const sim::WorldSetup& setup) {
  sim::CompactWriter w;
  write_world_setup(w, setup);
  return std::move(w).take();
}

Result<sim::WorldSetup, sim::EncodingError> decode_scenario_prologue(
    std::span<const uint8_t> payload) {
  sim::CompactReader r(payload);
  sim::WorldSetup setup = read_world_setup(r);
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
