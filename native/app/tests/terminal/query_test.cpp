/*
 * Runs typed query lines against small frames built in memory and checks what run_query answers. A
 * line goes through query(), which parses it and hands the command on; listed_ids then reduces a
 * listing to its row ids, so filter and sort tests compare ids instead of whole lines. Tests of
 * counts, groups and charts compare the body text, and one checks a large frame against copies of
 * its rows. Apart from the unsupported families, whose commands are built in code, the queries
 * pass through the parser, so a change there can fail these tests too.
 */
#include "query.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "command_parser.h"
#include "query_fixtures.h"
#include "query_rows.h"
#include "view_test_support.h"

namespace velmora::app {
namespace {

using query_fixtures::shared;
using records::AntView;
using records::BroodRow;
using records::FrameSnapshot;
using records::ItemRow;
using records::PredatorRow;
using records::ReplySeverity;
using records::TerminalReply;
using sim::ItemKind;
using testing_support::builtin;

// Used plain and negated: the sort test needs both signs, because a total order puts them at
// opposite ends.
const float QUERY_NAN = std::numeric_limits<float>::quiet_NaN();

// Returns an empty reply when the line does not parse. The failure is recorded with ADD_FAILURE
// because the fatal ASSERT macros cannot be used in a function that returns a value; the caller's
// loop then goes on to its next case.
TerminalReply query(const FrameSnapshot& frame, std::string_view line) {
  const auto command = command::parse_command(line);
  if (!command) {
    ADD_FAILURE() << "does not parse: " << line;
    return {};
  }
  return run_query(*command, frame, builtin());
}

// The id each listed line starts with ("0:7" for an ant, "7" for "brood 7 ..."), in order.
std::vector<std::string> listed_ids(const TerminalReply& reply) {
  std::vector<std::string> ids;
  // The body of this reply is a sentence, not rows. Without the early return, "The colony has no
  // ants..." would be read as a row with the id "colony".
  if (reply.title == "No matches") return ids;
  std::istringstream lines(reply.body);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string first, second;
    words >> first >> second;
    // An ant line starts with its id, so "0:7 colony=1" yields "0:7" by its colon. Other lines
    // start with the family word: "brood 7 colony=2" has no colon in "brood" and yields "7".
    ids.push_back(first.find(':') != std::string::npos ? first : second);
  }
  return ids;
}

// Each row differs from the builder's plain values in just the fields that a predicate below
// tests. Changing one value, or adding a row, can alter the expected ids of several cases.
FrameSnapshot where_frame() {
  FrameSnapshot frame;
  std::vector<AntView> ants;
  // The reference is valid only until the next push_back, which may move the vector's storage, so
  // each call sets its field within the same statement.
  const auto add_ant = [&](float energy) -> AntView& {
    // The index is the size before the push, so ids run from 0:0 in the order of the calls.
    ants.push_back(query_fixtures::ant(static_cast<uint32_t>(ants.size()), energy));
    return ants.back();
  };
  add_ant(0.1f).age_ticks = 1;           // 0:0
  add_ant(0.2f).crop = 1;                // 0:1
  // Sits just under 0.2, so it passes "energy < 0.2" while 0:1, at 0.2f itself, does not.
  add_ant(0.19999f).colony_id = 2;       // 0:2
  add_ant(0.3f).distance_walked = 5000;  // 0:3
  add_ant(QUERY_NAN);                    // 0:4
  // The gap to 0.3f exceeds the f32 epsilon of about 1.2e-7, so "energy = 0.3" rejects this ant
  // but accepts the next one, whose gap is about 3e-8.
  add_ant(0.30000025f).colony_id = 16;   // 0:5, 2.5e-7 above 0.3f
  add_ant(std::nextafter(0.3f, 1.0f));   // 0:6, one ulp above 0.3f
  frame.ants = shared(std::move(ants));

  BroodRow b1 = query_fixtures::brood(1);
  b1.condition = 0.4f;
  // 60 and 40 lie on either side of 50, so "care_debt > 50%" keeps brood 1 alone only if the
  // percent stays 50. Divided to 0.5, it would keep both. Condition is a fraction, and there 50%
  // does become 0.5.
  b1.care_debt_ticks = 60;
  BroodRow b2 = query_fixtures::brood(2);
  b2.condition = 0.6f;
  b2.care_debt_ticks = 40;
  frame.brood = shared(std::vector<BroodRow>{b1, b2});

  // Hit points also compare with the undivided percent: 40 and 0 are below 50 and 60 is not.
  // Against 0.5, only predator 3 would remain.
  frame.predators = shared(std::vector<PredatorRow>{query_fixtures::predator(1, 40),
                                                    query_fixtures::predator(2, 60),
                                                    query_fixtures::predator(3, 0)});

  ItemRow i1 = query_fixtures::item(1);
  // Quantity keeps its percent whole as well, so 60 passes "> 50%" and 40 fails, while decay, a
  // fraction, compares with 0.5.
  i1.units = 60;
  i1.claimant_colony = 2;
  i1.decay = 0.4f;
  ItemRow i2 = query_fixtures::item(2);
  i2.units = 40;
  i2.claimant_colony = 1;
  i2.decay = 0.6f;
  // Its decay stays at the default 0, which is why "decay < 50%" lists it next to item 1.
  ItemRow i3 = query_fixtures::item(3, ItemKind::AlateQueen);  // no units, no claimant
  i3.boldness = 0.5f;
  frame.items = shared(std::vector<ItemRow>{i1, i2, i3});
  return frame;
}

TEST(RunQuery, WherePredicatesAndPercentOperands) {
  const FrameSnapshot frame = where_frame();
  using Ids = std::vector<std::string>;
  // Whether a percent is divided depends on the family and the field. For ants it always is: "age
  // > 50%" means above 0.5, so an age of 1 passes, and "crop >= 100%" means at least 1.
  const struct {
    const char* line;
    Ids ids;
  } cases[] = {
      // Every ant field divides a percent by 100, integers too.
      {"query ants where energy < 20%", {"0:0", "0:2"}},
      {"query ants where energy < 0.2", {"0:0", "0:2"}},
      {"query ants where age > 50%", {"0:0"}},
      {"query ants where crop >= 100%", {"0:1"}},
      // A u64 lifetime counter compares as the nearest f32.
      {"query ants where distance_walked > 1000", {"0:3"}},
      // Equality forgives one f32 epsilon and no more.
      {"query ants where colony = 1", {"0:0", "0:1", "0:3", "0:4", "0:6"}},
      {"query ants where energy = 0.3", {"0:3", "0:6"}},
      // NaN fails every comparison, both ways.
      {"query ants where energy >= 0", {"0:0", "0:1", "0:2", "0:3", "0:5", "0:6"}},
      // A text value keeps nothing.
      {"query ants where energy < low", {}},
      {"query brood where condition < 50%", {"1"}},
      {"query brood where care_debt > 50%", {"1"}},
      {"query predators where health < 50%", {"1", "3"}},
      {"query items where quantity > 50%", {"1"}},
      {"query items where decay < 50%", {"1", "3"}},
      // An alate's boldness is not divided: 0.5 is not above 40.
      {"query items where boldness > 40%", {}},
      {"query items where boldness > 0.4", {"3"}},
      // An absent optional field fails whatever the operator.
      {"query items where claimant = 2", {"1"}},
      {"query items where claimant >= 0", {"1", "2"}},
      {"query items where claimant = 1 and quantity < 50", {"2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const TerminalReply reply = query(frame, c.line);
    EXPECT_EQ(listed_ids(reply), c.ids);
    // A filter that keeps nothing, as with a text operand, is still an ordinary answer and not a
    // warning.
    EXPECT_EQ(reply.severity, ReplySeverity::Informational);
  }
}

TEST(RunQuery, FamiliesTakeTheirOwnItems) {
  FrameSnapshot frame;
  std::vector<ItemRow> items;
  // One item of each kind, with the id equal to the kind's number, so the listed ids say which
  // kinds a family accepts. A new kind must be added to the expected ids of "query items".
  for (uint8_t kind = 0; kind < sim::enum_count<ItemKind>; ++kind) {
    items.push_back(query_fixtures::item(kind, static_cast<ItemKind>(kind)));
  }
  frame.items = shared(std::move(items));
  using Ids = std::vector<std::string>;
  // Kinds 0 to 2 are food, 3 is a corpse, and 5 and 6 are alates; 4 shows up only in the
  // unfiltered item listing. Alates have no family of their own, so their title is that of items.
  const struct {
    const char* line;
    const char* title;
    Ids ids;
  } cases[] = {
      {"query food", "Food query", {"0", "1", "2"}},
      {"query corpses", "Corpse query", {"3"}},
      {"query items", "Item query", {"0", "1", "2", "3", "4", "5", "6"}},
      {"query alates", "Item query", {"5", "6"}},
      {"query item where alate and id > 5", "Item query", {"6"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const TerminalReply reply = query(frame, c.line);
    EXPECT_EQ(reply.title, c.title);
    EXPECT_EQ(listed_ids(reply), c.ids);
  }
  // The alates word is shorthand for an item query with an alate predicate. The canonical text
  // shows the expanded form, and the count sentence names items.
  const TerminalReply alates = query(frame, "query alates | count");
  EXPECT_EQ(alates.body, "2 items entries match");
  EXPECT_EQ(alates.canonical, "query item where alate | count");
}

TEST(RunQuery, SortIsStableByTotalOrder) {
  FrameSnapshot frame;
  std::vector<AntView> ants;
  // In total order the negative NaN at index 4 comes first and the positive one at index 2 last.
  // The three ants at 0.2 (1, 3 and 7) keep their frame order, and "limit 5" is applied after the
  // sort, so it cuts the sorted list.
  for (float e : {0.5f, 0.2f, QUERY_NAN, 0.2f, -QUERY_NAN, 0.1f, 0.9f, 0.2f}) {
    ants.push_back(query_fixtures::ant(static_cast<uint32_t>(ants.size()), e));
  }
  frame.ants = shared(std::move(ants));

  std::vector<ItemRow> items;
  // Claimant and origin get the same value, so one set of rows serves both sort keys. The ids are
  // added out of order, as 30, 10, 20, 5, so that an unsorted result cannot pass.
  const auto add_item = [&](uint32_t id, std::optional<uint32_t> claimant) -> ItemRow& {
    items.push_back(query_fixtures::item(id));
    items.back().claimant_colony = claimant;
    items.back().origin_colony = claimant;
    return items.back();
  };
  // Item 30 has the lowest claimant but the highest id. Ordering by claimant value would put it
  // ahead of 5 and 10, whereas the expected order ends with it.
  add_item(30, 1).boldness = 0.5f;
  add_item(10, 3).lineage = 4;
  // A negative boldness still sorts after the items that have none. Those two, 10 and 5, tie and
  // stay in frame order.
  add_item(20, std::nullopt).boldness = -0.1f;
  add_item(5, 2).lineage = 0;
  frame.items = shared(std::move(items));

  using Ids = std::vector<std::string>;
  // With colony and health equal on all ants, two sort stages in a row must leave the frame order
  // untouched.
  const struct {
    const char* line;
    Ids ids;
  } cases[] = {
      {"query ants | sort energy | limit 5", {"0:4", "0:5", "0:1", "0:3", "0:7"}},
      {"query ants | sort energy", {"0:4", "0:5", "0:1", "0:3", "0:7", "0:0", "0:6", "0:2"}},
      {"query ants | sort colony | sort health | limit 3", {"0:0", "0:1", "0:2"}},
      // Claimant and origin order by id, whatever the colonies.
      {"query items | sort claimant", {"5", "10", "20", "30"}},
      {"query items | sort origin", {"5", "10", "20", "30"}},
      // Absent lineage first (a present 0 still after it); absent boldness as -infinity.
      {"query items | sort lineage", {"30", "20", "5", "10"}},
      {"query items | sort boldness", {"10", "5", "20", "30"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(listed_ids(query(frame, c.line)), c.ids);
  }
}

TEST(RunQuery, LimitsBoundListingsOnly) {
  FrameSnapshot frame;
  std::vector<AntView> ants;
  // 130 rows exceed the listing ceiling of 128 by two, so a limit of 500 shows the clamp.
  for (uint32_t i = 0; i < 130; ++i) ants.push_back(query_fixtures::ant(i));
  frame.ants = shared(std::move(ants));
  // Without a limit stage a listing holds 20 rows, and of two limit stages the later one counts,
  // even when it is the larger.
  const struct {
    const char* line;
    size_t rows;
  } cases[] = {
      {"query ants", 20},
      {"query ants | limit 500", 128},
      {"query ants | limit 128", 128},
      {"query ants | limit 3", 3},
      {"query ants | limit 3 | limit 7", 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(listed_ids(query(frame, c.line)).size(), c.rows);
  }
  // Counts and groups work on all 130 matches; a limit of 2 does not reduce them.
  EXPECT_EQ(query(frame, "query ants | limit 2 | count").body, "130 ants match");
  EXPECT_EQ(query(frame, "query ants | limit 2 | group colony").body, "colony 1: 130");
}

TEST(RunQuery, OneOutputByFixedPrecedence) {
  FrameSnapshot frame;
  std::vector<AntView> ants;
  const sim::AntRole roles[] = {sim::AntRole::Soldier, sim::AntRole::Nurse, sim::AntRole::Forager,
                                sim::AntRole::Builder};
  for (uint32_t i = 0; i < 4; ++i) {
    ants.push_back(query_fixtures::ant(i, 0.9f));
    ants.back().role = roles[i];
    // Ants 0 and 2 belong to colony 10, ants 1 and 3 to colony 9. The first ant seen is in 10, so
    // the expected "colony 9" line first comes from numeric sorting and not from frame order.
    ants.back().colony_id = i % 2 == 0 ? 10 : 9;
    ants.back().lineage_id = i;
  }
  frame.ants = shared(std::move(ants));
  // Brood 1 keeps the default stage Egg and is no alate, so each brood grouping has two distinct
  // labels.
  BroodRow b1 = query_fixtures::brood(1, 10);
  BroodRow b2 = query_fixtures::brood(2, 9);
  b2.stage = sim::BroodStage::Pupa;
  b2.alate = true;
  frame.brood = shared(std::vector<BroodRow>{b1, b2});
  PredatorRow p = query_fixtures::predator(1);
  p.kind = sim::PredatorKind::GreenWoodpecker;
  // The second predator keeps the default kind, which supplies the Ground Beetle group.
  frame.predators = shared(std::vector<PredatorRow>{p, query_fixtures::predator(2)});
  ItemRow claimed = query_fixtures::item(1);
  claimed.claimant_colony = 2;
  frame.items =
      shared(std::vector<ItemRow>{claimed, query_fixtures::item(2), query_fixtures::item(3)});

  // When several outputs are asked for, rank decides and not position. Count beats any group, role
  // beats colony, class beats lineage, and lineage beats the chart, although the chart is written
  // first in that line. For brood, colony beats stage. Sort and limit stages leave these outputs
  // unchanged.
  const struct {
    const char* line;
    const char* title;
    const char* body;
  } cases[] = {
      {"query ants | count | group role", "Ant query", "4 ants match"},
      {"query ants | group colony | group role", "Ant query",
       "Builder: 1\nForager: 1\nGuard: 1\nNurse: 1"},
      {"query ants | group lineage | group class", "Ant query", "Nurse: 4"},
      {"query ants | chart | group lineage", "Ant query",
       "lineage 0: 1\nlineage 1: 1\nlineage 2: 1\nlineage 3: 1"},
      {"query ants | group colony", "Ant query", "colony 9: 2\ncolony 10: 2"},
      {"query ants | sort energy | chart", "Ant query",
       "0-19%: 0\n20-39%: 0\n40-59%: 0\n60-79%: 0\n80-99%: 4"},
      // Group labels of other families order as text: "10" before "9".
      {"query brood | group stage | group colony", "Brood query", "10: 1\n9: 1"},
      {"query brood | group alate", "Brood query", "no: 1\nyes: 1"},
      {"query brood | group stage", "Brood query", "Egg: 1\nPupa: 1"},
      {"query brood | group stage | count", "Brood query", "2 brood entries match"},
      {"query predators | group kind", "Predator query", "Green Woodpecker: 1\nGround Beetle: 1"},
      {"query items | group claimant", "Item query", "-: 2\n2: 1"},
      {"query items | group kind | limit 1", "Item query", "plant matter resource: 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const TerminalReply reply = query(frame, c.line);
    EXPECT_EQ(reply.title, c.title);
    EXPECT_EQ(reply.body, c.body);
  }
}

// A large frame of varied rows. A query picks its rows by address rather than copying them; what
// it answers must be what the same outputs give on copies of the picked rows: the helpers on a
// copy of every row, and the query on a frame that holds only the rows a predicate keeps.
FrameSnapshot large_frame(uint32_t count) {
  // The values come from small modular formulas, so the frame is the same on each run while
  // neighbouring rows differ in energy, role, colony and lineage.
  FrameSnapshot frame;
  std::vector<AntView> ants;
  std::vector<BroodRow> brood;
  std::vector<ItemRow> items;
  const sim::AntRole roles[] = {sim::AntRole::Soldier, sim::AntRole::Nurse, sim::AntRole::Forager,
                                sim::AntRole::Builder};
  for (uint32_t i = 0; i < count; ++i) {
    // 37 shares no factor with 101, so 101 rows in a row take each hundredth from 0.00 to 1.00
    // once. Beyond that the energies repeat, which gives the sorts ties to keep stable.
    ants.push_back(query_fixtures::ant(i, static_cast<float>((i * 37) % 101) / 100.0f));
    ants.back().role = roles[(i * 7) % 4];
    // The colony runs 1, 3, 2 and repeats, so rows of one colony are never adjacent and a
    // predicate has to pick scattered rows.
    ants.back().colony_id = 1 + (i * 5) % 3;
    ants.back().lineage_id = (i * 11) % 17;
    brood.push_back(query_fixtures::brood(i, 1 + i % 2));
    brood.back().stage = i % 3 == 0 ? sim::BroodStage::Pupa : sim::BroodStage::Egg;
    items.push_back(query_fixtures::item(i));
    // Three of four items stay unclaimed, so the claimant sort meets absent values as well.
    if (i % 4 == 0) items.back().claimant_colony = 1 + (i * 3) % 5;
  }
  frame.ants = shared(std::move(ants));
  frame.brood = shared(std::move(brood));
  frame.items = shared(std::move(items));
  return frame;
}

TEST(RunQuery, PicksOfALargeFrameAnswerAsCopiesOfThem) {
  const FrameSnapshot frame = large_frame(5000);
  // A flat copy of the rows for the helpers, which gives the expected text without passing through
  // run_query.
  const std::vector<AntView> all(records::rows(frame.ants).begin(),
                                 records::rows(frame.ants).end());
  // The expected bodies are computed by the helpers rather than written out, so these cases check
  // only that the query agrees with them; the exact text of the helpers is tested separately.
  const struct {
    const char* line;
    std::string body;
  } whole[] = {
      {"query ants | group role", group_ants_by_role(all, builtin())},
      {"query ants | group class", group_ants_by_class(all, builtin())},
      {"query ants | group colony", group_ants_by_colony(all, builtin())},
      {"query ants | group lineage", group_ants_by_lineage(all, builtin())},
      {"query ants | chart", energy_distribution(all, builtin())},
      {"query ants | limit 128", format_ant_rows(all, 128, builtin())},
      {"query ants | count", ant_count_text(all.size(), builtin())},
  };
  for (const auto& c : whole) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(query(frame, c.line).body, c.body);
  }

  // The rows of colony 2 alone, copied in frame order.
  FrameSnapshot colony_two;
  // Colony 2 holds the ants whose index leaves 2 when divided by 3, which is 1666 of 5000. That is
  // well above 128, so the limited case still cuts the list.
  std::vector<AntView> kept_ants;
  for (const AntView& a : all) {
    if (a.colony_id == 2) kept_ants.push_back(a);
  }
  std::vector<BroodRow> kept_brood;
  for (const BroodRow& b : records::rows(frame.brood)) {
    if (b.colony_id == 2) kept_brood.push_back(b);
  }
  colony_two.ants = shared(std::move(kept_ants));
  colony_two.brood = shared(std::move(kept_brood));
  // The item case has no predicate, so both frames can share one list.
  colony_two.items = frame.items;
  // The left line filters the full frame; the right one runs the same stages on the frame that
  // already holds only the matching rows.
  const struct {
    const char* picked;
    const char* copied;
  } filtered[] = {
      {"query ants where colony = 2 | sort energy | limit 128",
       "query ants | sort energy | limit 128"},
      {"query ants where colony = 2 | group role", "query ants | group role"},
      {"query ants where colony = 2 | group lineage", "query ants | group lineage"},
      {"query ants where colony = 2 | chart", "query ants | chart"},
      {"query ants where colony = 2 | count", "query ants | count"},
      {"query brood where colony = 2 | group stage", "query brood | group stage"},
      {"query brood where colony = 2 | limit 50", "query brood | limit 50"},
      {"query items | sort claimant | limit 128", "query items | sort claimant | limit 128"},
  };
  for (const auto& c : filtered) {
    SCOPED_TRACE(c.picked);
    const TerminalReply picked = query(frame, c.picked);
    const TerminalReply copied = query(colony_two, c.copied);
    // Title and body are compared but not the canonical text, which differs because only one line
    // has the predicate.
    EXPECT_EQ(picked.title, copied.title);
    EXPECT_EQ(picked.body, copied.body);
    // Guards against two empty bodies agreeing with each other.
    EXPECT_FALSE(picked.body.empty());
  }
}

TEST(RunQuery, EmptyResults) {
  // A default snapshot must behave like one whose lists have no rows, so the row access has to
  // cope with lists that were never set.
  const FrameSnapshot empty;  // no lists at all
  // A listing or a group with nothing in it becomes No matches, but a count or a chart still has
  // something to say, so it keeps the family's title and reports zeros.
  const struct {
    const char* line;
    const char* title;
    const char* body;
  } cases[] = {
      {"query ants", "No matches", "The colony has no ants matching your query"},
      {"query ants | group role", "No matches", "The colony has no ants matching your query"},
      {"query ants | count", "Ant query", "0 ants match"},
      {"query ants | chart", "Ant query", "0-19%: 0\n20-39%: 0\n40-59%: 0\n60-79%: 0\n80-99%: 0"},
      {"query predators where health > 1000", "No matches",
       "The world has no predators matching your query"},
      {"query food | group kind", "No matches",
       "The world has no food objects matching your query"},
      {"query corpses | count", "Corpse query", "0 corpses entries match"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const TerminalReply reply = query(empty, c.line);
    EXPECT_EQ(reply.title, c.title);
    EXPECT_EQ(reply.body, c.body);
    EXPECT_EQ(reply.severity, ReplySeverity::Informational);
  }
}

// The parser refuses these families, so only a query built elsewhere reaches the view with one;
// it still answers rather than reading rows that do not exist.
TEST(RunQuery, FamiliesWithoutRowsWarn) {
  // The frame has rows of its own, so the warning comes from the family and not from a lack of
  // data.
  const FrameSnapshot frame = where_frame();
  for (command::TargetKind family : {command::TargetKind::Chamber, command::TargetKind::Queen,
                                     command::TargetKind::Entity, command::TargetKind::None}) {
    SCOPED_TRACE(static_cast<int>(family));
    command::QuerySpec query;
    query.family = family;
    // Count answers even with no rows, so a warning here shows that the family is refused before
    // any output is chosen.
    query.stages = {{command::PipelineStage::Count{}}};
    const command::TerminalCommand command{command::QueryCommand{query}};
    const TerminalReply reply = run_query(command, frame, builtin());
    EXPECT_EQ(reply.title, "Query unavailable");
    EXPECT_EQ(reply.body,
              "Query supports ants, brood, food, predators, items and corpses. Chambers and "
              "aggregate selections have no stable snapshot rows.");
    EXPECT_EQ(reply.severity, ReplySeverity::Warning);
    // The warning still carries the command's canonical text, as other replies do.
    EXPECT_EQ(reply.canonical, command.fmt());
  }
}

TEST(RunQuery, APinStageAnswersAsWithout) {
  const FrameSnapshot frame = where_frame();
  const TerminalReply plain = query(frame, "query ants where energy < 0.2");
  TerminalReply pinned = query(frame, "query ants where energy < 0.2 | pin");
  // The pin stage changes nothing in the answer but must survive in the canonical text.
  EXPECT_EQ(pinned.canonical, "query ants where energy < 0.2 | pin");
  // Levels the one expected difference, so the comparison below covers title, body and severity at
  // once.
  pinned.canonical = plain.canonical;
  EXPECT_EQ(pinned, plain);
}

}  // namespace
}  // namespace velmora::app
