/*
 * Checks the exact text that turns picked rows into a terminal reply: one line per row, counts per
 * group, the energy chart and the count sentences. The row tests fill a few rows from
 * query_fixtures, hand them straight to a formatter with builtin(), and compare the resulting
 * string, so a changed label, separator or order fails here. No frame is involved; one test parses
 * a command, because finish_query_reply takes the canonical text from it.
 */
#include "query_rows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "command_parser.h"
#include "query_fixtures.h"
#include "view_test_support.h"

namespace velmora::app {
namespace {

namespace keys = localisation::keys;
using query_fixtures::ant;
using records::AntClass;
using records::AntView;
using records::ReplySeverity;
using sim::AntRole;
using testing_support::builtin;

TEST(QueryRows, AntLineCarriesEveryFieldInItsFormat) {
  AntView a = ant(17);
  // The id prints as generation:index, so generation 3 and index 17 give 3:17.
  a.id.generation = 3;
  // Colony and lineage ids print without a thousands separator (1024, 12345), while tick counts
  // such as 1,440 and 12,000 have one.
  a.colony_id = 1024;
  a.ant_class = AntClass::Forager;
  // The role Soldier shows under the label Guard, so an expected string cannot be derived from the
  // enumerator's name.
  a.role = AntRole::Soldier;
  a.activity = sim::Activity::SurfaceSearch;
  a.health = 0.165f;  // 16.5000006...: rounds up only when widened before the product
  a.immune_reserve = 0.0f;
  // 0.125 is exact in binary, so the percentage is exactly 12.5 and prints as 12: this tie does
  // not round up.
  a.bioburden = 0.125f;
  a.energy = 0.87f;
  a.hydration = 1.0f;
  // Boldness prints as a number with two decimals, not as a percentage.
  a.boldness = 0.5f;
  a.lineage_id = 12345;
  a.age_ticks = 600;
  a.lifespan_ticks = 1440;
  a.food_hint_ticks = 12000;
  a.water_hint_ticks = 0;
  const std::vector<AntView> ants = {a};
  EXPECT_EQ(format_ant_rows(ants, 20, builtin()),
            "3:17 colony=1024 class=Forager Guard Searching the surface health=17% immune=0% "
            "bioburden=12% energy=87% hydration=100% boldness=0.50 lineage=12345 age=600/1,440 "
            "food-memory=12,000 water-memory=0");
}

TEST(QueryRows, ListingsStopAtTheLimit) {
  const std::vector<AntView> ants = {ant(1), ant(2), ant(3)};
  const std::string two = format_ant_rows(ants, 2, builtin());
  // Newlines separate rows and none follows the last, so two listed rows hold exactly one; a third
  // row or a trailing newline would make it two.
  EXPECT_EQ(std::count(two.begin(), two.end(), '\n'), 1);
  EXPECT_TRUE(two.starts_with("0:1 "));
  // No rows give an empty string, which finish_query_reply answers with No matches.
  EXPECT_EQ(format_ant_rows({}, 20, builtin()), "");
}

TEST(QueryRows, BroodPredatorAndItemLines) {
  records::BroodRow plain = query_fixtures::brood(7, 2);
  plain.tile = {30, 41};
  plain.stage = sim::BroodStage::Larva;
  plain.condition = 0.5f;
  // Care debt prints as 1500t without grouping, unlike the predator's age of 36,000t below.
  plain.care_debt_ticks = 1500;
  // Only the alate flag is set beyond the builder's values, so this line also fixes the defaults:
  // stage Egg and tile 0,0.
  records::BroodRow alate = query_fixtures::brood(8, 2);
  alate.alate = true;
  const std::vector<records::BroodRow> brood = {plain, alate};
  EXPECT_EQ(format_brood_rows(brood, 20, builtin()),
            "brood 7 colony=2 stage=Larva position=30,41 condition=50% care-debt=1500t alate=no\n"
            "brood 8 colony=2 stage=Egg position=0,0 condition=100% care-debt=0t alate=yes");

  records::PredatorRow p = query_fixtures::predator(4, 1200);
  p.tile = {100, 2};
  p.age_ticks = 36000;
  p.kind = sim::PredatorKind::WolfSpider;
  const std::vector<records::PredatorRow> predators = {p};
  EXPECT_EQ(format_predator_rows(predators, 20, builtin()),
            "predator 4 kind=Wolf Spider position=100,2 hp=1,200 age=36,000t");

  // Lineage, claimant and origin stay unset here, and units stay unset on the other item; an
  // absent value prints as a dash rather than 0.
  records::ItemRow unclaimed = query_fixtures::item(9, sim::ItemKind::FoodInsect);
  unclaimed.tile = {12, 3};
  unclaimed.units = 25;
  unclaimed.decay = 0.25f;
  records::ItemRow claimed = query_fixtures::item(10, sim::ItemKind::AlateQueen);
  claimed.lineage = 77;
  claimed.claimant_colony = 2;
  claimed.origin_colony = 1;
  const std::vector<records::ItemRow> items = {unclaimed, claimed};
  EXPECT_EQ(format_item_rows(items, 20, builtin()),
            "item 9 kind=insect resource position=12,3 units=25 lineage=- claimant=- origin=- "
            "decay=25%\n"
            "item 10 kind=alate queen position=0,0 units=- lineage=77 claimant=2 origin=1 "
            "decay=0%");
}

// Groups sort by the label shown, not by the enum: Soldier counts as Guard and so falls between
// Forager and Nurse. The two Nurse ants, first and last in the list, merge into one count.
TEST(QueryRows, GroupsByTextFollowTheLabelBytes) {
  std::vector<AntView> ants;
  for (AntRole role :
       {AntRole::Nurse, AntRole::Builder, AntRole::Forager, AntRole::Soldier, AntRole::Nurse}) {
    ants.push_back(ant(static_cast<uint32_t>(ants.size())));
    ants.back().role = role;
  }
  EXPECT_EQ(group_ants_by_role(ants, builtin()), "Builder: 1\nForager: 1\nGuard: 1\nNurse: 2");

  // The same five ants are regrouped by class; the two Soldier entries are not adjacent and still
  // add up to Guard: 2.
  ants[0].ant_class = AntClass::Queen;
  ants[1].ant_class = AntClass::CareWorker;
  ants[2].ant_class = AntClass::Soldier;
  ants[3].ant_class = AntClass::VentilationWorker;
  ants[4].ant_class = AntClass::Soldier;
  EXPECT_EQ(group_ants_by_class(ants, builtin()), "Care: 1\nGuard: 2\nQueen: 1\nVentilation: 1");
  EXPECT_EQ(group_ants_by_class({}, builtin()), "");
}

TEST(QueryRows, GroupsByNumberAscendNumerically) {
  // Values of different digit lengths tell the orders apart: as text, 10 would come before 9, and
  // 100 before 20 and 3.
  std::vector<AntView> ants = {ant(1), ant(2), ant(3)};
  ants[0].colony_id = 10;
  ants[1].colony_id = 9;
  ants[2].colony_id = 10;
  ants[0].lineage_id = 100;
  ants[1].lineage_id = 20;
  ants[2].lineage_id = 3;
  EXPECT_EQ(group_ants_by_colony(ants, builtin()), "colony 9: 1\ncolony 10: 2");
  EXPECT_EQ(group_ants_by_lineage(ants, builtin()), "lineage 3: 1\nlineage 20: 1\nlineage 100: 1");
}

TEST(QueryRows, GroupCountRowsGroupTheirCounts) {
  // These keys are strings, so they order by bytes: the dash precedes the digits and 10 precedes
  // 9. The count 1234 gains a separator.
  const GroupCounts groups = {{"9", 1}, {"10", 1234}, {"-", 2}};
  EXPECT_EQ(format_group_count_rows(groups, builtin()), "-: 2\n10: 1,234\n9: 1");
}

TEST(QueryRows, EnergyBuckets) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Each bucket spans a fifth and includes its lower bound, so 0.2 counts under 20-39%. Values
  // outside the range land in an end bucket: 1.0 and infinity in the top one, -0.5, -infinity and
  // NaN of either sign in the lowest, so the five counts still add up to the number of ants.
  const struct {
    std::vector<float> energies;
    const char* chart;
  } cases[] = {
      {{1.0f, 0.999f, 0.8f, 0.2f}, "0-19%: 0\n20-39%: 1\n40-59%: 0\n60-79%: 0\n80-99%: 3"},
      {{-0.5f, nan, -nan, 0.0f, 0.19f}, "0-19%: 5\n20-39%: 0\n40-59%: 0\n60-79%: 0\n80-99%: 0"},
      {{inf, -inf, 0.4f, 0.6f}, "0-19%: 1\n20-39%: 0\n40-59%: 1\n60-79%: 1\n80-99%: 1"},
      {{}, "0-19%: 0\n20-39%: 0\n40-59%: 0\n60-79%: 0\n80-99%: 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chart);
    std::vector<AntView> ants;
    for (float e : c.energies) ants.push_back(ant(0, e));
    EXPECT_EQ(energy_distribution(ants, builtin()), c.chart);
  }
}

TEST(QueryRows, CountsChooseTheirPluralForm) {
  // Of these counts only 1 takes the singular; 0 takes the plural.
  EXPECT_EQ(ant_count_text(1, builtin()), "1 ant matches");
  EXPECT_EQ(ant_count_text(0, builtin()), "0 ants match");
  EXPECT_EQ(ant_count_text(1500, builtin()), "1,500 ants match");
  EXPECT_EQ(entity_count_text(3, keys::TERMINAL_QUERY_SUBJECT_BROOD, builtin()),
            "3 brood entries match");
  // The subject noun comes from its key and stays the same for any count; the words after it
  // change.
  EXPECT_EQ(entity_count_text(1, keys::TERMINAL_QUERY_SUBJECT_PREDATORS, builtin()),
            "1 predators entry matches");
}

TEST(QueryRows, FinishedRepliesKeepTheCanonicalText) {
  const auto command = command::parse_command("query predators where health > 1000");
  // Ends the test on a parse failure, since the command is dereferenced below.
  ASSERT_TRUE(command);
  // An empty row text selects the No matches title and the sentence built from the subject key, so
  // the title passed in does not appear. The canonical text says predator although the typed line
  // said predators.
  const records::TerminalReply none =
      finish_query_reply(*command, "", keys::TERMINAL_QUERY_PREDATORS,
                         keys::TERMINAL_QUERY_SUBJECT_PREDATORS, builtin());
  EXPECT_EQ(none, (records::TerminalReply{
                      "No matches", "The world has no predators matching your query",
                      "query predator where health > 1000", ReplySeverity::Informational}));
  const records::TerminalReply some =
      finish_query_reply(*command, "predator 1", keys::TERMINAL_QUERY_PREDATORS,
                         keys::TERMINAL_QUERY_SUBJECT_PREDATORS, builtin());
  EXPECT_EQ(some.title, "Predator query");
  EXPECT_EQ(some.body, "predator 1");
}

TEST(QueryRows, RivalLinesCountFromZero) {
  sim::ColonySetup first;
  first.colony_id = 2;
  first.nest_x = 100;
  first.nest_y = 40;
  // Copying keeps nest_y at 40. The colony ids are 2 and 3 while the lines start with 0 and 1, so
  // the printed index is the position in the list.
  sim::ColonySetup second = first;
  second.colony_id = 3;
  second.nest_x = 200;
  const std::vector<sim::ColonySetup> rivals = {first, second};
  EXPECT_EQ(format_rival_item(rivals, builtin()),
            (std::vector<std::string>{"0 Black garden ant at (100,40)",
                                      "1 Black garden ant at (200,40)"}));
  EXPECT_TRUE(format_rival_item({}, builtin()).empty());
}

}  // namespace
}  // namespace velmora::app
