/*
 * Checks the query command from typed line to parsed family, predicates and pipeline stages, then
 * back to canonical text. Small builders make the expected values, and the shared helpers compare
 * them with what parse_command returns. Refusals are compared as whole errors, with span, hint
 * words and example, and field errors take their hint words from the field catalogue. Later tests
 * parse rendered text again and format predicates one by one.
 */
#include "query_grammar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "parse_cases.h"
#include "query_fields.h"

namespace velmora::command {
namespace {

using namespace testing_cases;
using K = CommandErrorKind;
using P = PipelineStage;

using testing_cases::REQUIRED;
constexpr std::string_view FAMILY_EXAMPLE = "query ants where energy < 20% | limit 20";
constexpr std::string_view PREDICATE_EXAMPLE = "query ants where energy < 20%";
constexpr std::string_view PIPELINE_EXAMPLE = "query ants | limit 20";

// The field is given under its canonical name, since the parser resolves what was typed:
// `Starving-Ticks` must be stored as `starving_ticks`.
QueryPredicate cmp(std::string field, CompareOp op, QueryValue value) {
  return QueryPredicate{QueryPredicate::Comparison{std::move(field), op, std::move(value)}};
}
QueryValue number(float v) { return QueryValue{QueryValue::Number{v}}; }
// Holds the number as written before the sign, so `20%` is 20 and not 0.2.
QueryValue percent(float v) { return QueryValue{QueryValue::Percent{v}}; }
QueryValue text(std::string t) { return QueryValue{QueryValue::Text{std::move(t)}}; }
// The word `alates` is no family of its own: it becomes the item family with this tag as first
// predicate.
const QueryPredicate ALATE{QueryPredicate::KindTag{"alate"}};

// Empty defaults stand for a query without filter or pipeline, which is also what `query ants
// where` with nothing after it must produce.
TerminalCommand query(TargetKind family, std::vector<QueryPredicate> predicates = {},
                      std::vector<PipelineStage> stages = {}) {
  return TerminalCommand{QueryCommand{QuerySpec{family, std::move(predicates), std::move(stages)}}};
}

// A field error lists the family's catalogue for that usage.
CommandError field_error(uint64_t start, uint64_t end, std::string_view message,
                         std::string_view family, std::optional<std::string_view> usage,
                         std::string_view example) {
  std::vector<std::string_view> expected;
  // Reading the catalogue here keeps the expected words in step with it when a field is added or
  // moved. The usage picks the list: empty for filter fields, `sort` or `group` for stages.
  for (const QueryField& f : query_field_catalogue(family, usage)) expected.push_back(f.name);
  return CommandError::create(K::invalid_argument, start, end, message, expected, example);
}

// A dangling `where` or `and` is accepted, at the end of the line or before a pipe. An operator
// may be split, so `< =` means `<=`.
TEST(QueryGrammar, FamiliesAndPredicates) {
  using O = CompareOp;
  // A value becomes a percentage, a number or a text by its content, not by its quotes: `"20"` is
  // the number 20 and `"5%"` a percentage, while `0x10` is not a decimal and stays text.
  check_good({
      {"query ants", query(TargetKind::Ant)},
      {"query Ants", query(TargetKind::Ant)},
      {"query ANT", query(TargetKind::Ant)},
      {"query \"ants\"", query(TargetKind::Ant)},
      {"query brood", query(TargetKind::Brood)},
      {"query corpses", query(TargetKind::Corpse)},
      {"query items", query(TargetKind::Item)},
      {"query alates", query(TargetKind::Item, {ALATE})},
      {"query Alate", query(TargetKind::Item, {ALATE})},
      {"query alates where quantity > 1",
       query(TargetKind::Item, {ALATE, cmp("quantity", O::Gt, number(1))})},
      {"query ants where", query(TargetKind::Ant)},
      {"query ants where | count", query(TargetKind::Ant, {}, {P{P::Count{}}})},
      {"query ants where energy < 20 and",
       query(TargetKind::Ant, {cmp("energy", O::Lt, number(20))})},
      {"query ants where energy < 20 and | limit 3",
       query(TargetKind::Ant, {cmp("energy", O::Lt, number(20))}, {P{P::Limit{3}}})},
      {"query ants where energy < 20%",
       query(TargetKind::Ant, {cmp("energy", O::Lt, percent(20))})},
      {"query ants where energy <= 20", query(TargetKind::Ant, {cmp("energy", O::Le, number(20))})},
      {"query ants where energy < = 20",
       query(TargetKind::Ant, {cmp("energy", O::Le, number(20))})},
      {"query ants where energy >= 5", query(TargetKind::Ant, {cmp("energy", O::Ge, number(5))})},
      {"query ants where energy > 5", query(TargetKind::Ant, {cmp("energy", O::Gt, number(5))})},
      {"query ants where energy = -1.5",
       query(TargetKind::Ant, {cmp("energy", O::Eq, number(-1.5f))})},
      {"query ants where colony = Alpha",
       query(TargetKind::Ant, {cmp("colony", O::Eq, text("Alpha"))})},
      {"query ants where energy < 0x10",
       query(TargetKind::Ant, {cmp("energy", O::Lt, text("0x10"))})},
      {"query ants where energy < \"5%\"",
       query(TargetKind::Ant, {cmp("energy", O::Lt, percent(5))})},
      {"query ants where energy < \"20\"",
       query(TargetKind::Ant, {cmp("energy", O::Lt, number(20))})},
      {"query ants where energy < 1e2",
       query(TargetKind::Ant, {cmp("energy", O::Lt, number(100))})},
      {"query ants where Starving-Ticks > 5",
       query(TargetKind::Ant, {cmp("starving_ticks", O::Gt, number(5))})},
      {"query ants where lifespan > 10 AND \"immune\" >= 0.5",
       query(TargetKind::Ant,
             {cmp("lifespan", O::Gt, number(10)), cmp("immune_reserve", O::Ge, number(0.5f))})},
      // The alate flag as the canonical text writes it: first in the item family only.
      {"query item where alate", query(TargetKind::Item, {ALATE})},
      {"query ITEMS where ALATE and quantity > 1 | count",
       query(TargetKind::Item, {ALATE, cmp("quantity", O::Gt, number(1))}, {P{P::Count{}}})},
  });

  // The word `nan` reads as a number, and since NaN never equals itself, this case can't go
  // through the table's equality check.
  auto nan = parse_command("query ants where energy < nan");
  // Has to hold before the reads below, which go straight into the parsed command.
  ASSERT_TRUE(nan.has_value());
  const auto& c =
      std::get<QueryPredicate::Comparison>(nan->get<QueryCommand>()->query.predicates.at(0).form);
  EXPECT_TRUE(std::isnan(std::get<QueryValue::Number>(c.value.form).value));
}

// Stages keep their typed order and may repeat, so two limits around a sort remain three separate
// stages. Field names in `sort` and `group` are stored in canonical form.
TEST(QueryGrammar, PipelineStages) {
  check_good({
      {"query ants | limit +7", query(TargetKind::Ant, {}, {P{P::Limit{7}}})},
      {"query ants | limit 4294967295", query(TargetKind::Ant, {}, {P{P::Limit{4294967295u}}})},
      {"query ants | LIMIT 5 | sort AGE | limit 2",
       query(TargetKind::Ant, {}, {P{P::Limit{5}}, P{P::Sort{"age"}}, P{P::Limit{2}}})},
      {"query ants | chart | pin | count",
       query(TargetKind::Ant, {}, {P{P::Chart{}}, P{P::Pin{}}, P{P::Count{}}})},
      {"query ants | group Colony-Id", query(TargetKind::Ant, {}, {P{P::Group{"colony"}}})},
      {"query predators | group kind", query(TargetKind::Predator, {}, {P{P::Group{"kind"}}})},
      {"query food | group type", query(TargetKind::Food, {}, {P{P::Group{"kind"}}})},
      {"query brood | sort care-debt-ticks",
       query(TargetKind::Brood, {}, {P{P::Sort{"care_debt"}}})},
  });
}

TEST(QueryGrammar, Errors) {
  // These are the words suggested when the family is missing or refused. They are not the full set
  // accepted: singular forms such as `ant` and `item` parse as well.
  const std::initializer_list<std::string_view> families = {
      "ants", "brood", "food", "predators", "items", "corpses", "alates"};
  // Row helpers take just the span, because the rest of the error is the same for each line that
  // breaks the rule. This one is for a line without a family word.
  auto row_a = [&](uint64_t s, uint64_t e) {
    return CommandError::create(K::missing_argument, s, e, REQUIRED, families, FAMILY_EXAMPLE);
  };
  // Subjects that exist but can't be queried, such as `queen`, get the same error as an unknown
  // word such as `broods`.
  auto row_b = [&](uint64_t s, uint64_t e) {
    return CommandError::create(K::invalid_argument, s, e, "this subject family cannot be queried",
                                families, FAMILY_EXAMPLE);
  };
  // The span is the token found in the operator's place, or the empty span at the line's end when
  // there is none.
  auto row_e = [](uint64_t s, uint64_t e) {
    return err(K::predicate_expected, s, e, "comparison operator expected",
               {"<", "<=", ">", ">=", "="}, PREDICATE_EXAMPLE);
  };
  // Unquoted, `abc%` is a word and a sign, and the error covers the sign at 29 to 30. Quoted, it
  // is one token, so the span is the whole of it, 26 to 32.
  auto row_g = [](uint64_t s, uint64_t e) {
    return err(K::invalid_argument, s, e, "invalid percentage", {"20%"}, PREDICATE_EXAMPLE);
  };
  // Whatever is left after a complete filter or stage must be a pipe. So `or`, the comma in `1,5`
  // and a quoted `"and"` all end up here, since a quoted word is never read as `where` or `and`.
  auto row_h = [](uint64_t s, uint64_t e) {
    return err(K::unexpected_token, s, e, "pipeline must start with `|`", {"|"}, PIPELINE_EXAMPLE);
  };
  // A second pipe directly after the first stands where a stage name should be, so in `query ants
  // || count` the span is 12 to 13.
  auto row_i = [](uint64_t s, uint64_t e) {
    return err(K::missing_argument, s, e, REQUIRED, {"sort", "limit", "count", "chart"},
               PIPELINE_EXAMPLE);
  };
  // Covers a missing number as well as a bad one, unlike `sort` and `group`, which report a
  // missing argument. The limit must fit 32 bits and be at least 1: 4294967295 passes, 0 and
  // 4294967296 do not.
  auto row_m = [](uint64_t s, uint64_t e) {
    return err(K::invalid_argument, s, e, "limit requires a positive integer", {"20"},
               PIPELINE_EXAMPLE);
  };
  const std::string_view sort_example = "query ants | sort energy";
  const std::string_view group_example = "query ants | group role";
  const std::string_view no_field = "this field is not available for that subject family";
  const std::string_view no_sort = "this sort field is not available for that subject family";
  // In `energy ==` the first sign is taken as the operator, so the second, at 25 to 26, is where
  // the value is missing. A field valid elsewhere still fails here: `class` groups ants but can't
  // filter them, and `lifespan` filters them but can't sort.
  check_bad({
      {"query", row_a(5, 5)},
      {"query ,", row_a(6, 7)},
      {"query queen", row_b(6, 11)},
      {"query chambers", row_b(6, 14)},
      {"query entity", row_b(6, 12)},
      {"query broods", row_b(6, 12)},
      {"query ants where , x", err(K::predicate_expected, 17, 18, "predicate field expected",
                                   {"energy", "age"}, PREDICATE_EXAMPLE)},
      {"query ants where hp > 5", field_error(17, 19, no_field, "ants", {}, PREDICATE_EXAMPLE)},
      {"query ants where energy < 5 and class = x",
       field_error(32, 37, no_field, "ants", {}, PREDICATE_EXAMPLE)},
      // Past the first predicate, or after the alate family word, "alate" is just a field.
      {"query alates where alate", field_error(19, 24, no_field, "items", {}, PREDICATE_EXAMPLE)},
      {"query item where quantity > 1 and alate",
       field_error(34, 39, no_field, "items", {}, PREDICATE_EXAMPLE)},
      {"query item where \"alate\"", field_error(17, 24, no_field, "items", {}, PREDICATE_EXAMPLE)},
      {"query ants where energy", row_e(23, 23)},
      {"query ants where energy 20", row_e(24, 26)},
      {"query ants where energy ! 20", row_e(24, 25)},
      {"query ants where energy ==",
       err(K::missing_argument, 25, 26, REQUIRED, {"<value>"}, PREDICATE_EXAMPLE)},
      {"query ants where energy <",
       err(K::missing_argument, 25, 25, REQUIRED, {"<value>"}, PREDICATE_EXAMPLE)},
      {"query ants where energy < abc%", row_g(29, 30)},
      {"query ants where energy < \"abc%\"", row_g(26, 32)},
      {"query ants where energy < \"\" %", row_g(29, 30)},
      {"query ants where energy < 20 or age > 5", row_h(29, 31)},
      {"query ants where energy < 1,5", row_h(27, 28)},
      {"query ants where energy < 20 \"and\" age > 5", row_h(29, 34)},
      {"query ants \"where\" energy < 20", row_h(11, 18)},
      {"query item where alate > 5", row_h(23, 24)},
      {"query ants | count 5", row_h(19, 20)},
      {"query ants | sort energy desc", row_h(25, 29)},
      {"query ants || count", row_i(12, 13)},
      {"query ants |", row_i(12, 12)},
      {"query brood | chart",
       err(K::invalid_argument, 14, 19, "energy distribution charts apply to ant queries",
           {"sort", "limit", "group", "count", "pin"}, "query ants | chart")},
      {"query ants | sort", err(K::missing_argument, 17, 17, REQUIRED, {"field"}, sort_example)},
      {"query ants | sort |", err(K::missing_argument, 18, 19, REQUIRED, {"field"}, sort_example)},
      {"query ants | sort lifespan", field_error(18, 26, no_sort, "ants", "sort", sort_example)},
      {"query food | sort kind", field_error(18, 22, no_sort, "food", "sort", sort_example)},
      {"query ants | limit", row_m(18, 18)},
      {"query ants | limit 0", row_m(19, 20)},
      {"query ants | limit -1", row_m(19, 21)},
      {"query ants | limit 4294967296", row_m(19, 29)},
      {"query ants | limit x", row_m(19, 20)},
      {"query ants | limit \"\"", row_m(19, 21)},
      {"query ants | group", err(K::missing_argument, 18, 18, REQUIRED, {"field"}, group_example)},
      {"query ants | group energy",
       field_error(19, 25, "this grouping is not available for that subject family", "ants",
                   "group", group_example)},
      {"query ants | frobnicate", err(K::invalid_argument, 13, 23, "unknown pipeline stage",
                                      {"sort", "limit", "count"}, PIPELINE_EXAMPLE)},
  });
}

// Rendering gives one spelling for equal queries: lower-case keywords, joined operators and
// resolved field names. The family is `ants` for ants but singular for `corpse`, `predator` and
// `item`. An alate query is written as `item where alate`, ready for further predicates to follow
// with `and`.
TEST(QueryGrammar, CanonicalText) {
  // Rounding to three decimals can lose value: 0.0625 is written as 0.062, and reading that text
  // gives a different number.
  check_rendered({
      {"query ants where energy < 20% | limit 5", "query ants where energy < 20% | limit 5"},
      {"query ants where Starving-Ticks > 5 | LIMIT +7",
       "query ants where starving_ticks > 5 | limit 7"},
      {"query ANT where energy < = 20 AND colony-id = 3",
       "query ants where energy <= 20 and colony = 3"},
      {"query ants where", "query ants"},
      {"query corpses | group Type", "query corpse | group kind"},
      {"query predators | sort HP | count", "query predator | sort health | count"},
      {"query alates", "query item where alate"},
      {"query alates | count", "query item where alate | count"},
      {"query alates where quantity > 1", "query item where alate and quantity > 1"},
      // Numbers are written with three decimals at most.
      {"query ants where energy < 0.0625", "query ants where energy < 0.062"},
      {"query ants where energy < 1e2", "query ants where energy < 100"},
      {"query ants where energy < \"5%\"", "query ants where energy < 5%"},
      {"query ants where energy > -inf", "query ants where energy > -inf"},
      // A text is written bare only when it reads back as the same single word.
      {"query ants where colony = Alpha", "query ants where colony = Alpha"},
      {"query ants where colony = \"Alpha\"", "query ants where colony = Alpha"},
      {"query ants where colony = \"x | pin\"", "query ants where colony = \"x | pin\""},
      {"query ants where colony = \"\"", "query ants where colony = \"\""},
      {"query ants where colony = \"a\\\"b\"", "query ants where colony = \"a\\\"b\""},
  });
}

// These lines depend on details that rendering could lose: the alate tag, an empty text, and texts
// holding a space, a pipe or an operator. Without their quotes the last ones would be split or
// read as syntax.
TEST(QueryGrammar, CanonicalTextParsesBack) {
  for (const char* line : {
           "query alates where quantity > 1",
           "query alates | count",
           "query ants where colony = \"x | pin\"",
           "query ants where colony = \"\" | limit 2",
           "query ants where colony = \"a b\" and colony = \"<=\"",
       }) {
    SCOPED_TRACE(line);
    auto first = parse_command(line);
    ASSERT_TRUE(first.has_value());
    // Parses the rendered text, not the typed line, which may be spelled differently.
    auto again = parse_command(first->fmt());
    ASSERT_TRUE(again.has_value()) << testing::PrintToString(again.error());
    // Compares the commands and prints the rendered text on failure, since that is the input the
    // second parse saw.
    EXPECT_TRUE(*again == *first) << first->fmt();
  }
}

// Predicates are returned in their order without the joining `and`, using the same quoting as the
// full canonical text, so `a b` keeps its quotes.
TEST(QueryGrammar, FormatPredicatesGivesOneTextEach) {
  const std::vector<QueryPredicate> predicates = {
      ALATE, cmp("quantity", CompareOp::Ge, number(1.5f)),
      cmp("origin", CompareOp::Eq, text("a b")), cmp("decay", CompareOp::Lt, percent(12.25f))};
  EXPECT_EQ(
      format_predicates(predicates),
      (std::vector<std::string>{"alate", "quantity >= 1.5", "origin = \"a b\"", "decay < 12.25%"}));
  // No predicates give an empty list, not a list with one empty text.
  EXPECT_TRUE(format_predicates({}).empty());
}

}  // namespace
}  // namespace velmora::command
