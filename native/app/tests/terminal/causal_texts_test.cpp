/*
 * Checks how recorded labels and enum names are turned into text for the player, using the
 * built-in catalogue. A label is matched by its leading words, and the rest may be split at an
 * arrow or a hash before each part is looked up by name. A name without an entry becomes "recorded
 * factor" instead of being shown raw or failing. The split helpers are also tested directly, since
 * the transition and predator texts depend on where they cut.
 */
#include "causal_texts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "view_test_support.h"

namespace velmora::app {
namespace {

using testing_support::builtin;

// A plain factor prints its value with two decimals, while a transition such as "activity
// Wander->Feed" drops it. Without an arrow the same label falls back to "activity changed=3.00".
// Only the unknown half of a pair is replaced, as in "Wandering to recorded factor". Around a
// predator's name and number wide Unicode spaces are trimmed as well, and a missing number is
// shown as "#?".
TEST(CausalFactorText, EveryLabelFormWithTheBuiltInCatalogue) {
  // NaN is neither above nor below any number, so it needs a row of its own: a command result of
  // NaN must read as rejected, like 0.0, while 0.5 reads as applied.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* label;
    float value;
    const char* text;
  } cases[] = {
      {"energy", 0.25f, "energy=0.25"},
      {"surface temperature c", 21.5f, "surface temperature deg C=21.50"},
      {"crop", 3.0f, "crop contents=3.00"},
      {"energy", -0.5f, "energy=-0.50"},
      {"activity Wander->Feed", 3.0f, "activity: Wandering to Feeding"},
      {"activity Wander->Fly", 3.0f, "activity: Wandering to recorded factor"},
      {"activity Wander", 3.0f, "activity changed=3.00"},
      {"activity A->B->C", 3.0f, "activity: recorded factor to recorded factor"},
      {"role Nurse->Soldier", 3.0f, "role: Nurse to Guard"},
      {"condition Stable->Critical", 2.0f, "condition: stable to critical"},
      {"stage Egg->Larva", 1.0f, "brood stage: Egg to Larva"},
      {"stage Egg", 1.0f, "brood stage changed=1.00"},
      {"weather Rain", 1.0f, "weather: RAIN=1.00"},
      {"weather Drizzle", 0.0f, "weather: recorded factor=0.00"},
      {"laid as Egg", 0.0f, "brood stage: Egg"},
      {"last live stage Pupa", 2.0f, "last live brood stage: Pupa"},
      {"cause OldAge", 1.0f, "event cause: old age"},
      {"cause SoldierDefense", 1.0f, "event cause: guard defence"},
      {"cause None", 0.0f, "event cause: an unknown cause"},
      {"authored event FirstEgg", 1.0f, "authored event: the queen laid her first egg"},
      {"authored event PredatorKilledAnt", 1.0f, "authored event: Death"},
      {"item Honeydew", 1.0f, "item kind: aphid herd"},
      {"item Pebble", 1.0f, "item kind: recorded factor"},
      {"predator WolfSpider #12", 1.0f, "wolf spider #12"},
      {"predator GreenWoodpecker #3", 1.0f, "green woodpecker #3"},
      {"predator WolfSpider", 1.0f, "wolf spider #?"},
      {"predator Mole #4", 1.0f, "recorded factor #4"},
      {"predator \u00a0GroundBeetle\u3000#\u2003 7 ", 1.0f, "ground beetle #7"},
      {"predator WolfSpider #1#2", 1.0f, "recorded factor #2"},
      {"position (3,4)->(5,6)", 1.0f, "position: (3,4) to (5,6)"},
      {"position 3,4", 1.0f, "recorded factor=1.00"},
      {"food memory from 0:7", 1.0f, "food memory from ant 0:7=1.00"},
      {"command result", 1.0f, "result: applied"},
      {"command result", 0.5f, "result: applied"},
      {"command result", 0.0f, "result: rejected"},
      {"command result", nan, "result: rejected"},
      {"Energy", 0.5f, "recorded factor=0.50"},
      {"", 0.5f, "recorded factor=0.50"},
  };
  for (const auto& c : cases) {
    // Names the value too, because "command result" stands in the table four times and the label
    // alone would not tell which row failed.
    SCOPED_TRACE(testing::Message() << "label '" << c.label << "' value " << c.value);
    EXPECT_EQ(format_causal_factor(builtin(), c.label, c.value), c.text);
  }
}

TEST(CausalFactorText, NameTables) {
  const Localiser& l = builtin();
  EXPECT_EQ(activity_text(l, "Allogrooming"), "Allogrooming");
  EXPECT_EQ(activity_text(l, "SurfaceSearch"), "Searching the surface");
  // Lookup is case-sensitive: the lower-case form of the name just above is already unknown.
  EXPECT_EQ(activity_text(l, "surfacesearch"), "recorded factor");
  EXPECT_EQ(brood_stage_text(l, "Pupa"), "Pupa");
  EXPECT_EQ(world_event_kind_text(l, "HoneydewProduced"), "an aphid herd produced honeydew");
  EXPECT_EQ(world_event_kind_text(l, "QueenDied"), "Death");
  EXPECT_EQ(world_event_kind_text(l, "Pop100"), "the colony reached a population milestone");
  EXPECT_EQ(outcome_text(l, causality::CausalOutcome::Action), "Action");
  EXPECT_EQ(outcome_text(l, causality::CausalOutcome::BroodRemoved), "Brood completed or lost");
  EXPECT_EQ(outcome_text(l, causality::CausalOutcome::ItemClaimChanged), "Object claim changed");
  EXPECT_EQ(stage_text(l, causality::AuditStage::Observed), "observed");
}

TEST(CausalFactorText, SplitsAtTheFirstArrowAndTheLastHash) {
  using Parts = std::optional<std::pair<std::string_view, std::string_view>>;
  EXPECT_EQ(split_arrow("A->B->C"), (Parts{{"A", "B->C"}}));
  // An arrow with nothing around it still splits, into two empty parts; nullopt is kept for text
  // with no arrow at all.
  EXPECT_EQ(split_arrow("->"), (Parts{{"", ""}}));
  EXPECT_EQ(split_arrow("A-B"), std::nullopt);
  EXPECT_EQ(rsplit_hash("a#b#c"), (Parts{{"a#b", "c"}}));
  EXPECT_EQ(rsplit_hash("abc"), std::nullopt);
}

}  // namespace
}  // namespace velmora::app
