/*
 * Checks how simulation events become causal records. Each test pushes events into a log, which
 * numbers them, runs the recorder over that log and reads the records back from the store. A
 * watermark, the highest event number already recorded, ties successive calls together: a call
 * records what lies above it and gives the new value to keep for the next one. Most of the tests
 * call the recorder on a single store, while the colony test drives a whole state, where each
 * colony has its own store and watermark.
 */
#include "world_event_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "causality_test_support.h"
#include "change_records.h"

namespace velmora::causality {
namespace {

using sim::EventPayload;
using sim::WorldEventKind;
using test::all_records;
using test::labels;

// Events with the sequence numbers the log gives them at ticks 1, 2 and 3.
sim::EventLog three_events() {
  sim::EventLog log;
  for (uint64_t tick = 1; tick <= 3; ++tick) {
    sim::push_event(log, tick, WorldEventKind::FirstDig, 4, 5);
  }
  return log;
}

// The bound is exclusive: an event whose number equals the watermark counts as recorded. With the
// second event's number as watermark only the third is recorded, and with one less both the second
// and third are. When nothing is new the watermark comes back as it was, even from beyond the
// log's end, so it never moves backwards in these cases.
TEST(WorldEventRecords, RecordsOnlyEventsAboveTheWatermark) {
  const sim::EventLog log = three_events();
  const struct {
    const char* what;
    uint64_t watermark;
    size_t recorded;
    uint64_t returned;
  } cases[] = {
      {"nothing recorded yet", 0, 3, log[2].seq},
      {"at the second event", log[1].seq, 1, log[2].seq},
      {"just below the second", log[1].seq - 1, 2, log[2].seq},
      {"everything recorded", log[2].seq, 0, log[2].seq},
      {"beyond the log", log[2].seq + 5, 0, log[2].seq + 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh store for each case makes the record count that of this one call.
    CausalStore store;
    EXPECT_EQ(record_world_events(store, log, c.watermark), c.returned);
    EXPECT_EQ(store.record_count(), c.recorded);
  }
}

// The record is about the ant that died, so the predator appears only among the related subjects
// and in a label. The payload holds kinds and roles as plain bytes, which the recorder has to turn
// back into names such as WolfSpider.
TEST(WorldEventRecords, PredatorKillingAnAnt) {
  sim::EventLog log;
  EventPayload p;
  p.predator_id = 12;
  p.predator_kind = static_cast<uint8_t>(sim::PredatorKind::WolfSpider);
  p.ant = {3, 9};
  p.ant_colony = 2;
  p.ant_role = static_cast<uint8_t>(sim::AntRole::Forager);
  p.cause = sim::DeathCause::PredatorAttack;
  sim::push_event(log, 50, WorldEventKind::PredatorKilledAnt, 7, 1, p);
  CausalStore store;
  record_world_events(store, log, 0);
  // The checked at() throws if nothing was recorded, so the test fails there and does not read
  // past the end.
  const CausalRecord r = all_records(store).at(0);

  EXPECT_EQ(r.subject, ant_subject(3, 9));
  // A tile's id is x + y * 65536, so (7, 1) gives 65,543. The order is compared too: tile, colony,
  // then predator.
  EXPECT_EQ(r.related,
            (std::vector<SubjectRef>{
                {SubjectKind::Tile, 7 + 65536}, colony_subject(2), {SubjectKind::Predator, 12}}));
  // The whole list is compared, so the ant's role, though set in the payload, must add no label.
  EXPECT_EQ(labels(r),
            (std::vector<std::string>{"authored event PredatorKilledAnt", "cause PredatorAttack",
                                      "predator WolfSpider #12"}));
  EXPECT_EQ(r.factors[0].threshold, 1.0f);
  EXPECT_EQ(r.outcome, CausalOutcome::Death);
  EXPECT_EQ(r.stage, AuditStage::Observed);
  EXPECT_EQ(r.severity, AuditSeverity::Warning);
  EXPECT_EQ(r.event_name, "simulation.predatorkilledant");
  EXPECT_EQ(r.tick, 50u);
  EXPECT_EQ(r.tier, RecordTier::Durable);
  EXPECT_EQ(r.source, RecordSource::Simulation);
}

TEST(WorldEventRecords, FoodPlacedIsAboutTheFoodItem) {
  sim::EventLog log;
  EventPayload p;
  p.item = 6;
  p.colony = 1;
  p.value = 40;
  p.value2 = 35;
  p.extra = {3, 1, 0, 2};
  sim::push_event(log, 8, WorldEventKind::FoodPlaced, 2, 0, p);
  CausalStore store;
  record_world_events(store, log, 0);
  const CausalRecord r = all_records(store).at(0);

  // The id is more than the item number: 6 with bit 28 set is 268,435,462.
  EXPECT_EQ(r.subject, (SubjectRef{SubjectKind::Item, 6 | (1u << 28)}));
  EXPECT_EQ(r.related, (std::vector<SubjectRef>{{SubjectKind::Tile, 2}, colony_subject(1)}));
  EXPECT_EQ(r.stage, AuditStage::Started);
  EXPECT_EQ(r.outcome, CausalOutcome::Action);
  EXPECT_EQ(r.severity, AuditSeverity::Information);
  // No cause: no cause factor, but the fact says None.
  EXPECT_EQ(labels(r), (std::vector<std::string>{"authored event FoodPlaced"}));
  // Vector equality fixes the order, names and value types of the facts. The value 40 becomes the
  // amount, 35 the remainder, and the extras {3, 1, 0, 2} the attempts and three rejection counts,
  // where 1 + 0 + 2 accounts for all 3 attempts. A count of zero still gets its fact. The event id
  // is the log's number, not the record's.
  const std::vector<CausalFact> facts = {
      {"simulation_event_id", FactValue{log[0].seq}},
      {"x", FactValue{uint64_t{2}}},
      {"y", FactValue{uint64_t{0}}},
      {"cause", FactValue{std::string("None")}},
      {"amount", FactValue{uint64_t{40}}},
      {"remaining", FactValue{uint64_t{35}}},
      {"attempts", FactValue{uint64_t{3}}},
      {"rejected_no_ground", FactValue{uint64_t{1}}},
      {"rejected_not_clinging", FactValue{uint64_t{0}}},
      {"rejected_occupied", FactValue{uint64_t{2}}},
  };
  EXPECT_EQ(r.facts, facts);
}

// An event name is the kind's enumerator in lower case behind "simulation.". Outcome, stage and
// severity are checked separately because none follows from another: a rejected food placement
// shares the outcome Action with a completed food cycle, yet differs in stage and severity.
TEST(WorldEventRecords, NamesOutcomesStagesAndSeverities) {
  const struct {
    WorldEventKind kind;
    const char* name;
    CausalOutcome outcome;
    AuditStage stage;
    AuditSeverity severity;
  } cases[] = {
      {WorldEventKind::Pop100, "simulation.pop100", CausalOutcome::ColonyMilestone,
       AuditStage::Observed, AuditSeverity::Information},
      {WorldEventKind::StructuralCollapse, "simulation.structuralcollapse", CausalOutcome::Collapse,
       AuditStage::Observed, AuditSeverity::Warning},
      {WorldEventKind::ColdSnapOnset, "simulation.coldsnaponset", CausalOutcome::ColonyMilestone,
       AuditStage::Observed, AuditSeverity::Information},
      {WorldEventKind::WorkerEclosed, "simulation.workereclosed", CausalOutcome::Eclosion,
       AuditStage::Observed, AuditSeverity::Information},
      {WorldEventKind::EcosystemExtinct, "simulation.ecosystemextinct",
       CausalOutcome::EcosystemExtinct, AuditStage::Observed, AuditSeverity::Warning},
      {WorldEventKind::WeatherColdSnap, "simulation.weathercoldsnap", CausalOutcome::WeatherChanged,
       AuditStage::Observed, AuditSeverity::Information},
      {WorldEventKind::SeasonWinter, "simulation.seasonwinter", CausalOutcome::SeasonChanged,
       AuditStage::Observed, AuditSeverity::Information},
      {WorldEventKind::GranaryEmpty, "simulation.granaryempty", CausalOutcome::GranaryEmpty,
       AuditStage::Observed, AuditSeverity::Information},
      {WorldEventKind::AmbientFoodCycle, "simulation.ambientfoodcycle", CausalOutcome::Action,
       AuditStage::Completed, AuditSeverity::Information},
      {WorldEventKind::FoodPlacementRejected, "simulation.foodplacementrejected",
       CausalOutcome::Action, AuditStage::Rejected, AuditSeverity::Warning},
      {WorldEventKind::QueenDied, "simulation.queendied", CausalOutcome::Death,
       AuditStage::Observed, AuditSeverity::Warning},
      {WorldEventKind::HoneydewProduced, "simulation.honeydewproduced", CausalOutcome::Action,
       AuditStage::Completed, AuditSeverity::Information},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim::EventLog log;
    // No payload is given, which leaves the position as the one thing a subject can be made from.
    sim::push_event(log, 1, c.kind, 3, 3);
    CausalStore store;
    record_world_events(store, log, 0);
    const CausalRecord r = all_records(store).at(0);
    EXPECT_EQ(r.event_name, c.name);
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(r.stage, c.stage);
    EXPECT_EQ(r.severity, c.severity);
    // Nothing but the tile: the tile is the subject and no colony is related.
    EXPECT_EQ(r.subject, (SubjectRef{SubjectKind::Tile, 3 + 3 * 65536}));
    EXPECT_TRUE(r.related.empty());
  }
}

TEST(WorldEventRecords, EachColonyRecordsIntoItsOwnStore) {
  CausalState state;
  state.active_colony_id = 1;
  CausalRecordDraft earlier;
  earlier.subject = colony_subject(1);
  // The active store starts with one record, so its count after the call is 1 + 3 = 4. That also
  // sets it apart from colony 2's store, whose numbering must begin at 1 regardless.
  state.active_store.append(earlier);
  const sim::EventLog active = three_events();
  sim::EventLog second;
  EventPayload colony_two;
  colony_two.colony = 2;
  sim::push_event(second, 9, WorldEventKind::FirstEgg, 1, 1, colony_two);
  sim::EventLog third = three_events();
  // Colony 3 starts with two of its three events already recorded, so one is left. Colony 2 has no
  // watermark yet and must have its whole log recorded.
  state.dormant_watermarks[3] = third[1].seq;
  // The entries point to the logs, which must outlive the calls. The id given here picks the
  // store: the third log's events set no colony in their payload and still land under 3.
  const DormantEventLog dormant[] = {{3, &third}, {2, &second}};

  record_all_colony_events(state, active, dormant);
  EXPECT_EQ(state.active_store.record_count(), 4u);
  EXPECT_EQ(state.active_watermark, active[2].seq);
  // This has to come before the subscripts below, since subscripting a map creates a missing entry
  // and would hide that no store was made.
  ASSERT_EQ(state.dormant_stores.count(2), 1u);
  const auto second_records = all_records(state.dormant_stores[2]);
  ASSERT_EQ(second_records.size(), 1u);
  EXPECT_EQ(second_records[0].seq, 1u);
  EXPECT_EQ(second_records[0].subject, colony_subject(2));
  EXPECT_EQ(state.dormant_watermarks[2], second[0].seq);
  EXPECT_EQ(state.dormant_stores[3].record_count(), 1u);
  EXPECT_EQ(state.dormant_watermarks[3], third[2].seq);

  // A second call with no new events changes nothing.
  record_all_colony_events(state, active, dormant);
  // The watermarks saved by the first call are what keep the same logs from being recorded twice.
  EXPECT_EQ(state.active_store.record_count(), 4u);
  EXPECT_EQ(state.dormant_stores[2].record_count(), 1u);
}

// Both events name the same colony and tile, so their records share a subject. The second cites
// the first by its record number, 1 in a fresh store, and the first has nothing earlier to cite.
TEST(WorldEventRecords, AnEventCitesTheSubjectsPreviousRecord) {
  sim::EventLog log;
  EventPayload colony_one;
  colony_one.colony = 1;
  for (uint64_t tick : {1u, 2u})
    sim::push_event(log, tick, WorldEventKind::GranaryFull, 0, 0, colony_one);
  CausalStore store;
  record_world_events(store, log, 0);
  const auto made = all_records(store);
  ASSERT_EQ(made.size(), 2u);
  EXPECT_TRUE(made[0].causes.empty());
  EXPECT_EQ(made[1].causes, (std::vector<uint64_t>{1}));
}

}  // namespace
}  // namespace velmora::causality
