/*
 * Sends commands to a Runner through apply_world_command and checks the receipt (message, outcome,
 * sequence) together with what the command did to the World. Two tests drive tables of Row through
 * run_rows, which applies the rows in order to one Runner, so moving a row can change the result
 * of later ones. The other command tests first bring the World into a special state: preset hazard
 * grids, entities removed after the frame, marks written directly, a dormant colony listening for
 * weather. relocation_receipt is checked by itself, with no Runner.
 */
#include "world_commands.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "runner_fixtures.h"
#include "support/test_world.h"

namespace velmora::app {
namespace {

using records::CommandOutcome;
using records::ItemFamily;
using records::SubjectKind;
using records::SubjectRef;
using records::TileRect;
using records::WorldCommand;
using sim::TileCommandKind;

// One runner shared by the rows of a table, so that a row sees what the rows before it did
// (a bought upgrade, a changed rate). `real` gives the runner a Real scenario for that row.
struct Row {
  const char* what;
  WorldCommand command;
  // Compared word for word with the receipt, so a change to the wording of an answer has to be
  // made in the tables too.
  std::string message;
  CommandOutcome code;
  bool real = false;
  // Runs after the receipt checks, on the Runner as the command left it. A row without one is held
  // to its receipt and, if refused, to an unchanged state.
  std::function<void(const Runner&)> check = nullptr;
};

// Applies the rows in order and builds up state in the Runner as it goes. A refused row must have
// no effect, which is checked here for the whole table, so a row needs its own check only for what
// an applied command should change.
void run_rows(Runner& r, const std::vector<Row>& rows) {
  sim::WorldSetup real_setup = sandbox_setup();
  real_setup.mode = sim::WorldMode::Real;
  // Raised before use, so the first row is queued as 101 and the receipt must hand back 101. With
  // a number of its own for each row, a receipt that repeated an earlier sequence would fail.
  uint64_t sequence = 100;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    if (row.real) {
      // The scenario is set or cleared again for every row, so a Real row does not lock the rate
      // and weather for the rows after it.
      r.scenario = real_setup;
    } else {
      r.scenario.reset();
    }
    // Hash, queue length and rate are read after the scenario is chosen and just before the
    // command, so a refused row is compared with the state that its own command met, including the
    // effects of earlier rows.
    const uint64_t digest = r.world.state_hash();
    const size_t pending = r.world.pending_tile_commands.size();
    const TimeRate rate = r.time_rate;
    const auto receipt = apply_world_command(r, queued(row.command, ++sequence));
    EXPECT_EQ(receipt.message, row.message);
    EXPECT_EQ(receipt.code, row.code);
    EXPECT_EQ(receipt.sequence, sequence);
    if (row.code != CommandOutcome::Applied) {
      EXPECT_EQ(r.world.state_hash(), digest);
      EXPECT_EQ(r.world.pending_tile_commands.size(), pending);
      EXPECT_EQ(r.time_rate, rate);
    }
    if (row.check) row.check(r);
  }
  // The last row may have left a Real scenario behind; clearing it lets the caller go on sending
  // commands to the same Runner with none set.
  r.scenario.reset();
}

WorldCommand mark(TileRect rect) { return {WorldCommand::MarkDig{rect}}; }
// The id has a different form for each kind: an ant's handle packed into 64 bits, x + y * 65'536
// for a tile, the plain id for brood.
WorldCommand inspect(SubjectKind kind, uint64_t id) {
  return {WorldCommand::Inspect{SubjectRef{kind, id}}};
}
// Builds the general RelocateEntity command, which takes any kind of subject and leaves the
// refusal to the receipt. RelocateAnt is built by hand in its rows, because it answers a wrong
// kind with a different message.
WorldCommand relocate(SubjectKind kind, uint64_t id, uint16_t x, uint16_t y) {
  return {WorldCommand::RelocateEntity{SubjectRef{kind, id}, {x, y}}};
}

TEST(ApplyWorldCommand, RunnerChecksAndReceipts) {
  Runner r = Runner::new_default(7, fixed_clocks());
  ASSERT_EQ(r.world.map_width, 554);
  ASSERT_EQ(r.world.map_height, 312);
  // Exactly the price of upgrade kind 6. The purchase row must succeed with nothing to spare, and
  // the rows after it then find no points left.
  r.world.observation_points = 60;
  // Fills slot 0 of the placed upgrades. The row that moves slot 0 is refused because installed
  // upgrades are fixed, while slot 1 is empty and is refused as no longer present.
  r.world.placed_upgrades.push_back({200, 30, sim::PlacedUpgradeKind::Heater});
  const auto frame = r.frame();
  // The next line reads the first brood row of the frame, so a frame without brood has to stop the
  // test here.
  ASSERT_FALSE(records::rows(frame->brood).empty());
  const uint32_t brood_in_frame = records::rows(frame->brood)[0].id;
  // An ant reference keeps the row in the low 32 bits and the id in the high 32. The shift binds
  // tighter than the bitwise or, so row 2 with id 3 gives 2 + 3 * 2^32. The row must be widened to
  // 64 bits as well, to match the type of the whole.
  const auto queen_ref = uint64_t{r.world.queen.row} | uint64_t{r.world.queen.id} << 32;
  const auto pending_tail = [](uint16_t x, uint16_t y, TileCommandKind kind) {
    // Captures by value because the returned check runs later, from run_rows, when the parameters
    // of pending_tail are gone. The ASSERT leaves only this lambda, which is enough to keep back()
    // off an empty queue.
    return [=](const Runner& run) {
      ASSERT_FALSE(run.world.pending_tile_commands.empty());
      const sim::PendingTileCommand& last = run.world.pending_tile_commands.back();
      EXPECT_EQ(last.x, x);
      EXPECT_EQ(last.y, y);
      EXPECT_EQ(last.kind, kind);
    };
  };

  // Limits are tried on both sides. With 554 columns and 312 rows the last tile is (553, 311).
  // Rectangles include both corners, so {0, 0, 63, 63} is 64 x 64 = 4096 tiles and is queued,
  // while {0, 0, 64, 63} is 65 x 64 = 4160 and is refused. Rate 255 stands for 0.5x, since the
  // command carries whole numbers. The upgrade rows depend on their order: the first purchase has
  // to come before the repeat and before the Feeder that can no longer be paid for.
  const std::vector<Row> rows = {
      {"one tile at the last column and row", mark({553, 311, 553, 311}), "dig marking queued",
       CommandOutcome::Applied, false, pending_tail(553, 311, TileCommandKind::SetDigMark)},
      {"inverted rectangle", mark({10, 10, 9, 10}), "rectangle is outside the world or inverted",
       CommandOutcome::RejectedOutOfBounds},
      {"a corner past the last row", mark({0, 300, 3, 312}),
       "rectangle is outside the world or inverted", CommandOutcome::RejectedOutOfBounds},
      {"64 x 64 tiles", mark({0, 0, 63, 63}), "dig marking queued", CommandOutcome::Applied, false,
       pending_tail(63, 63, TileCommandKind::SetDigMark)},
      {"65 x 64 tiles", mark({0, 0, 64, 63}), "rectangle exceeds the native command tile limit",
       CommandOutcome::RejectedInputLimit},
      {"a clear of one rectangle", WorldCommand{WorldCommand::ClearDig{{5, 6, 5, 6}}},
       "dig-mark clearing queued", CommandOutcome::Applied, false,
       pending_tail(5, 6, TileCommandKind::ClearDigMark)},
      {"rate 3", WorldCommand{WorldCommand::SetTimeRate{3}},
       "time rate must be one of 0x, 0.5x, 1x, 2x, 4x, or 8x", CommandOutcome::Unsupported},
      {"rate 0", WorldCommand{WorldCommand::SetTimeRate{0}}, "simulation paused",
       CommandOutcome::Applied, false,
       [](const Runner& run) { EXPECT_EQ(run.time_rate, RATE_PAUSED); }},
      {"rate 0.5", WorldCommand{WorldCommand::SetTimeRate{255}}, "time rate 0.5x applied",
       CommandOutcome::Applied, false,
       [](const Runner& run) { EXPECT_EQ(run.time_rate, RATE_HALF); }},
      {"rate 8", WorldCommand{WorldCommand::SetTimeRate{8}}, "time rate applied",
       CommandOutcome::Applied, false,
       [](const Runner& run) { EXPECT_EQ(run.time_rate, RATE_8X); }},
      {"rate in a Real world", WorldCommand{WorldCommand::SetTimeRate{1}},
       "Real mode locks the simulation to 1x", CommandOutcome::RejectedModeLocked, true},
      {"weather in a Real world", WorldCommand{WorldCommand::SetWeather{sim::Weather::Rain}},
       "Real mode keeps natural weather and rejects player overrides",
       CommandOutcome::RejectedModeLocked, true},
      {"observed weather in a legacy world",
       WorldCommand{WorldCommand::ObserveWeather{sim::Weather::Rain, 125}},
       "observed weather belongs to Real worlds", CommandOutcome::RejectedModeLocked},
      {"overlay", overlay(records::OverlayField::Activity), "field overlay applied",
       CommandOutcome::Applied, false,
       [](const Runner& run) { EXPECT_EQ(run.active_overlay, records::OverlayField::Activity); }},
      {"food off the map", WorldCommand{WorldCommand::PlaceFood{{554, 3}, true}},
       "food position is outside the world", CommandOutcome::RejectedOutOfBounds},
      {"an insect", WorldCommand{WorldCommand::PlaceFood{{20, 3}, true}}, "food placement queued",
       CommandOutcome::Applied, false,
       [](const Runner& run) {
         // The whole entry is compared, not just its place: its first value is 1 for this insect,
         // where the clears expected in the mark test carry 0. The extra parentheses keep the
         // commas inside the braces from splitting the macro's arguments.
         EXPECT_EQ(run.world.pending_tile_commands.back(),
                   (sim::PendingTileCommand{1, 20, 3, TileCommandKind::PlaceFood}));
       }},
      {"Thermal with exactly its price", WorldCommand{WorldCommand::BuyUpgrade{6}},
       "upgrade purchased", CommandOutcome::Applied, false,
       [](const Runner& run) {
         EXPECT_EQ(run.world.observation_points, 0u);
         // Ownership is a bit mask with kind k at bit k - 1, so buying kind 6 sets bit 5 and, as
         // nothing was owned before, no other bit.
         EXPECT_EQ(run.world.owned_upgrades, 1u << 5);
       }},
      {"Thermal again", WorldCommand{WorldCommand::BuyUpgrade{6}},
       "upgrade purchase rejected: unknown, already owned, or insufficient observation points",
       CommandOutcome::Unsupported},
      {"a Feeder without points", WorldCommand{WorldCommand::BuyUpgrade{1}},
       "upgrade purchase rejected: unknown, already owned, or insufficient observation points",
       CommandOutcome::Unsupported},
      {"upgrade kind 7", WorldCommand{WorldCommand::BuyUpgrade{7}},
       "upgrade purchase rejected: unknown, already owned, or insufficient observation points",
       CommandOutcome::Unsupported},
      {"an upgrade placed off the map", WorldCommand{WorldCommand::PlaceUpgrade{2, {3, 312}}},
       "upgrade placement is outside the world", CommandOutcome::RejectedOutOfBounds},
      {"an installed upgrade",
       relocate(SubjectKind::Item, records::item_frame_id(ItemFamily::PlacedUpgrade, 0), 10, 10),
       "relocation rejected: installed upgrades are fixed in place",
       CommandOutcome::RejectedInvalidEntity},
      {"an upgrade slot nobody holds",
       relocate(SubjectKind::Item, records::item_frame_id(ItemFamily::PlacedUpgrade, 1), 10, 10),
       "relocation rejected: entity is no longer present", CommandOutcome::RejectedInvalidEntity},
      {"an item of no family", relocate(SubjectKind::Item, 5u << 28, 10, 10),
       "relocation rejected: entity handle is invalid", CommandOutcome::RejectedInvalidEntity},
      {"a brood id over 32 bits", relocate(SubjectKind::Brood, uint64_t{1} << 32, 10, 10),
       "relocation rejected: entity handle is invalid", CommandOutcome::RejectedInvalidEntity},
      {"a tile", relocate(SubjectKind::Tile, 5, 10, 10),
       "relocation rejected: relocation target is not a movable ant-farm entity",
       CommandOutcome::RejectedInvalidEntity},
      {"a destination off the map", relocate(SubjectKind::Brood, 1, 10, 312),
       "relocation position is outside the world", CommandOutcome::RejectedOutOfBounds},
      {"an ant move of a brood item",
       WorldCommand{WorldCommand::RelocateAnt{SubjectRef{SubjectKind::Brood, 1}, {10, 10}}},
       "relocation target must be a live ant", CommandOutcome::RejectedInvalidEntity},
      {"an ant move off the map",
       WorldCommand{WorldCommand::RelocateAnt{SubjectRef{SubjectKind::Ant, queen_ref}, {554, 0}}},
       "relocation position is outside the world", CommandOutcome::RejectedOutOfBounds},
      {"a disease for a tile",
       WorldCommand{WorldCommand::IntroduceDisease{SubjectRef{SubjectKind::Tile, 0}}},
       "disease target must be a live ant", CommandOutcome::RejectedInvalidEntity},
      {"a tile off the map", WorldCommand{WorldCommand::SetTile{{0, 312}, sim::TileMaterial::Sand}},
       "tile position is outside the world", CommandOutcome::RejectedOutOfBounds},
      {"a brush corner off the map",
       WorldCommand{WorldCommand::SetTileRect{{0, 0, 554, 3}, sim::TileMaterial::Sand}},
       "tile brush extends outside the world", CommandOutcome::RejectedOutOfBounds},
      {"a hazard off the map", WorldCommand{WorldCommand::IntroduceHazard{{554, 0}, 50}},
       "hazard position is outside this world", CommandOutcome::RejectedOutOfBounds},
      {"a hazard of 0", WorldCommand{WorldCommand::IntroduceHazard{{20, 3}, 0}},
       "hazard intensity must be 1..100", CommandOutcome::RejectedInvalidPlacement},
      {"a hazard of 101", WorldCommand{WorldCommand::IntroduceHazard{{20, 3}, 101}},
       "hazard intensity must be 1..100", CommandOutcome::RejectedInvalidPlacement},
      {"a hazard in stone", WorldCommand{WorldCommand::IntroduceHazard{{20, 311}, 50}},
       "hazards must be introduced in reachable ant habitat",
       CommandOutcome::RejectedInvalidPlacement},
      {"the prologue", WorldCommand{WorldCommand::ReplayScenario{}},
       "replay scenario context cannot execute as a world command", CommandOutcome::Unsupported},
      {"the queen", inspect(SubjectKind::Ant, queen_ref), "read-only command accepted",
       CommandOutcome::Applied},
      {"a row without that ant", inspect(SubjectKind::Ant, queen_ref + (uint64_t{1} << 32)),
       "entity is no longer live", CommandOutcome::RejectedInvalidEntity},
      {"brood of the frame", inspect(SubjectKind::Brood, brood_in_frame),
       "read-only command accepted", CommandOutcome::Applied},
      {"brood never seen", inspect(SubjectKind::Brood, 999'999), "entity is no longer live",
       CommandOutcome::RejectedInvalidEntity},
      {"the last tile", inspect(SubjectKind::Tile, 553 + 311 * 65'536),
       "read-only command accepted", CommandOutcome::Applied},
      {"a tile below the map", inspect(SubjectKind::Tile, 553 + 312 * 65'536),
       "entity is no longer live", CommandOutcome::RejectedInvalidEntity},
      {"a colony", WorldCommand{WorldCommand::Follow{SubjectRef{SubjectKind::Colony, 42}}},
       "read-only command accepted", CommandOutcome::Applied},
  };
  run_rows(r, rows);
}

// A hazard raises both grids to its level and never lowers them.
TEST(ApplyWorldCommand, HazardRaisesOrganicLoadAndMicrobialPressure) {
  Runner r = Runner::new_default(7, fixed_clocks());
  uint16_t x = 0;
  uint16_t y = 0;
  // Looks for the first standable tile, column by column and then row by row, since a hazard is
  // refused elsewhere. At the end of a row x returns to 0 and y goes up; the ASSERT checks y
  // before the next lookup, so a world with no such tile fails the test instead of reading past
  // the last row.
  while (!sim::is_standable(r.world.site, x, y)) {
    if (++x == r.world.map_width) {
      x = 0;
      ASSERT_LT(++y, r.world.map_height);
    }
  }
  const size_t i = sim::tile_index(x, y);
  // Intensity 50 of 100 is a level of 0.5. One grid starts above it at 0.9 and the other below it
  // at 0.1, so the first must stay and the second must rise to 0.5. Adding the level, or simply
  // writing it, would fail one of the two checks.
  r.world.site.fields.organic_load[i] = 0.9f;
  r.world.site.fields.microbial_pressure[i] = 0.1f;
  const auto receipt =
      apply_world_command(r, queued(WorldCommand{WorldCommand::IntroduceHazard{{x, y}, 50}}, 1));
  EXPECT_EQ(receipt.message, "environmental hazard introduced");
  EXPECT_EQ(r.world.site.fields.organic_load[i], 0.9f);
  EXPECT_EQ(r.world.site.fields.microbial_pressure[i], 0.5f);
}

// Read-only checks look at the World for ants but at the frame the player saw for the rest:
// a brood item gone from the World since that frame still answers, an ant gone does not.
TEST(ApplyWorldCommand, InspectReadsAntsLiveAndBroodFromTheLastFrame) {
  Runner r = Runner::new_default(7, fixed_clocks());
  const uint32_t brood_id = r.world.brood.id[0];
  // Both the brood id and the ant handle have to be copied before the removals below, because
  // afterwards the World no longer holds them to ask about.
  const sim::AntHandle worker = r.world.ants.handle[r.world.ants.size() - 1];
  r.world.brood.remove(0);
  r.world.ants.despawn(worker);
  // No tick runs between the removal and this command, so the last frame still lists the brood
  // item and the answer is Applied although the World has lost it.
  const auto brood = apply_world_command(r, queued(inspect(SubjectKind::Brood, brood_id), 1));
  EXPECT_EQ(brood.code, CommandOutcome::Applied);
  const auto ant = apply_world_command(
      r, queued(inspect(SubjectKind::Ant, uint64_t{worker.row} | uint64_t{worker.id} << 32), 2));
  EXPECT_EQ(ant.message, "entity is no longer live");
}

TEST(ApplyWorldCommand, MarkClearQueuesOneClearPerMarkInRowOrder) {
  Runner r = Runner::new_default(7, fixed_clocks());
  const std::vector<sim::TilePos> marks = {{300, 60}, {12, 45}, {13, 45}, {500, 2}};
  // Written straight into the grid, out of order, so that no dig command is queued for them and
  // the queue grows only by what the clear adds.
  for (const sim::TilePos& t : marks) r.world.dig_marks[sim::tile_index(t.x, t.y)] = 1;
  // Remembers where the queue ended, so that entries from before the command are left out of the
  // comparison.
  const size_t before = r.world.pending_tile_commands.size();
  const auto receipt =
      apply_world_command(r, queued(WorldCommand{WorldCommand::ClearDig{CLEAR_ALL_MARKS}}, 1));
  EXPECT_EQ(receipt.message, "dig-mark clearing queued");
  EXPECT_EQ(receipt.code, CommandOutcome::Applied);
  const std::vector<sim::PendingTileCommand> queued_clears(
      r.world.pending_tile_commands.begin() + static_cast<std::ptrdiff_t>(before),
      r.world.pending_tile_commands.end());
  // Sorted by y first and x second, whatever the order in which the marks were set: row 2, then
  // columns 12 and 13 of row 45, then row 60. One entry stands for one marked tile, and unmarked
  // tiles add none.
  const std::vector<sim::PendingTileCommand> expected = {
      {0, 500, 2, TileCommandKind::ClearDigMark},
      {0, 12, 45, TileCommandKind::ClearDigMark},
      {0, 13, 45, TileCommandKind::ClearDigMark},
      {0, 300, 60, TileCommandKind::ClearDigMark},
  };
  EXPECT_EQ(queued_clears, expected);
}

TEST(RelocationReceipt, CodesAndSuccess) {
  const struct {
    uint8_t code;
    // In these cases the word appears only in the success message; the refusals read the same for
    // an ant and for another entity.
    const char* word;
    const char* message;
    CommandOutcome outcome;
  } cases[] = {
      {0, "ant", "relocation rejected: destination is outside this world",
       CommandOutcome::RejectedOutOfBounds},
      {1, "ant", "relocation rejected: destination is not an open ant-farm tile",
       CommandOutcome::RejectedInvalidPlacement},
      {6, "entity", "relocation rejected: entity is currently being carried by an ant",
       CommandOutcome::RejectedInvalidEntity},
      {7, "entity", "relocation rejected: destination is at capacity",
       CommandOutcome::RejectedInvalidPlacement},
      {9, "entity", "relocation rejected: predators cannot be placed in water",
       CommandOutcome::RejectedInvalidPlacement},
      {10, "ant", "ant relocation applied", CommandOutcome::Applied},
      {255, "entity", "entity relocation applied", CommandOutcome::Applied},
  };
  for (const auto& c : cases) {
    // Widened to int because a uint8_t would be printed as a character, leaving the trace of code
    // 10 as a line break.
    SCOPED_TRACE(int{c.code});
    const auto receipt = relocation_receipt(9, c.word, c.code);
    EXPECT_EQ(receipt.message, c.message);
    EXPECT_EQ(receipt.code, c.outcome);
    EXPECT_EQ(receipt.sequence, 9u);
  }
}

}  // namespace
}  // namespace velmora::app

namespace velmora::app {
namespace {

// The interventions as world commands reach them: their refusals keep the World's own words,
// sorted into outcomes by whether the place lay outside the world.
TEST(ApplyWorldCommand, InterventionReceipts) {
  sim::World w = sim::TestWorld::chamber_and_shaft().ant_at(99, 41).ant_at(101, 41).build();
  Runner r = Runner::from_world(std::move(w), fixed_clocks());
  const sim::AntHandle worker = r.world.ants.handle[1];
  const uint64_t worker_ref = uint64_t{worker.row} | uint64_t{worker.id} << 32;
  // Adds one to the id half and leaves the row half alone. The row is still occupied, so the
  // reference can be refused only by comparing ids, not by looking whether the row exists.
  const uint64_t stale_ref = worker_ref + (uint64_t{1} << 32);
  const SubjectRef worker_subject{SubjectKind::Ant, worker_ref};
  const auto tile = [](uint16_t x, uint16_t y, sim::TileMaterial m) {
    return WorldCommand{WorldCommand::SetTile{{x, y}, m}};
  };
  // The order matters here too: the disease must be introduced once before the repeat can find the
  // ant infected, and the heater is tried while it is not owned. The brush from (200, 100) to
  // (264, 163) covers 65 x 64 = 4160 tiles, just over the 4096 allowed.
  const std::vector<Row> rows = {
      {"an ant to the chamber", WorldCommand{WorldCommand::RelocateAnt{worker_subject, {101, 40}}},
       "ant relocation applied", CommandOutcome::Applied, false,
       [&](const Runner& run) {
         EXPECT_EQ(sim::tile_of(run.world.ants.position[worker.row]), (sim::TilePos{101, 40}));
       }},
      {"an ant into solid ground", relocate(SubjectKind::Ant, worker_ref, 120, 41),
       "relocation rejected: destination is not an open ant-farm tile",
       CommandOutcome::RejectedInvalidPlacement},
      {"a stale ant", relocate(SubjectKind::Ant, stale_ref, 101, 41),
       "relocation rejected: entity is no longer present", CommandOutcome::RejectedInvalidEntity},
      {"a disease", WorldCommand{WorldCommand::IntroduceDisease{worker_subject}},
       "disease introduced", CommandOutcome::Applied},
      {"the disease again", WorldCommand{WorldCommand::IntroduceDisease{worker_subject}},
       "ant is already infected", CommandOutcome::RejectedInvalidEntity},
      {"stone over an ant", tile(101, 41, sim::TileMaterial::Stone),
       "a living or carried entity occupies the tile brush area",
       CommandOutcome::RejectedInvalidPlacement},
      {"a tunnel into the soil", tile(120, 41, sim::TileMaterial::Tunnel),
       "tile intervention applied", CommandOutcome::Applied},
      {"a brush of 65 x 64",
       WorldCommand{WorldCommand::SetTileRect{{200, 100, 264, 163}, sim::TileMaterial::Clay}},
       "tile brush area exceeds 4096 tiles", CommandOutcome::RejectedInvalidPlacement},
      {"a predator off the map",
       WorldCommand{WorldCommand::IntroducePredator{{600, 7}, sim::PredatorKind::WolfSpider}},
       "predator position is outside this world", CommandOutcome::RejectedOutOfBounds},
      {"a predator underground",
       WorldCommand{WorldCommand::IntroducePredator{{101, 41}, sim::PredatorKind::WolfSpider}},
       "predators must be introduced on the exposed surface",
       CommandOutcome::RejectedInvalidPlacement},
      {"a heater not owned", WorldCommand{WorldCommand::PlaceUpgrade{2, {100, 41}}},
       "upgrade placement rejected: it must be owned and match the required open surface or "
       "underground tile",
       CommandOutcome::Unsupported},
  };
  run_rows(r, rows);

  // Grants kind 2 by its bit, 1 << 1. The command below is the same as in the last row of the
  // table, on the same tile, so ownership is what turns the refusal into a placement.
  r.world.owned_upgrades = 1u << 1;
  const auto placed =
      apply_world_command(r, queued(WorldCommand{WorldCommand::PlaceUpgrade{2, {100, 41}}}, 1));
  EXPECT_EQ(placed.message, "upgrade placement committed");
  ASSERT_EQ(r.world.placed_upgrades.size(), 1u);
  EXPECT_EQ(r.world.placed_upgrades[0],
            (sim::PlacedUpgrade{100, 41, sim::PlacedUpgradeKind::Heater}));

  const auto predator = apply_world_command(
      r,
      queued(WorldCommand{WorldCommand::IntroducePredator{{60, 7}, sim::PredatorKind::WolfSpider}},
             2));
  // Streams the receipt's message, so a refusal shows its reason. The ASSERTs also guard the read
  // of id[0] below, which needs a predator to be there.
  ASSERT_EQ(predator.code, CommandOutcome::Applied) << predator.message;
  ASSERT_EQ(r.world.site.predators.size(), 1u);
  EXPECT_EQ(predator.message,
            "predator " + std::to_string(r.world.site.predators.id[0]) + " introduced");
}

// A change of weather reaches every dormant colony's log, at its own nest; weather that does
// not change logs nothing.
TEST(ApplyWorldCommand, WeatherChangesAreAnnouncedToDormantColonies) {
  auto built = Runner::from_setup(sandbox_setup(), fixed_clocks());
  ASSERT_TRUE(built.has_value());
  Runner& r = *built;
  // Picks a weather that differs from the current one, because only a change is logged: Rain if a
  // heatwave is on, otherwise Heatwave.
  const sim::Weather target = r.world.site.current_weather() == sim::Weather::Heatwave
                                  ? sim::Weather::Rain
                                  : sim::Weather::Heatwave;
  // A reference into the Runner, not a copy, so the later reads of its events see what the
  // commands append.
  const sim::Colony& rival = r.ecosystem->dormant_colonies.at(0);
  const size_t logged = rival.events.size();

  auto receipt = apply_world_command(r, queued(WorldCommand{WorldCommand::SetWeather{target}}, 1));
  EXPECT_EQ(receipt.message, "sandbox weather override applied");
  ASSERT_EQ(rival.events.size(), logged + 1);
  const sim::WorldEvent& e = rival.events.back();
  EXPECT_EQ(e.kind, sim::weather_event_kind(target));
  EXPECT_EQ(e.colony, RIVAL_ID);
  EXPECT_EQ(e.x, 500);
  EXPECT_EQ(e.y, 40);
  // No tick runs in this test, so the event must carry the tick at which the World still stands.
  EXPECT_EQ(e.tick, r.world.site.tick);
  EXPECT_EQ(r.world.events.back().kind, sim::weather_event_kind(target));

  // The same weather again is accepted as a command but is no change, so the log must keep its
  // length.
  receipt = apply_world_command(r, queued(WorldCommand{WorldCommand::SetWeather{target}}, 2));
  EXPECT_EQ(receipt.code, CommandOutcome::Applied);
  EXPECT_EQ(rival.events.size(), logged + 1);

  // Observed weather in a Real world sets the air temperature and is announced the same way.
  r.scenario->mode = sim::WorldMode::Real;
  // Again chosen to differ from the weather now in force, which is target: Clear after Rain, Rain
  // after Heatwave. Otherwise nothing new would be logged and the last check would fail.
  const sim::Weather observed =
      target == sim::Weather::Rain ? sim::Weather::Clear : sim::Weather::Rain;
  receipt =
      apply_world_command(r, queued(WorldCommand{WorldCommand::ObserveWeather{observed, 125}}, 3));
  EXPECT_EQ(receipt.message, "observed weather applied");
  // The command gives the temperature in tenths, so 125 becomes 12.5.
  EXPECT_EQ(r.world.site.real_air_temp, 12.5f);
  EXPECT_EQ(rival.events.back().kind, sim::weather_event_kind(observed));
}

}  // namespace
}  // namespace velmora::app
