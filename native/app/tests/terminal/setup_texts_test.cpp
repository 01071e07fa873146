/*
 * Compares the English wording of the world setup screens, string for string, with what the
 * built-in localiser produces. A WorldSetup goes through wizard_summary_text and comes back as a
 * list of lines, while typed findings go through setup_error_text or start_error_text and come
 * back as one sentence. Most findings are built by hand in tables, so no world has to be refused
 * to get them. The last test takes the long way round: it stores a setup in the terminal state,
 * runs the start command and expects the same sentence in the reply.
 */
#include "setup_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "front_door_fixture.h"
#include "terminal_handlers.h"
#include "terminal_state.h"

namespace velmora::app {
namespace {

using sim::SetupError;

localisation::Localiser en_gb() { return localisation::Localiser::builtin(); }

TEST(SetupSummary, ShowsEveryChoiceOfASandboxSetup) {
  sim::WorldSetup setup = default_world_setup();
  setup.mode = sim::WorldMode::Sandbox;
  // Seed and start tick hold the same number, so their two lines can differ only through
  // formatting: 1234567 against 1,234,567.
  setup.world_seed = 1'234'567;
  setup.start_tick = 1'234'567;
  setup.primary.nest_x = 200;
  setup.primary.nest_y = 40;
  setup.primary.founding = sim::FoundingMode::Claustral;
  // Neither rival names a species, so the expected text also fixes the default, and the rivals are
  // listed in vector order.
  setup.rivals = {{.colony_id = 2, .nest_x = 60, .nest_y = 40},
                  {.colony_id = 3, .nest_x = 100, .nest_y = 40}};
  setup.brood_pacing = sim::BroodPacing::Quickened;
  setup.landscape = sim::Landscape::SandyHeath;
  setup.map_size = sim::MapSize::Medium;

  // The seed is plain digits, the start tick grouped.
  const std::vector<std::string> want = {
      "Mode: Sandbox (time and weather controls open)",
      "World seed: 1234567",
      "Primary: Black garden ant at (200,40)",
      "Founding: Claustral",
      "Rivals: Black garden ant at (60,40), Black garden ant at (100,40)",
      "Brood pace: Quickened Sandbox pace (about 3 hr 19 min before care, winter and local "
      "climate effects)",
      "Start: Recorded: tick 1,234,567",
      "Landscape: Selected: Sandy heath",
      "Map: Medium (400x225 tiles)",
      "Weather: natural by default; sandbox override available",
  };
  // Comparing the whole vector fixes the count and order of the lines too, which the next test
  // relies on when it indexes [2] and [8].
  EXPECT_EQ(wizard_summary_text(en_gb(), setup), want);
}

TEST(SetupSummary, ADefaultNestIsShownWhereTheWorldWillPutIt) {
  sim::WorldSetup setup = default_world_setup();
  setup.map_size = sim::MapSize::Small;
  // The nest is left at its default, so the summary has to work out the site itself. Seed and map
  // size must both match the setup, or x would differ; the depth is expected to be 40.
  const sim::TilePos site = sim::default_primary_site(setup.world_seed, sim::MapSize::Small);
  EXPECT_EQ(wizard_summary_text(en_gb(), setup)[2],
            "Primary: Black garden ant at (" + std::to_string(site.x) + ",40)");
  EXPECT_EQ(wizard_summary_text(en_gb(), setup)[8], "Map: Small (277x156 tiles)");
}

// Identities, seeds and coordinates appear as plain digits (60000), but rival counts are grouped
// (12,345). 4000000000 does not fit a signed 32-bit integer and 18446744073709551615 is the
// largest 64-bit value, so a narrowing or signed conversion would show up in the text. The map
// bounds in a message follow from the MapSize alone: Small gives 277 by 156.
TEST(SetupErrorText, EveryFindingHasItsText) {
  const struct {
    SetupError error;
    const char* text;
  } cases[] = {
      {{SetupError::UnavailableSpecies{sim::Species::LasiusNiger}},
       "The selected species is unavailable."},
      {{SetupError::DuplicateColonyId{4'000'000'000u}},
       "Colony identity 4000000000 is already in use."},
      {{SetupError::DuplicateColonySeed{18'446'744'073'709'551'615ull}},
       "Colony seed 18446744073709551615 is already in use."},
      {{SetupError::TooManyRivals{5, 4}},
       "This setup has 5 rivals, which exceeds the maximum of 4. Please remove a rival before "
       "adding another."},
      {{SetupError::TooManyRivals{12'345, 4}},
       "This setup has 12,345 rivals, which exceeds the maximum of 4. Please remove a rival "
       "before adding another."},
      {{SetupError::NestSiteOutOfBounds{sim::MapSize::Small, 300, 40}},
       "Nest site (300, 40) is outside the 277 by 156 map."},
      {{SetupError::NestSiteOutOfBounds{sim::MapSize::Standard, 60'000, 40}},
       "Nest site (60000, 40) is outside the 554 by 312 map."},
      {{SetupError::DuplicateNestSite{100, 40}}, "More than one colony uses nest site (100, 40)."},
      {{SetupError::UnsupportedNestSite{5, 41}},
       "Nest site (5, 41) cannot fit an accessible starter nest. Please choose a clear site at "
       "depth 40, away from the pond and the map edge."},
      {{SetupError::NestSitesTooClose{27, 100, 40, 110, 40}},
       "Nest sites (100, 40) and (110, 40) are too close together. Please keep at least 27 "
       "horizontal tiles between colony centres."},
  };
  const localisation::Localiser loc = en_gb();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(setup_error_text(loc, c.error), c.text);
    // A world start refused for the same finding reads the same.
    EXPECT_EQ(start_error_text(loc, WorldStartError{c.error}), c.text);
  }
}

// These findings come from WorldStartError itself and not from a wrapped SetupError. Their numeric
// codes, 8 to 10, are fixed along with the wording.
TEST(StartErrorText, FailuresOfTheWorldsConstruction) {
  const struct {
    WorldStartError error;
    uint8_t code;
    const char* text;
  } cases[] = {
      {{WorldStartError::SharedSchedulerRequired{}},
       8,
       "A multi-colony setup requires the shared ecosystem scheduler."},
      {{WorldStartError::NestPlacementUnresolved{{258, 40}}},
       9,
       "The shared-site builder could not resolve nest placement (258, 40)."},
      {{WorldStartError::PrimaryColonyMissing{}}, 10, "The scenario's primary colony is missing."},
  };
  const localisation::Localiser loc = en_gb();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.error.code(), c.code);
    EXPECT_EQ(start_error_text(loc, c.error), c.text);
  }
}

TEST(StartErrorText, ARefusedStartNamesTheValidationsFinding) {
  FrontDoorFixture f;
  sim::WorldSetup setup = default_world_setup();
  // Ids run from 2 to 6, seeds from 100 to 104 and x from 60 to 220 in steps of 40, wider than the
  // 27 tiles named above, so the rivals do not clash with one another and their number is what
  // gets reported.
  for (uint16_t i = 0; i < 5; ++i) {
    setup.rivals.push_back({.colony_id = uint32_t{2} + i,
                            .colony_seed = uint64_t{100} + i,
                            .nest_x = static_cast<uint16_t>(60 + 40 * i),
                            .nest_y = 40});
  }
  // The command takes its setup from the terminal state, so this must be stored before the run.
  f.terminal.pending_setup = setup;
  expect_reply(f.run("setup start").reply,
               {"setup start", "Setup rejected",
                "This setup has 5 rivals, which exceeds the maximum of 4. Please remove a rival "
                "before adding another.",
                records::ReplySeverity::Error, nullptr});
}

}  // namespace
}  // namespace velmora::app
