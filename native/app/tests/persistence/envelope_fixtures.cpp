/*
 * Fills a runner and three byte strings with set values, writes them as a bare envelope, and
 * compares two decoded envelopes field by field. SessionState::full makes the data, source() hands
 * it to the encoder, and envelope_bytes gathers what the encoder writes in a VectorSink. A decoded
 * envelope takes the same path again: its fields go into a fresh Runner, which is then encoded. A
 * field new to the envelope has to be added to full, to the second envelope_bytes and to
 * expect_same_envelope, or these fixtures pass over it.
 */
#include "envelope_fixtures.h"

#include "scenario_context.h"

namespace velmora::app::test {

using records::QueuedWorldCommand;
using records::SubjectKind;
using records::SubjectRef;
using records::TilePosition;
using records::TileRect;
using records::WorldCommand;

std::vector<QueuedWorldCommand> every_command_kind() {
  // The id needs more than 32 bits: cut to its low half it would come back as 3.
  const SubjectRef ant{SubjectKind::Ant, 3 + (uint64_t{7} << 32)};
  const std::vector<WorldCommand> commands = {
      {WorldCommand::Inspect{ant}},
      {WorldCommand::Follow{SubjectRef{SubjectKind::Predator, 9}}},
      {WorldCommand::RelocateAnt{ant, TilePosition{10, 20}}},
      {WorldCommand::RelocateEntity{SubjectRef{SubjectKind::Item, 0x2000'0004}, {300, 41}}},
      {WorldCommand::SetTimeRate{records::HALF_SPEED_RATE_CODE}},
      {WorldCommand::SetWeather{sim::Weather::ColdSnap}},
      {WorldCommand::SetOverlay{records::OverlayField::None}},
      {WorldCommand::PlaceFood{{5, 6}, true}},
      {WorldCommand::MarkDig{TileRect{1, 2, 3, 4}}},
      {WorldCommand::ClearDig{TileRect{0, 0, 65'535, 65'535}}},
      {WorldCommand::SetTile{{7, 8}, sim::TileMaterial::Water}},
      {WorldCommand::SetTileRect{TileRect{9, 10, 11, 12}, sim::TileMaterial::Chamber}},
      {WorldCommand::IntroducePredator{{13, 5}, sim::PredatorKind::GreenWoodpecker}},
      {WorldCommand::IntroduceDisease{ant}},
      {WorldCommand::IntroduceHazard{{14, 15}, 100}},
      {WorldCommand::BuyUpgrade{6}},
      {WorldCommand::PlaceUpgrade{2, {16, 30}}},
      {WorldCommand::ReplayScenario{{1, 2, 3}}},
      {WorldCommand::ObserveWeather{sim::Weather::Rain, -123}},
  };
  std::vector<QueuedWorldCommand> out;
  uint64_t seq = 1;
  for (const WorldCommand& c : commands) {
    QueuedWorldCommand q;
    q.command = c;
    // The increment comes first, so the tick and origin below use the next number: the first
    // command gets sequence 1, tick 1200 and origin 2, the nineteenth sequence 19, tick 12000 and
    // origin 2.
    q.sequence = seq++;
    q.issued_at_tick = 600 * seq;
    q.origin = static_cast<uint8_t>(seq % 6);
    out.push_back(q);
  }
  return out;
}

namespace {

// Appends `durable` records at consecutive ticks, then one diagnostic record, so a count of zero
// still appends one. store_with(3, 10) uses ticks 10, 11 and 12; subject ids repeat after 17
// records.
causality::CausalStore store_with(size_t durable, uint64_t tick) {
  causality::CausalStore s;
  for (size_t i = 0; i < durable; ++i) {
    causality::CausalRecordDraft d;
    d.tick = tick + i;
    d.subject = SubjectRef{SubjectKind::Ant, i % 17};
    d.outcome = causality::CausalOutcome::TaskChanged;
    d.event_name = "simulation.ant.activity_changed";
    d.factors = {causality::CausalFactor{"energy", 0.5f, 0.25f, 1.0f}};
    d.confidence = 0.75f;
    s.append(std::move(d));
  }
  causality::CausalRecordDraft diag;
  diag.tier = causality::RecordTier::Diagnostic;
  diag.event_name = "backend.save.requested";
  diag.facts = {causality::CausalFact{"slot", std::string("a")}};
  s.append(std::move(diag));
  return s;
}

ChartSample sample(uint64_t tick) {
  ChartSample s;
  s.tick = tick;
  s.population = 10;
  s.distance = static_cast<uint32_t>(tick / 60);
  return s;
}

}  // namespace

platform::Clocks clocks_at(uint64_t unix_ms) {
  platform::Clocks clocks;
  // Captured by value, since the clock is called after this function has returned.
  clocks.unix_time_ms = [unix_ms] { return unix_ms; };
  return clocks;
}

SessionState SessionState::full(size_t durable_records) {
  SessionState s;
  // Longer than 65,535 bytes, so the length does not fit in 16 bits.
  s.snapshot.assign(70'000, 0x5A);
  s.notebook = {2, 0, 0};
  s.ecosystem = {1, 2, 3, 4};
  Runner& r = s.runner;
  r.clocks = clocks_at(1'700'000'000'123);
  sim::WorldSetup& scenario = r.scenario.emplace();
  scenario.world_seed = 99;
  scenario.start_tick = 1'200;
  scenario.primary = sim::ColonySetup{1, 1, 5, 277, 40, sim::FoundingMode::Established};
  scenario.rivals = {sim::ColonySetup{2, 1, 6, 100, 40, sim::FoundingMode::Claustral}};
  scenario.landscape = sim::Landscape::SandyHeath;
  scenario.mode = sim::WorldMode::Sandbox;
  r.replay_log.seed = 99;
  // Made from the scenario, so it has to come after the scenario's fields are set, and it goes in
  // ahead of the other commands.
  r.replay_log.commands.push_back(scenario_prologue_command(scenario));
  for (auto& q : every_command_kind()) r.replay_log.commands.push_back(q);
  r.causal.active_store = store_with(durable_records, 600);
  r.causal_store_intact = false;
  r.causal.dormant_stores.emplace(2, store_with(3, 10));
  // Colony 5 is the bare case beside colony 2: an empty store, a false flag, a zero watermark, a
  // default record and default charts.
  r.causal.dormant_stores.emplace(5, causality::CausalStore{});
  r.dormant_causal_flags = {{2, true}, {5, false}};
  r.causal.dormant_watermarks = {{2, 77}, {5, 0}};
  r.active_colony_id = 2;
  r.active_lineage = 4;
  r.active_introduced = true;
  r.next_colony_id = 6;
  r.colony_records = {{2, ColonyRecord{7, 8, "Colony 2", 1u, true, {9, 9}}}, {5, ColonyRecord{}}};
  for (uint64_t t = 0; t < 30; ++t) r.chart_history.push(sample(600 * t));
  r.dormant_chart_histories[2].push(sample(0));
  r.dormant_chart_histories[5] = Charts{};
  return s;
}

// The ecosystem is lent as a span, so this state must outlive the session returned and keep its
// bytes in place. It is passed as present even when empty.
SessionToSave SessionState::source() const {
  return SessionToSave{runner, snapshot, notebook, std::span<const uint8_t>(ecosystem)};
}

std::vector<uint8_t> envelope_bytes(const SessionToSave& session) {
  VectorSink sink;
  // Not fatal: after a failure the caller still gets the bytes written so far.
  EXPECT_TRUE(encode_native_envelope(session, sink));
  return sink.out;
}

std::vector<uint8_t> envelope_bytes(const NativeSaveEnvelope& e) {
  Runner r;
  // The save time is read from the runner's clock, so the clock is set to the time the envelope
  // holds. The envelope's schema is not carried over.
  r.clocks = clocks_at(e.saved_at_ms);
  if (e.replay_log) r.replay_log = *e.replay_log;
  r.causal.active_store = e.causal_store;
  r.causal_store_intact = e.causal_store_intact;
  r.causal.dormant_stores = e.dormant_causal_stores;
  r.dormant_causal_flags = e.dormant_causal_flags;
  r.causal.dormant_watermarks = e.dormant_event_watermarks;
  r.active_colony_id = e.active_colony_id;
  r.active_lineage = e.active_lineage;
  r.active_introduced = e.active_introduced;
  r.next_colony_id = e.next_colony_id;
  r.colony_records = e.colony_records;
  r.scenario = e.scenario;
  r.chart_history = e.chart_history;
  r.dormant_chart_histories = e.dormant_chart_histories;
  return envelope_bytes(SessionToSave{r, e.world_snapshot, e.notebook, e.ecosystem});
}

void expect_same_envelope(const NativeSaveEnvelope& a, const NativeSaveEnvelope& b) {
  EXPECT_EQ(a.schema, b.schema);
  EXPECT_EQ(a.saved_at_ms, b.saved_at_ms);
  EXPECT_EQ(bytes_of(a.world_snapshot), bytes_of(b.world_snapshot));
  EXPECT_EQ(bytes_of(a.notebook), bytes_of(b.notebook));
  EXPECT_EQ(a.replay_log, b.replay_log);
  EXPECT_EQ(causality::encode_causal_store(a.causal_store),
            causality::encode_causal_store(b.causal_store));
  EXPECT_EQ(a.causal_store.archived_count(), b.causal_store.archived_count());
  EXPECT_EQ(a.causal_store_intact, b.causal_store_intact);
  // Equal sizes, with every id of `a` found in `b`, prove the same set of ids. A failed ASSERT
  // leaves only this function, so the fields below go unchecked and the caller runs on.
  ASSERT_EQ(a.dormant_causal_stores.size(), b.dormant_causal_stores.size());
  for (const auto& [id, store] : a.dormant_causal_stores) {
    ASSERT_TRUE(b.dormant_causal_stores.contains(id));
    EXPECT_EQ(causality::encode_causal_store(store),
              causality::encode_causal_store(b.dormant_causal_stores.at(id)));
  }
  EXPECT_EQ(a.dormant_causal_flags, b.dormant_causal_flags);
  EXPECT_EQ(a.dormant_event_watermarks, b.dormant_event_watermarks);
  EXPECT_EQ(a.active_colony_id, b.active_colony_id);
  EXPECT_EQ(a.active_lineage, b.active_lineage);
  EXPECT_EQ(a.active_introduced, b.active_introduced);
  EXPECT_EQ(a.next_colony_id, b.next_colony_id);
  EXPECT_EQ(a.colony_records, b.colony_records);
  EXPECT_EQ(bytes_of(a.ecosystem), bytes_of(b.ecosystem));
  EXPECT_EQ(a.scenario, b.scenario);
  EXPECT_EQ(a.chart_history, b.chart_history);
  EXPECT_EQ(a.dormant_chart_histories, b.dormant_chart_histories);
}

}  // namespace velmora::app::test
