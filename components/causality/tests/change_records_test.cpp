/*
 * Checks how the differences between two habitat frames become causal records, and that the same
 * frames give the same records by whichever path they are observed. A Frame is filled as plain
 * lists and turned into a snapshot by build(); the changes helper takes one frame into fresh
 * baselines, observes a second and hands back the records that made. Baselines carry the last seen
 * values from frame to frame, so a frame must be filled in or observed before a difference from it
 * can show. Records are read back in ascending seq, which lets tests compare the order of events
 * as plain lists. The later tests drive two long runs side by side and compare their saved bytes
 * and baseline sizes.
 */
#include "change_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "causal_state.h"
#include "causality_test_support.h"
#include "world_event_records.h"

namespace velmora::causality {
namespace {

// A runner's causal history is handed over by moves, a load's among them once every step has
// succeeded: none of them may throw.
static_assert(std::is_nothrow_move_constructible_v<ChangeBaselines> &&
              std::is_nothrow_move_assignable_v<ChangeBaselines>);
// If these moves are defaulted, they are noexcept just as long as the moves of all members are, so
// a new member whose move may throw stops the build here instead of breaking a handover at run
// time.
static_assert(std::is_nothrow_move_constructible_v<CausalState> &&
              std::is_nothrow_move_assignable_v<CausalState>);

using records::AntView;
using records::BroodRow;
using records::FrameSnapshot;
using records::ItemRow;
using sim::TilePos;
using test::all_records;
using test::labels;
using test::tile_subject;

// The id is unique only together with the colony: tests put brood 4 into both colony 1 and colony
// 2 and expect two separate entries.
BroodRow brood_row(uint32_t id, uint32_t colony, sim::BroodStage stage = sim::BroodStage::Egg) {
  BroodRow r;
  r.id = id;
  r.colony_id = colony;
  r.stage = stage;
  return r;
}

// Units come before the claimant, so a claimed item without a unit count needs an explicit
// nullopt: item_row(food, {2, 2}, std::nullopt, 4) is claimed by colony 4, while item_row(food,
// {2, 2}, 4) is unclaimed and has 4 units. A corpse must be given its kind as well, since the
// family inside the id does not set it here.
ItemRow item_row(uint32_t id, TilePos at, std::optional<uint16_t> units = std::nullopt,
                 std::optional<uint32_t> claimant = std::nullopt,
                 sim::ItemKind kind = sim::ItemKind::FoodSeed) {
  ItemRow r;
  r.claimant_colony = claimant;
  r.units = units;
  r.id = id;
  r.tile = at;
  r.kind = kind;
  return r;
}

// A small habitat of 10 by 8 tiles of 8 pixels; every list empty until a test fills it.
struct Frame {
  // The snapshot the observers read. Its scalar fields are set directly, but the three lists below
  // reach it only through build(), so an edit to them after build() stays unseen until the next
  // build().
  FrameSnapshot frame;
  std::vector<AntView> ants;
  std::vector<BroodRow> brood;
  std::vector<ItemRow> items;

  Frame() {
    // Tests that leave the tick alone expect this value back in the tick of the records they make.
    frame.tick = 600;
    frame.width = 10;
    frame.height = 8;
    frame.tile_size_px = 8;
  }
  // A calm, healthy worker of colony 1 standing on tile (2, 3).
  static AntView ant(uint32_t index, uint32_t generation, uint32_t colony = 1) {
    AntView a;
    a.id = {index, generation};
    a.colony_id = colony;
    // With 8 pixel tiles, 20 / 8 = 2.5 and 28 / 8 = 3.5, which floor to tile (2, 3). Tests expect
    // that tile first among the related subjects of an ant's record.
    a.position_px = {20.0f, 28.0f};
    a.activity = sim::Activity::Wander;
    a.role = sim::AntRole::Nurse;
    a.energy = 0.9f;
    // Full health matters to the tests that expect a single record: an ant that began below 0.6
    // would already be Impaired, and a change of health would compare against that class.
    a.health = 1.0f;
    a.immune_reserve = 1.0f;
    a.hydration = 1.0f;
    a.boldness = 0.4f;
    return a;
  }
  // Copies the lists into new shared vectors and returns the member snapshot by reference. Vectors
  // published earlier are not modified, so a copied Frame keeps its own lists, but the returned
  // reference shows the newest lists after another build() on the same Frame. Scalars such as the
  // tick pass through untouched.
  const FrameSnapshot& build() {
    frame.ants = std::make_shared<const std::vector<AntView>>(ants);
    frame.brood = std::make_shared<const std::vector<BroodRow>>(brood);
    frame.items = std::make_shared<const std::vector<ItemRow>>(items);
    return frame;
  }
};

// Runs the three observers one after another. The order is part of the result, since it decides
// the seq of the records: activity for all ants, then condition for all ants, then the entity
// changes. The single pass of observe_all_changes is held to the same order further down.
void observe(ChangeBaselines& b, CausalStore& store, const FrameSnapshot& frame) {
  observe_activity_changes(b, store, frame);
  observe_condition_changes(b, store, frame);
  observe_entity_changes(b, store, frame);
}

// Names come in ascending seq, so comparing this list checks the order of the records as well as
// which ones were made.
std::vector<std::string> event_names(const CausalStore& store) {
  std::vector<std::string> out;
  for (const CausalRecord& r : all_records(store)) out.push_back(r.event_name);
  return out;
}

// Observes `before` (taking it in), then `after`, and returns the records `after` made.
std::vector<CausalRecord> changes(Frame& before, Frame& after) {
  ChangeBaselines b;
  CausalStore store;
  fill_change_baselines(b, before.build());
  // Read after the baselines are filled and before the second frame is observed, so a seq at or
  // above it marks a record of that second frame.
  const uint64_t first = store.next_seq();
  observe(b, store, after.build());
  std::vector<CausalRecord> out;
  for (CausalRecord& r : all_records(store)) {
    if (r.seq >= first) out.push_back(std::move(r));
  }
  return out;
}

// Pins both sides of each limit. Health of 0.25 or less, or bioburden of 0.85 or more, is
// Critical; otherwise health under 0.6 or bioburden above 0.6 is Impaired. Exactly 0.6 on both is
// still Stable. Two NaNs also give Stable, which is what comparisons against the limits yield, as
// a comparison of this kind with NaN is false.
TEST(ConditionClass, Boundaries) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float health;
    float bioburden;
    sim::Condition expected;
  } cases[] = {
      {0.25f, 0.0f, sim::Condition::Critical}, {0.26f, 0.0f, sim::Condition::Impaired},
      {1.0f, 0.85f, sim::Condition::Critical}, {1.0f, 0.84f, sim::Condition::Impaired},
      {0.6f, 0.6f, sim::Condition::Stable},    {0.59f, 0.0f, sim::Condition::Impaired},
      {1.0f, 0.61f, sim::Condition::Impaired}, {nan, nan, sim::Condition::Stable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "health=" << c.health << " bioburden=" << c.bioburden);
    EXPECT_EQ(condition_class(c.health, c.bioburden), c.expected);
  }
}

// The quotient is floored and then held between 0 and the last tile. 15.99 / 8 is just under 2 and
// gives 1; 80 / 8 = 10 lies past a width of 10 and gives 9. Infinity ends on the last tile and NaN
// on 0. A habitat of width 0 has no last tile, so the answer there must be 0 and not a wrapped
// width minus one.
TEST(AntTile, DividesFloorsAndClamps) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* what;
    float x, y;
    uint8_t size;
    uint16_t w, h;
    TilePos expected;
  } cases[] = {
      {"inside", 20.0f, 28.0f, 8, 10, 8, {2, 3}},
      {"just below a tile edge", 15.99f, 8.0f, 8, 10, 8, {1, 1}},
      {"negative floors below 0 and clamps", -0.5f, -100.0f, 8, 10, 8, {0, 0}},
      {"past the edge", 80.0f, 1e30f, 8, 10, 8, {9, 7}},
      {"NaN and infinity", nan, INFINITY, 8, 10, 8, {0, 7}},
      {"tile size 0 counts as 1", 3.5f, 2.0f, 0, 10, 8, {3, 2}},
      {"empty habitat", 40.0f, 40.0f, 8, 0, 0, {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ant_tile({c.x, c.y}, c.size, c.w, c.h), c.expected);
  }
}

// Two colonies share the site, and each one's queen is index 0, generation 1.
Frame two_queens() {
  Frame f;
  f.ants.push_back(Frame::ant(0, 1, 1));
  f.ants.push_back(Frame::ant(3, 9, 1));
  // Same index and generation as the first queen, differing in colony. Baselines keyed without the
  // colony would mix the two up, and their activity, role and health are set apart below so that
  // such a mix shows as false changes.
  AntView second_queen = Frame::ant(0, 1, 2);
  second_queen.activity = sim::Activity::Dig;
  second_queen.role = sim::AntRole::Builder;
  second_queen.health = 0.4f;
  second_queen.food_hint = TilePos{1, 1};
  f.ants.push_back(second_queen);
  f.brood.push_back(brood_row(4, 1, sim::BroodStage::Larva));
  f.brood.push_back(brood_row(4, 2, sim::BroodStage::Pupa));
  // The frame id carries the family in its high part: food 1 becomes 0x10000001, as the ids
  // expected in the removal test show.
  f.items.push_back(item_row(records::item_frame_id(records::ItemFamily::Food, 1), {5, 5}, 30));
  return f;
}

TEST(ChangeObservers, IdenticalFramesOfTwoColoniesAddNothing) {
  Frame f = two_queens();
  ChangeBaselines b;
  CausalStore store;
  // This first sighting may record the second queen's food hint, so the count is taken afterwards
  // and only the three repeats have to add nothing. If the queens shared one entry, each repeat
  // would see the role go from Nurse to Builder and back.
  observe(b, store, f.build());
  const uint64_t after_first = store.record_count();
  for (int i = 0; i < 3; ++i) observe(b, store, f.build());
  EXPECT_EQ(store.record_count(), after_first);
}

TEST(ChangeObservers, SecondQueensRoleChangeIsOneRecordOfHerColony) {
  Frame before = two_queens();
  Frame after = two_queens();
  // Place 2 holds colony 2's queen. Her ant subject is equal to that of colony 1's queen, so it is
  // the related colony subject that tells the records of the two apart.
  after.ants[2].role = sim::AntRole::Soldier;
  const auto made = changes(before, after);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].event_name, "simulation.ant.role_changed");
  EXPECT_EQ(made[0].subject, ant_subject(0, 1));
  EXPECT_EQ(made[0].related, (std::vector<SubjectRef>{tile_subject(2, 3), colony_subject(2)}));
  EXPECT_EQ(labels(made[0]),
            (std::vector<std::string>{"role Builder->Soldier", "age ticks", "bioburden"}));
}

// Health of 0.1 is Critical, and the ant is also infected, starving and dehydrated, yet none of
// that is a change while there is no earlier value to compare with. A hint counts as a discovery
// by itself, so the two hints are what remains, food before water.
TEST(ChangeObservers, FirstSightingRecordsOnlyHints) {
  Frame empty;
  Frame seen;
  AntView a = Frame::ant(1, 1);
  a.health = 0.1f;
  a.infected = true;
  a.starving_ticks = 5;
  a.dehydrated_ticks = 5;
  a.food_hint = TilePos{4, 4};
  a.water_hint = TilePos{6, 1};
  seen.ants.push_back(a);
  const auto made = changes(empty, seen);
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(made[0].event_name, "simulation.ant.food_discovered");
  EXPECT_EQ(made[1].event_name, "simulation.ant.water_discovered");
  EXPECT_EQ(made[1].outcome, CausalOutcome::WaterDiscovered);
}

TEST(ChangeObservers, HintsAreRecordedWhenNewOrMoved) {
  const struct {
    const char* what;
    std::optional<TilePos> before;
    std::optional<TilePos> after;
    bool recorded;
  } cases[] = {
      {"moved to another tile", TilePos{3, 4}, TilePos{5, 4}, true},
      {"found after none", std::nullopt, TilePos{5, 4}, true},
      {"kept", TilePos{5, 4}, TilePos{5, 4}, false},
      {"dropped", TilePos{3, 4}, std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Frame before;
    before.ants.push_back(Frame::ant(1, 1));
    before.ants[0].food_hint = c.before;
    Frame after = before;
    after.ants[0].food_hint = c.after;
    // Set in all rows, the kept one included: with the hint on the same tile, the memory ticks
    // alone must not make a record. Where a record is made, they come back as its third factor.
    after.ants[0].food_hint_ticks = 12;
    const auto made = changes(before, after);
    // ASSERT leaves the test on a wrong count, so made[0] below is never read from an empty list.
    ASSERT_EQ(made.size(), c.recorded ? 1u : 0u);
    if (!c.recorded) continue;
    const CausalRecord& r = made[0];
    EXPECT_EQ(r.event_name, "simulation.ant.food_discovered");
    EXPECT_EQ(r.stage, AuditStage::Started);
    EXPECT_EQ(r.outcome, CausalOutcome::FoodDiscovered);
    // The ant's tile, the remembered tile (5 + 65,536 x 4) and the colony.
    EXPECT_EQ(r.related,
              (std::vector<SubjectRef>{
                  {SubjectKind::Tile, 196610}, {SubjectKind::Tile, 262149}, colony_subject(1)}));
    EXPECT_EQ(r.factors[2], (CausalFactor{"memory ticks", 12.0f, 1.0f, 0.8f}));
  }
}

// The new class alone decides stage and outcome. Going from 0.2 to 0.5 is an improvement, but the
// ant ends up Impaired, so it is still Started and ConditionImpaired, the same as a turn for the
// worse. Completed and ConditionRecovered need a return to Stable.
TEST(ChangeObservers, ConditionStagesFollowTheNewClass) {
  const struct {
    const char* what;
    float health_before, health_after;
    AuditStage stage;
    CausalOutcome outcome;
    const char* label;
  } cases[] = {
      {"critical to impaired", 0.2f, 0.5f, AuditStage::Started, CausalOutcome::ConditionImpaired,
       "condition Critical->Impaired"},
      {"impaired to critical", 0.5f, 0.2f, AuditStage::Started, CausalOutcome::ConditionImpaired,
       "condition Impaired->Critical"},
      {"impaired to stable", 0.5f, 0.9f, AuditStage::Completed, CausalOutcome::ConditionRecovered,
       "condition Impaired->Stable"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Frame before;
    before.ants.push_back(Frame::ant(1, 1));
    before.ants[0].health = c.health_before;
    Frame after = before;
    after.ants[0].health = c.health_after;
    const auto made = changes(before, after);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].event_name, "simulation.ant.condition_changed");
    EXPECT_EQ(made[0].stage, c.stage);
    EXPECT_EQ(made[0].outcome, c.outcome);
    EXPECT_EQ(made[0].factors[0].label, c.label);
    EXPECT_EQ(made[0].confidence, 1.0f);
  }
}

TEST(ChangeObservers, ActivityFactorsDependOnTheNewActivityAndTheSky) {
  // 80 values are one for each tile of the 10 by 8 habitat, all equal, so the factor does not
  // depend on where the ant stands.
  auto window = [](float v) {
    return std::make_shared<const std::vector<float>>(std::vector<float>(80, v));
  };
  const struct {
    const char* what;
    sim::Activity to;
    bool windows;
    bool raining;
    std::vector<std::string> labels;  // stored order: weight, then label
  } cases[] = {
      {"ventilating with empty windows",
       sim::Activity::Ventilate,
       false,
       false,
       {"activity Wander->Ventilate", "energy", "boldness"}},
      {"ventilating",
       sim::Activity::Ventilate,
       true,
       false,
       {"activity Wander->Ventilate", "oxygen", "carbon dioxide", "energy", "boldness"}},
      {"cleaning",
       sim::Activity::Hygiene,
       true,
       false,
       {"activity Wander->Hygiene", "organic load", "microbial pressure", "energy", "boldness"}},
      {"feeding in the rain",
       sim::Activity::Feed,
       true,
       true,
       {"activity Wander->Feed", "weather Rain", "energy", "surface temperature c", "wind",
        "boldness"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Frame before;
    before.ants.push_back(Frame::ant(1, 1));
    Frame after = before;
    after.ants[0].activity = c.to;
    // Without this the windows stay empty, and the ventilating row then expects the oxygen and
    // carbon dioxide factors to be left out, not reported as zero.
    if (c.windows) {
      for (auto* w : {&after.frame.oxygen, &after.frame.carbon_dioxide, &after.frame.organic_load,
                      &after.frame.microbial_pressure}) {
        *w = window(0.5f);
      }
    }
    after.frame.raining = c.raining;
    // Weather is Rain in all rows, but the label is expected just in the row where raining is set
    // too, so a weather kind alone does not have to appear among the factors.
    after.frame.weather = sim::Weather::Rain;
    const auto made = changes(before, after);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].event_name, "simulation.ant.activity_changed");
    EXPECT_EQ(made[0].outcome, CausalOutcome::TaskChanged);
    EXPECT_FLOAT_EQ(made[0].confidence, 0.9f);
    EXPECT_EQ(labels(made[0]), c.labels);
  }
}

// Each call of changes starts from fresh baselines, so the three steps are independent pairs of
// frames: nothing to Egg, Egg to Larva, Larva to nothing.
TEST(ChangeObservers, BroodLaidChangedAndRemoved) {
  Frame none;
  Frame laid;
  laid.brood.push_back(brood_row(7, 2));
  laid.brood[0].condition = 0.5f;
  auto made = changes(none, laid);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].event_name, "simulation.brood.laid");
  EXPECT_EQ(made[0].subject, (SubjectRef{SubjectKind::Brood, 7}));
  EXPECT_EQ(made[0].related, (std::vector<SubjectRef>{colony_subject(2)}));
  EXPECT_EQ(made[0].factors[0], (CausalFactor{"laid as Egg", 0.0f, std::nullopt, 1.0f}));

  Frame grown = laid;
  grown.brood[0].stage = sim::BroodStage::Larva;
  made = changes(laid, grown);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].factors[0].label, "stage Egg->Larva");

  // The second frame has no row for the brood any more, so the stage named in the label can only
  // come from what the baselines kept.
  made = changes(grown, none);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].event_name, "simulation.brood.removed");
  EXPECT_EQ(made[0].outcome, CausalOutcome::BroodRemoved);
  EXPECT_EQ(labels(made[0]), (std::vector<std::string>{"last live stage Larva"}));
}

// One item makes at most one record per frame, tried in the order position, units, claim. In the
// first row the units also drop from 9 to 4, but the move hides that. Related subjects are the old
// tile, the new tile if it moved, and the claiming colony if there is one.
TEST(ChangeObservers, AnItemGetsTheFirstChangeThatApplies) {
  const records::ItemFrameId food = records::item_frame_id(records::ItemFamily::Food, 3);
  // Same number 3 as the food item, but another family and therefore another frame id.
  const records::ItemFrameId corpse = records::item_frame_id(records::ItemFamily::Corpse, 3);
  const struct {
    const char* what;
    ItemRow before;
    ItemRow after;
    std::string event;
    CausalOutcome outcome;
    std::vector<std::string> labels;
    std::vector<SubjectRef> related;
  } cases[] = {
      {"moved and eaten: only the move",
       item_row(food, {2, 2}, 9, 1),
       item_row(food, {3, 2}, 4, 1),
       "simulation.item.moved",
       CausalOutcome::ItemMoved,
       {"position (2,2)->(3,2)"},
       {tile_subject(2, 2), tile_subject(3, 2), colony_subject(1)}},
      {"a corpse carried",
       item_row(corpse, {2, 2}, std::nullopt, std::nullopt, sim::ItemKind::Corpse),
       item_row(corpse, {2, 3}, std::nullopt, std::nullopt, sim::ItemKind::Corpse),
       "simulation.item.moved",
       CausalOutcome::CorpseMoved,
       {"position (2,2)->(2,3)"},
       {tile_subject(2, 2), tile_subject(2, 3)}},
      {"eaten",
       item_row(food, {2, 2}, 9),
       item_row(food, {2, 2}),
       "simulation.item.quantity_changed",
       CausalOutcome::ItemQuantityChanged,
       {"remaining units", "previous units"},
       {tile_subject(2, 2)}},
      {"claimed: no factors",
       item_row(food, {2, 2}),
       item_row(food, {2, 2}, std::nullopt, 4),
       "simulation.item.claim_changed",
       CausalOutcome::ItemClaimChanged,
       {},
       {tile_subject(2, 2), colony_subject(4)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Frame before;
    before.items.push_back(c.before);
    Frame after;
    after.items.push_back(c.after);
    const auto made = changes(before, after);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].event_name, c.event);
    EXPECT_EQ(made[0].outcome, c.outcome);
    EXPECT_EQ(labels(made[0]), c.labels);
    EXPECT_EQ(made[0].related, c.related);
  }

  // A kind that changes under the same id is taken in silently.
  Frame seed;
  seed.items.push_back(item_row(food, {2, 2}));
  Frame insect = seed;
  insect.items[0].kind = sim::ItemKind::FoodInsect;
  // Here position, units and claimant are equal and only the kind differs, so an empty result
  // shows that the kind is not among the compared changes.
  EXPECT_TRUE(changes(seed, insect).empty());
}

// The rows go in unsorted, ids as 9, 2, 5 and colony 3 ahead of colony 1, so the expected order
// cannot come from insertion. Brood leaves by colony and then id; items leave by frame id, which
// puts food (0x1...) ahead of corpses (0x2...). The order has to be fixed because it sets the seq
// of the saved records.
TEST(ChangeObservers, RemovalsComeByAscendingKey) {
  Frame full;
  for (uint32_t id : {9u, 2u, 5u}) {
    full.brood.push_back(brood_row(id, 3));
    full.brood.push_back(brood_row(id, 1));
    full.items.push_back(item_row(records::item_frame_id(records::ItemFamily::Food, id), {0, 0}));
    full.items.push_back(item_row(records::item_frame_id(records::ItemFamily::Corpse, id), {0, 0},
                                  std::nullopt, std::nullopt, sim::ItemKind::Corpse));
  }
  Frame empty;
  std::vector<SubjectRef> subjects;
  std::vector<SubjectRef> colonies;
  for (const CausalRecord& r : changes(full, empty)) {
    subjects.push_back(r.subject);
    // A removed brood's first related subject is its colony. The subject holds just the brood id,
    // so this list is what proves that colony 1 goes before colony 3.
    if (r.subject.kind == SubjectKind::Brood) colonies.push_back(r.related[0]);
  }
  const auto brood = [](uint64_t id) { return SubjectRef{SubjectKind::Brood, id}; };
  const auto item = [](uint64_t id) { return SubjectRef{SubjectKind::Item, id}; };
  EXPECT_EQ(subjects,
            (std::vector<SubjectRef>{brood(2), brood(5), brood(9), brood(2), brood(5), brood(9),
                                     item(0x10000002), item(0x10000005), item(0x10000009),
                                     item(0x20000002), item(0x20000005), item(0x20000009)}));
  EXPECT_EQ(colonies,
            (std::vector<SubjectRef>{colony_subject(1), colony_subject(1), colony_subject(1),
                                     colony_subject(3), colony_subject(3), colony_subject(3)}));
}

TEST(ChangeObservers, ASubjectsRecordCitesItsPreviousOne) {
  ChangeBaselines b;
  CausalStore store;
  Frame f;
  f.ants.push_back(Frame::ant(1, 1));
  fill_change_baselines(b, f.build());
  f.ants[0].activity = sim::Activity::Feed;
  observe(b, store, f.build());
  // The activity stays at Feed, so this frame adds a single starvation record. It is of another
  // kind than the first one, which shows that the citation follows the subject and not the event
  // name.
  f.ants[0].starving_ticks = 1;
  observe(b, store, f.build());
  const auto made = all_records(store);
  ASSERT_EQ(made.size(), 2u);
  EXPECT_TRUE(made[0].causes.empty());
  EXPECT_EQ(made[1].causes, (std::vector<uint64_t>{made[0].seq}));
  EXPECT_EQ(made[1].event_name, "simulation.ant.starvation_changed");
  EXPECT_EQ(made[0].origins, (std::vector<CauseOrigin>{CauseOrigin::subsystem("simulation")}));
  EXPECT_EQ(made[0].tick, 600u);
}

// One frame in which everything changes: the records come in the runner's order, world events
// first, then activity, condition and the entity changes ant by ant, brood, then items.
TEST(ChangeObservers, RecordsOfOneFrameComeInTheirFixedOrder) {
  Frame before;
  for (uint32_t i = 0; i < 2; ++i) {
    before.ants.push_back(Frame::ant(i, 1));
  }
  before.brood.push_back(brood_row(1, 1));
  before.brood.push_back(brood_row(2, 1));
  before.items.push_back(item_row(records::item_frame_id(records::ItemFamily::Food, 1), {1, 1}));
  before.items.push_back(item_row(records::item_frame_id(records::ItemFamily::Food, 2), {1, 1}));

  Frame after = before;
  // Changes all compared values of both ants at once. Each ant then makes one activity, one
  // condition and six entity records.
  for (AntView& a : after.ants) {
    a.activity = sim::Activity::Dig;
    a.health = 0.1f;
    a.role = sim::AntRole::Builder;
    a.infected = true;
    a.starving_ticks = 1;
    a.dehydrated_ticks = 1;
    a.food_hint = TilePos{1, 1};
    a.water_hint = TilePos{1, 2};
  }
  after.brood[0].stage = sim::BroodStage::Larva;
  // Brood 2 leaves and brood 3 arrives in the same frame. The expected list has the new one first:
  // rows that are present are handled before those that are gone, and the same goes for items.
  after.brood.erase(after.brood.begin() + 1);
  after.brood.push_back(brood_row(3, 1));
  after.items[0].tile = {2, 1};
  after.items.erase(after.items.begin() + 1);

  CausalState state;
  fill_change_baselines(state.baselines, before.build());
  sim::EventLog log;
  sim::push_event(log, 600, sim::WorldEventKind::WeatherRain, 0, 0);
  // World events are recorded before the frame is observed. Swapping the two calls would give the
  // rain a higher seq than the changes of the same tick.
  record_all_colony_events(state, log, {});
  observe(state.baselines, state.active_store, after.build());

  // The full list is 22 names: the rain, two activity and two condition changes, six entity
  // changes for each of the two ants, then three for brood and two for items. Activity and
  // condition are grouped by observer, while the entity changes are grouped by ant.
  std::vector<std::string> expected = {"simulation.weatherrain", "simulation.ant.activity_changed",
                                       "simulation.ant.activity_changed",
                                       "simulation.ant.condition_changed",
                                       "simulation.ant.condition_changed"};
  for (int ant = 0; ant < 2; ++ant) {
    for (const char* e : {"role_changed", "infection_changed", "starvation_changed",
                          "dehydration_changed", "food_discovered", "water_discovered"}) {
      expected.push_back(std::string("simulation.ant.") + e);
    }
  }
  for (const char* e :
       {"brood.stage_changed", "brood.laid", "brood.removed", "item.moved", "item.removed"}) {
    expected.push_back(std::string("simulation.") + e);
  }
  EXPECT_EQ(event_names(state.active_store), expected);
}

TEST(ChangeObservers, ResetKeepsActivityAndConditionButForgetsTheRest) {
  Frame before;
  before.ants.push_back(Frame::ant(1, 1));
  ChangeBaselines b;
  CausalStore store;
  fill_change_baselines(b, before.build());

  // A new colony's frame: the known ant has moved on, a new ant carries a hint.
  Frame created = before;
  created.ants[0].activity = sim::Activity::Feed;
  created.ants[0].role = sim::AntRole::Forager;
  created.ants.push_back(Frame::ant(0, 1, 2));
  created.ants.back().food_hint = TilePos{0, 0};
  // Takes in role and hints from the created frame, so neither the new Forager role nor the
  // newcomer's hint is a change when that frame is observed. The known ant keeps its earlier
  // activity, Wander, and so its move to Feed still makes a record.
  reset_change_baselines(b, created.build());
  observe(b, store, created.build());
  EXPECT_EQ(event_names(store), (std::vector<std::string>{"simulation.ant.activity_changed"}));
  // The newcomer made no activity record, being seen for the first time, but observing the frame
  // did take it in, so both ants are known now.
  EXPECT_EQ(known_ants(b, AntFacet::Activity), 2u);
  EXPECT_EQ(known_ants(b, AntFacet::State), 2u);
}

// Everything here feeds saves and the record count a client sees: the same frames and events
// must give the same bytes.
TEST(ChangeObservers, SameFramesAndEventsTwiceGiveTheSameSavedStore) {
  // Builds state, log and frame anew on each call, so the two runs share nothing and any
  // difference in the bytes comes from the recording itself, for example from an order that
  // depends on addresses or hashing.
  const auto run = [] {
    CausalState state;
    sim::EventLog log;
    Frame f = two_queens();
    fill_change_baselines(state.baselines, f.build());
    for (uint32_t step = 0; step < 40; ++step) {
      f.frame.tick = step;
      for (size_t i = 0; i < f.ants.size(); ++i) {
        AntView& a = f.ants[i];
        // The division makes the ants change at different rates: the one at place 0 gets a new
        // activity each step, the one at place 2 every third. The remainder keeps the cast between
        // 0 and 17.
        a.activity = static_cast<sim::Activity>((step / (i + 1)) % 18);
        a.health = 0.1f * static_cast<float>((step + i) % 10);
        a.position_px = {static_cast<float>(step * 3 % 80), static_cast<float>(i * 9)};
      }
      if (step % 7 == 0) f.brood.push_back(brood_row(step, 1));
      if (step % 11 == 0 && !f.brood.empty()) f.brood.erase(f.brood.begin());
      f.items[0].units = static_cast<uint16_t>(step % 4);
      if (step % 5 == 0) {
        sim::EventPayload died;
        died.ant = {0, 1};
        died.ant_colony = 1;
        died.ant_role = 0;
        died.cause = sim::DeathCause::OldAge;
        sim::push_event(log, step, sim::WorldEventKind::AntDied, 1, 2, died);
      }
      // The log keeps growing and is handed over whole at each step, before the frame is observed,
      // in the same order as in the fixed order test.
      record_all_colony_events(state, log, {});
      observe(state.baselines, state.active_store, f.build());
    }
    return encode_causal_store(state.active_store);
  };
  const auto first = run();
  // Guards the comparison below: two runs that recorded next to nothing would also be equal.
  EXPECT_GT(first.size(), 100u);
  EXPECT_EQ(run(), first);
}

// The session observes with the three observers in one pass over the ants. Frames where ants
// leave, come back, change every compared value and share keys with another colony must make
// the same records and leave the same baselines as the three observers one after another.
TEST(ChangeObservers, OnePassOverTheAntsIsTheThreeObservers) {
  const auto run = [](bool fused) {
    CausalStore store;
    ChangeBaselines b;
    Frame f = two_queens();
    fill_change_baselines(b, f.build());
    for (uint32_t step = 0; step < 30; ++step) {
      f.frame.tick = step;
      for (uint32_t i = 0; i < static_cast<uint32_t>(f.ants.size()); ++i) {
        AntView& a = f.ants[i];
        a.activity = static_cast<sim::Activity>((step + i) % 18);
        a.health = 0.15f * static_cast<float>((step * 3 + i) % 7);
        a.role = static_cast<sim::AntRole>((step / 4 + i) % 4);
        a.infected = (step + i) % 5 == 0;
        a.starving_ticks = (step + i) % 3;
        a.dehydrated_ticks = (step + i) % 4 == 0 ? 1 : 0;
        a.food_hint = step % 6 == 0 ? std::nullopt : std::optional(TilePos{uint16_t(step % 9), 1});
      }
      // Generation 2 keeps the newcomers apart from the ants of two_queens. Step is odd whenever
      // this runs, so they join colony 2. Growing or shrinking the list has to wait until the loop
      // above has finished with its references.
      if (step % 4 == 1) f.ants.push_back(Frame::ant(step, 2, 1 + step % 2));
      if (step % 5 == 3 && f.ants.size() > 1) f.ants.erase(f.ants.begin() + 1);
      if (step % 7 == 0) f.brood.push_back(brood_row(step, 1));
      if (step % 9 == 0 && !f.brood.empty()) f.brood.erase(f.brood.begin());
      f.items[0].units = static_cast<uint16_t>(step % 3);
      // Built after all edits of the step; rows changed later would not reach the observers.
      const FrameSnapshot& frame = f.build();
      if (fused) {
        observe_all_changes(b, store, frame, frame_activity_fields(frame));
      } else {
        observe(b, store, frame);
      }
    }
    // The sizes are returned next to the bytes because an entry left behind in the baselines would
    // not show in the store until some later frame.
    return std::pair{
        encode_causal_store(store),
        std::array{known_ants(b, AntFacet::Activity), known_ants(b, AntFacet::Condition),
                   known_ants(b, AntFacet::State), b.ants.size(), b.brood.size(), b.item.size()}};
  };
  const auto separate = run(false);
  EXPECT_GT(separate.first.size(), 100u);
  const auto fused = run(true);
  EXPECT_EQ(fused.first, separate.first);
  EXPECT_EQ(fused.second, separate.second);
}

// Baselines copied between two frames go on as two independent observers: each records the
// changes of the next frame against what it saw itself, not against the other's entries.
TEST(ChangeObservers, CopiedBaselinesObserveOnTheirOwn) {
  Frame f = two_queens();
  ChangeBaselines original;
  CausalStore original_store;
  observe_all_changes(original, original_store, f.build(), frame_activity_fields(f.frame));
  // Copied after the first frame, so both sides have seen the same values, but the copy writes to
  // an empty store of its own.
  ChangeBaselines copy = original;
  CausalStore copy_store;
  for (uint32_t step = 1; step <= 3; ++step) {
    for (AntView& a : f.ants) a.activity = static_cast<sim::Activity>((step * 5 + a.id.index) % 18);
    const FrameSnapshot& frame = f.build();
    const uint64_t original_first = original_store.next_seq();
    // The copy observes first on purpose. If the two shared entries, it would already have taken
    // in the new activities and the original would find nothing changed.
    observe_all_changes(copy, copy_store, frame, frame_activity_fields(frame));
    observe_all_changes(original, original_store, frame, frame_activity_fields(frame));
    SCOPED_TRACE(testing::Message() << "step " << step);
    std::vector<std::string> from_original;
    for (const CausalRecord& r : all_records(original_store)) {
      if (r.seq >= original_first) from_original.push_back(r.event_name);
    }
    EXPECT_EQ(from_original.size(), f.ants.size());
    // The copy's store began empty, so it holds one activity record per ant and step: 3, 6 and 9
    // for the three ants. The original's store also has what the first frame made, which is why
    // its records are counted from original_first.
    EXPECT_EQ(copy_store.record_count(), step * f.ants.size());
  }
  EXPECT_EQ(copy.ants.size(), original.ants.size());
}

// The observers find most entries by where their ant, brood item or item stood in the last
// frame; baselines copied before each frame know no such places and find every entry in their
// maps. Frames that rotate, reverse, grow in the middle, shrink at the front and list one key
// twice must make the same records and leave the same baselines either way.
TEST(ChangeObservers, EntriesFoundByTheirLastPlaceAreTheMapsOwn) {
  const auto food = [](uint32_t n) { return records::item_frame_id(records::ItemFamily::Food, n); };
  Frame f = two_queens();
  for (uint32_t n = 0; n < 6; ++n) {
    f.ants.push_back(Frame::ant(10 + n, 1, 1 + n % 2));
    f.brood.push_back(brood_row(20 + n, 1 + n % 2));
    f.items.push_back(item_row(food(30 + n), {uint16_t(n), 1}, uint16_t(n)));
  }
  ChangeBaselines placed;
  ChangeBaselines mapped;
  CausalStore placed_store;
  CausalStore mapped_store;
  fill_change_baselines(placed, f.build());
  // Reads the snapshot built on the line above, so both baselines start from the same lists.
  fill_change_baselines(mapped, f.frame);
  for (uint32_t step = 1; step <= 24; ++step) {
    SCOPED_TRACE(testing::Message() << "step " << step);
    // Begins with case 1 and goes through the six cases four times. A round adds one row and
    // removes one, besides the duplicate that comes and goes, so the item list runs 7, 8, 7, 7, 8,
    // 7, 7 and stays long enough for begin() + 2. Case 5 must directly follow case 4, as it relies
    // on the duplicates being last.
    switch (step % 6) {
      case 0:  // every list turns one place
        std::rotate(f.ants.begin(), f.ants.begin() + 1, f.ants.end());
        std::rotate(f.brood.begin(), f.brood.begin() + 1, f.brood.end());
        std::rotate(f.items.begin(), f.items.begin() + 1, f.items.end());
        break;
      case 1:  // newcomers in the middle
        // Ids from 40 + step do not meet those from the setup, so this is a real newcomer, and it
        // shifts the rows behind it away from their last places.
        f.ants.insert(f.ants.begin() + 2, Frame::ant(40 + step, 1));
        f.brood.insert(f.brood.begin() + 2, brood_row(40 + step, 2));
        f.items.insert(f.items.begin() + 2, item_row(food(40 + step), {1, 1}, 3));
        break;
      case 2:  // the first entities leave
        f.ants.erase(f.ants.begin());
        f.brood.erase(f.brood.begin());
        f.items.erase(f.items.begin());
        break;
      case 3:  // reversed
        std::reverse(f.ants.begin(), f.ants.end());
        std::reverse(f.brood.begin(), f.brood.end());
        std::reverse(f.items.begin(), f.items.end());
        break;
      case 4:  // one key twice, with another value the second time
        // Copying an element of the same vector is fine even if push_back reallocates. The role
        // given to the copy lasts for this frame, while activity, stage and units are set again by
        // place in the loops below.
        f.ants.push_back(f.ants[1]);
        f.ants.back().role = sim::AntRole::Forager;
        f.brood.push_back(f.brood[1]);
        f.brood.back().stage = sim::BroodStage::Pupa;
        f.items.push_back(f.items[1]);
        f.items.back().units = 99;
        break;
      case 5:  // the duplicates go again
        f.ants.pop_back();
        f.brood.pop_back();
        f.items.pop_back();
        break;
    }
    // Values follow the place in the list, not the id, so an entity that moved usually has a new
    // value too. An entry taken from the wrong place would then compare against another entity's
    // value and change the records.
    for (size_t i = 0; i < f.ants.size(); ++i) {
      f.ants[i].activity = static_cast<sim::Activity>((step + i) % 18);
      f.ants[i].starving_ticks = (step + i) % 3 == 0 ? 1 : 0;
    }
    for (size_t i = 0; i < f.brood.size(); ++i) {
      f.brood[i].stage = static_cast<sim::BroodStage>((step + i) % 3);
    }
    for (size_t i = 0; i < f.items.size(); ++i) {
      f.items[i].units = static_cast<uint16_t>((step * 7 + i) % 5);
    }
    f.frame.tick = step;
    const FrameSnapshot& frame = f.build();
    observe_all_changes(placed, placed_store, frame, frame_activity_fields(frame));
    ChangeBaselines fresh = mapped;  // a copy keeps no places
    observe_all_changes(fresh, mapped_store, frame, frame_activity_fields(frame));
    // Carries the values just seen over to the next step. Without it each frame would be compared
    // with the starting values, and the two stores would drift apart.
    mapped = fresh;
    // Stops at the first step where the two paths made a different number of records, which says
    // more than unequal bytes at the end.
    ASSERT_EQ(placed_store.next_seq(), mapped_store.next_seq());
    EXPECT_EQ(placed.ants.size(), mapped.ants.size());
    EXPECT_EQ(placed.brood.size(), mapped.brood.size());
    EXPECT_EQ(placed.item.size(), mapped.item.size());
  }
  EXPECT_GT(placed_store.record_count(), 100u);
  EXPECT_EQ(encode_causal_store(placed_store), encode_causal_store(mapped_store));
}

// An ant gone from the frame is let go by every observer, even when it is the only one gone, and
// comes back as an ant seen for the first time: a changed activity makes no record.
TEST(ChangeObservers, AnAntThatLeavesAloneIsForgotten) {
  const struct {
    const char* what;
    bool fused;
  } cases[] = {{"three observers", false}, {"one pass", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Builds the frame and observes it by the path of the current row, so both paths go through
    // the same sequence of frames.
    const auto observe_with = [&](ChangeBaselines& b, CausalStore& store, Frame& f) {
      const FrameSnapshot& frame = f.build();
      if (c.fused) {
        observe_all_changes(b, store, frame, frame_activity_fields(frame));
      } else {
        observe(b, store, frame);
      }
    };
    Frame all = two_queens();
    ChangeBaselines b;
    CausalStore store;
    observe_with(b, store, all);
    Frame without = all;
    // Drops colony 1's ant with index 3. The two queens stay, so the observers still have rows to
    // go through and must notice a single missing ant. The frame named all is a separate copy and
    // keeps its three ants.
    without.ants.erase(without.ants.begin() + 1);
    observe_with(b, store, without);
    for (AntFacet facet : {AntFacet::Activity, AntFacet::Condition, AntFacet::State}) {
      EXPECT_EQ(known_ants(b, facet), without.ants.size());
    }
    EXPECT_EQ(b.ants.size(), without.ants.size());
    const uint64_t before = store.next_seq();
    // The ant had Wander when it left. If an observer still remembered that, its return with Feed
    // would make an activity record and raise next_seq.
    all.ants[1].activity = sim::Activity::Feed;
    observe_with(b, store, all);
    EXPECT_EQ(store.next_seq(), before);
  }
}

}  // namespace
}  // namespace velmora::causality
