/*
 * Checks parse_command verb by verb: which lines give which command, and the exact error for those
 * that are refused. Most rows go through check_good and check_bad; errors with long word lists are
 * compared with the lists the catalogue functions return. Much of what is pinned down is
 * precedence, since a line with two mistakes reports only one of them and the verbs differ in
 * which comes first. The tests keep no state between them.
 */
#include "command_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "overlay_words.h"
#include "parse_cases.h"
#include "subject_builders.h"
#include "test_printers.h"
#include "watch_fields.h"

namespace velmora::command {
namespace {

using namespace testing_cases;
using K = CommandErrorKind;

// The verb must be a bare word at the start of the line. An unknown verb is repeated in lower case
// in the message, but its span follows the typed text: "  FROB x" gives `frob` at 2 to 6. An
// unclosed quote is reported from the quote to the end of the line, before the verb is looked at.
TEST(ParseCommand, VerbErrors) {
  // One error serves an empty line, a blank one, a quoted first word and a leading separator. Its
  // span is 0 to 0 in each case, even where there is text that could be pointed at.
  const auto missing =
      err(K::missing_verb, 0, 0, "enter a command verb", {"inspect", "query", "help"}, "help");
  check_bad({
      {"", missing},
      {"   ", missing},
      {"\"inspect\" ant 0:1", missing},
      {"| status", missing},
      {"frobnicate", err(K::unknown_verb, 0, 10, "unknown command verb `frobnicate`",
                         {"inspect", "query", "overlay", "time", "help"}, "help")},
      {"  FROB x", err(K::unknown_verb, 2, 6, "unknown command verb `frob`",
                       {"inspect", "query", "overlay", "time", "help"}, "help")},
      {"\"abc", err(K::unterminated_quote, 0, 4, "quoted value is not terminated", {"\""},
                    "save \"founding-colony\"")},
      {"status now", err(K::unexpected_token, 7, 10, TRAILING, {}, "status")},
      {"minimap ,", err(K::unexpected_token, 8, 9, TRAILING, {}, "minimap")},
  });
}

// These verbs take nothing after them and are matched in any case. When something does follow, the
// example shown is the verb itself.
TEST(ParseCommand, VerbsWithoutArguments) {
  check_good({{"acts", {ActsCommand{}}},
              {"LOG", {LogCommand{}}},
              {"Status", {StatusCommand{}}},
              {"minimap", {MinimapCommand{}}}});
  check_bad({{"acts x", err(K::unexpected_token, 5, 6, TRAILING, {}, "acts")},
             {"log x", err(K::unexpected_token, 4, 5, TRAILING, {}, "log")}});
}

// The three verbs read a subject in the same way but accept different kinds: inspect takes tiles,
// follow only ants and queens, and relocate whatever can be picked up. Plural kinds such as "Ants"
// are accepted, and ids keep their typed case.
TEST(ParseCommand, InspectFollowRelocate) {
  check_good({
      {"INSPECT ant 0:1", {InspectCommand{entity(TargetKind::Ant, "0:1")}}},
      {"inspect tile 10,12", {InspectCommand{tile(10, 12)}}},
      {"inspect brood 17", {InspectCommand{entity(TargetKind::Brood, "17")}}},
      {"inspect Ants W-04f2", {InspectCommand{entity(TargetKind::Ant, "W-04f2")}}},
      {"follow queen 0:1", {FollowCommand{entity(TargetKind::Queen, "0:1")}}},
      {"relocate brood 17 10,12", {RelocateCommand{entity(TargetKind::Brood, "17"), 10, 12}}},
      {"relocate ant 2:5 \"1,1\"", {RelocateCommand{entity(TargetKind::Ant, "2:5"), 1, 1}}},
  });
  // The movable list below is this one without "tile", as a tile can be inspected but not moved.
  const std::initializer_list<std::string_view> inspectable = {
      "ant", "queen", "brood", "food", "corpse", "predator", "item", "tile"};
  const std::initializer_list<std::string_view> movable = {"ant",    "queen",    "brood", "food",
                                                           "corpse", "predator", "item"};
  const char* no_identity = "this subject has no inspectable live identity";
  // The subject is read in full before its kind is judged. "inspect chamber" therefore reports the
  // missing id at 15, while "inspect chamber 2" reports the kind at 8 to 15. An error raised while
  // reading a subject or a coordinate shows the shared parser's example, so "relocate brood 17"
  // suggests a mark command.
  check_bad({
      {"Inspect",
       err(K::missing_argument, 7, 7, REQUIRED, {"ant", "tile", "chamber"}, "inspect ant W-04F2")},
      {"inspect chamber 2",
       err(K::invalid_argument, 8, 15, no_identity, inspectable, "inspect ant 0:1")},
      {"inspect entity 2",
       err(K::invalid_argument, 8, 14, no_identity, inspectable, "inspect ant 0:1")},
      {"inspect oxygen",
       err(K::invalid_argument, 8, 14, no_identity, inspectable, "inspect ant 0:1")},
      {"inspect chamber",
       err(K::missing_argument, 15, 15, REQUIRED, {"<id>"}, "inspect ant W-04F2")},
      {"inspect tile 10,12 x", err(K::unexpected_token, 19, 20, TRAILING, {}, "inspect ant 0:1")},
      {"follow brood 17",
       err(K::invalid_argument, 7, 12, "only a live ant or queen can be followed", {"ant", "queen"},
           "follow ant 0:1")},
      {"follow tile 1,1",
       err(K::invalid_argument, 7, 11, "only a live ant or queen can be followed", {"ant", "queen"},
           "follow ant 0:1")},
      {"follow ant 0:1 x", err(K::unexpected_token, 15, 16, TRAILING, {}, "follow ant 0:1")},
      {"relocate chamber 2 10,12",
       err(K::invalid_argument, 9, 16, "this subject cannot be picked up and moved", movable,
           "relocate brood 17 10,12")},
      {"relocate tile 1,1 2,2",
       err(K::invalid_argument, 9, 13, "this subject cannot be picked up and moved", movable,
           "relocate brood 17 10,12")},
      {"relocate brood 17",
       err(K::missing_argument, 17, 17, REQUIRED, {"x,y"}, "mark excavate rect 281,94 295,102")},
      {"relocate brood 17 10,12 x",
       err(K::unexpected_token, 24, 25, TRAILING, {}, "relocate brood 17 10,12")},
  });
}

// The reason after a why subject is optional: absent, it is nullopt; present, it keeps its case
// and may contain spaces when quoted. An explain id is kept as text, not turned into a number.
TEST(ParseCommand, WhyAndExplain) {
  check_good({
      {"why ant 0:1", {WhyCommand{entity(TargetKind::Ant, "0:1"), std::nullopt}}},
      {"why ant 0:1 Changed-Task", {WhyCommand{entity(TargetKind::Ant, "0:1"), "Changed-Task"}}},
      {"why tile 1,2 \"a b\"", {WhyCommand{tile(1, 2), "a b"}}},
      {"why oxygen", {WhyCommand{word("oxygen"), std::nullopt}}},
      {"explain 42", {ExplainCommand{"42"}}},
      {"explain Abc", {ExplainCommand{"Abc"}}},
  });
  const std::string why = "why ant 0:1 changed-task";
  // A separator never counts as a value. Where the argument is optional, as in "why ant 0:1 ,", it
  // is an unexpected token; where it is required, as in "explain =", the argument is missing and
  // the span covers the separator, 8 to 9.
  check_bad({
      {"why ant 0:1 death x", err(K::unexpected_token, 18, 19, TRAILING, {}, why)},
      {"why ant 0:1 ,", err(K::unexpected_token, 12, 13, TRAILING, {}, why)},
      {"why",
       err(K::missing_argument, 3, 3, REQUIRED, {"ant", "tile", "chamber"}, "inspect ant W-04F2")},
      {"explain", err(K::missing_argument, 7, 7, REQUIRED, {"<cause-id>"}, "explain 42")},
      {"explain =", err(K::missing_argument, 8, 9, REQUIRED, {"<cause-id>"}, "explain 42")},
      {"explain 4 2", err(K::unexpected_token, 10, 11, TRAILING, {}, "explain 42")},
  });
}

// The word "cause", bare or quoted, selects a different command that holds a number; anything else
// after the verb is read as a subject. The number may be as large as UINT64_MAX and may have a
// plus sign.
TEST(ParseCommand, PinAndUnpin) {
  check_good({
      {"PIN CAUSE 7", {PinCauseCommand{7}}},
      {"unpin cause +18446744073709551615", {UnpinCauseCommand{UINT64_MAX}}},
      {"pin \"cause\" \"3\"", {PinCauseCommand{3}}},
      {"pin tile 3,4", {PinCommand{tile(3, 4)}}},
      {"unpin ant 0:1", {UnpinCommand{entity(TargetKind::Ant, "0:1")}}},
      {"pin oxygen", {PinCommand{word("oxygen")}}},
  });
  const char* positive = "cause id must be a positive integer";
  // Zero is refused along with text, and a missing number counts as invalid, with an empty span at
  // the end of the line: 9 to 9 for "pin cause". Both verbs show the pin example, even when unpin
  // was typed.
  check_bad({
      {"pin cause 0", err(K::invalid_argument, 10, 11, positive, {"<record-id>"}, "pin cause 42")},
      {"pin cause", err(K::invalid_argument, 9, 9, positive, {"<record-id>"}, "pin cause 42")},
      {"pin cause x", err(K::invalid_argument, 10, 11, positive, {"<record-id>"}, "pin cause 42")},
      {"unpin cause ,",
       err(K::invalid_argument, 12, 13, positive, {"<record-id>"}, "pin cause 42")},
      {"pin cause 3 x", err(K::unexpected_token, 12, 13, TRAILING, {}, "pin cause 42")},
      {"unpin ant 0:1 x", err(K::unexpected_token, 14, 15, TRAILING, {}, "pin ant 0:1")},
  });
}

// A watch target is a habitat field, a whole subject, or one metric of a subject. Metric aliases
// depend on the kind: "health" on a brood is stored as "condition", whereas "HP" on a predator
// becomes "health".
TEST(ParseCommand, WatchAndUnwatch) {
  // These builders wrap the three target forms so that each row shows only what differs.
  auto field = [](std::string f) { return WatchTarget{WatchTarget::Field{f}}; };
  auto whole = [](Subject s) { return WatchTarget{WatchTarget::Entity{s}}; };
  auto metric = [](Subject s, std::string m) {
    return WatchTarget{WatchTarget::EntityMetric{s, m}};
  };
  check_good({
      {"watch oxygen", {WatchCommand{field("oxygen")}}},
      {"watch CO2", {WatchCommand{field("carbon-dioxide")}}},
      {"unwatch Depth", {UnwatchCommand{field("topology-depth")}}},
      {"watch ant 1:0", {WatchCommand{whole(entity(TargetKind::Ant, "1:0"))}}},
      {"watch ant 1:0 energy", {WatchCommand{metric(entity(TargetKind::Ant, "1:0"), "energy")}}},
      {"watch alates 4 UNITS", {WatchCommand{metric(entity(TargetKind::Item, "4"), "quantity")}}},
      {"watch queen 0:1 Species",
       {WatchCommand{metric(entity(TargetKind::Queen, "0:1"), "species")}}},
      {"unwatch predator 3 HP",
       {UnwatchCommand{metric(entity(TargetKind::Predator, "3"), "health")}}},
      {"watch \"brood\" \"5\" health",
       {WatchCommand{metric(entity(TargetKind::Brood, "5"), "condition")}}},
  });
  const std::initializer_list<std::string_view> stable = {"ant",    "brood",    "queen", "food",
                                                          "corpse", "predator", "item"};
  // The names come from the catalogue and not from a literal list, and are copied into a vector to
  // be passed as the expected words further down.
  std::vector<std::string_view> predator_metrics;
  for (auto m : watch_metric_names(TargetKind::Predator)) predator_metrics.push_back(m);
  // The example follows the typed verb for a missing argument or a trailing token, but a kind that
  // cannot be watched shows the watch example for both verbs, as the "unwatch entities 3" row
  // does.
  check_bad({
      {"watch", err(K::missing_argument, 5, 5, REQUIRED,
                    {"ant", "brood", "predator", "item", "oxygen"}, "watch predator 3 health")},
      {"unwatch |",
       err(K::missing_argument, 8, 9, REQUIRED, {"ant", "brood", "predator", "item", "oxygen"},
           "unwatch predator 3 health")},
      {"watch chamber 3",
       err(K::invalid_argument, 6, 13, "this subject has no stable live identity to watch", stable,
           "watch predator 3 health")},
      {"unwatch entities 3",
       err(K::invalid_argument, 8, 16, "this subject has no stable live identity to watch", stable,
           "watch predator 3 health")},
      {"watch ant", err(K::missing_argument, 9, 9, REQUIRED, {"<id>"}, "watch ant 1:0")},
      {"unwatch ant %", err(K::missing_argument, 12, 13, REQUIRED, {"<id>"}, "unwatch ant 1:0")},
      {"watch ant 1:0 energy x",
       err(K::unexpected_token, 21, 22, TRAILING, {}, "watch predator 3 health")},
      {"unwatch ant 1:0 ,",
       err(K::unexpected_token, 16, 17, TRAILING, {}, "unwatch predator 3 health")},
      {"watch oxygen now",
       err(K::unexpected_token, 13, 16, TRAILING, {}, "watch predator 3 health")},
  });
  // Lists too long to spell out above: compare the whole error with the catalogue's lists.
  auto tile_watch = parse_command("watch tile 3,4");
  // The error may be read only when parsing has failed, so the test must stop here if it
  // succeeded.
  ASSERT_FALSE(tile_watch.has_value());
  // A tile can be inspected but not watched. The word is treated as an unknown field, and the
  // span, 6 to 10, covers "tile" and not the coordinates.
  EXPECT_EQ(tile_watch.error(), CommandError::create(K::invalid_argument, 6, 10,
                                                     "unknown habitat field or watchable subject",
                                                     habitat_field_names(), "watch oxygen"));
  // The comparison above takes its words from the same function as the parser may, so a field lost
  // from the list could go unnoticed; the fixed count catches that.
  EXPECT_EQ(tile_watch.error().expected.size(), 12u);
  auto mood = parse_command("unwatch predator 3 mood");
  ASSERT_FALSE(mood.has_value());
  // The span covers only the metric, 19 to 23, because the subject before it was accepted. The
  // example is again the watch form although unwatch was typed.
  EXPECT_EQ(mood.error(), CommandError::create(K::invalid_argument, 19, 23,
                                               "this metric is not available for that subject",
                                               predator_metrics, "watch predator 3 health"));
  auto ant_metric = parse_command("watch ant 1:0 defense");
  ASSERT_FALSE(ant_metric.has_value());
  // The ant list is too long to write out, so its length and its two ends stand in for it. Adding
  // an ant metric means changing this count.
  EXPECT_EQ(ant_metric.error().expected.size(), 36u);
  EXPECT_EQ(ant_metric.error().expected.front(), "energy");
  EXPECT_EQ(ant_metric.error().expected.back(), "predator-assists");
}

// Overlay words match in any case, with hyphens or underscores, and through aliases such as "off"
// for none. The "x" after a rate is optional. The rows with 64 and 10000 sit on the upper limits,
// which are accepted.
TEST(ParseCommand, OverlayTimeAdvance) {
  check_good({
      {"overlay trail", {OverlayCommand{OverlayChoice::PheromoneTrail}}},
      {"overlay SOIL-STRESS", {OverlayCommand{OverlayChoice::SoilStress}}},
      {"overlay soil_stress", {OverlayCommand{OverlayChoice::SoilStress}}},
      {"overlay PHEROMONE_NEST", {OverlayCommand{OverlayChoice::PheromoneNest}}},
      {"overlay off", {OverlayCommand{OverlayChoice::None}}},
      {"overlay \"co2\"", {OverlayCommand{OverlayChoice::CarbonDioxide}}},
      {"time 64x", {TimeCommand{64.0f}}},
      {"time 64", {TimeCommand{64.0f}}},
      {"time 0.5x", {TimeCommand{0.5f}}},
      {"advance +10", {AdvanceCommand{10}}},
      {"advance 10000", {AdvanceCommand{10000}}},
  });
  const char* rate = "time rate must be between 0x and 64x";
  const char* count = "advance count must be between 1 and 10000 ticks";
  // Overlay and time look for a trailing token before they judge the value, so "time nonsense now"
  // reports "now" at 14 to 17. The rate suffix must be a lowercase "x", which is why "4X" fails,
  // and infinity is refused like 65. A missing advance count is an invalid argument, not a missing
  // one.
  check_bad({
      {"overlay foo bar", err(K::unexpected_token, 12, 15, TRAILING, {}, "overlay none")},
      {"time", err(K::missing_argument, 4, 4, REQUIRED, {"<rate>x"}, "time 4x")},
      {"time 65x", err(K::invalid_argument, 5, 8, rate, {"<rate>x"}, "time 4x")},
      {"time 4X", err(K::invalid_argument, 5, 7, rate, {"<rate>x"}, "time 4x")},
      {"time infx", err(K::invalid_argument, 5, 9, rate, {"<rate>x"}, "time 4x")},
      {"time -1x", err(K::invalid_argument, 5, 8, rate, {"<rate>x"}, "time 4x")},
      {"time 4x now", err(K::unexpected_token, 8, 11, TRAILING, {}, "time 4x")},
      {"time nonsense now", err(K::unexpected_token, 14, 17, TRAILING, {}, "time 4x")},
      {"advance", err(K::invalid_argument, 7, 7, count, {"<ticks>"}, "advance 10")},
      {"advance 0", err(K::invalid_argument, 8, 9, count, {"<ticks>"}, "advance 10")},
      {"advance 10001", err(K::invalid_argument, 8, 13, count, {"<ticks>"}, "advance 10")},
      {"advance x", err(K::invalid_argument, 8, 9, count, {"<ticks>"}, "advance 10")},
      {"advance ,", err(K::invalid_argument, 8, 9, count, {"<ticks>"}, "advance 10")},
      {"advance 10 now", err(K::unexpected_token, 11, 14, TRAILING, {}, "advance 10")},
      // The count is checked before the trailing argument.
      {"advance 0 now", err(K::invalid_argument, 8, 9, count, {"<ticks>"}, "advance 10")},
  });
  // These rows leave out the expected words and the example, which are the same for each and are
  // filled in by the loop below.
  const struct {
    const char* line;
    K kind;
    const char* message;
    uint64_t start, end;
  } overlay_bad[] = {
      {"overlay", K::missing_argument, "an argument is required", 7, 7},
      {"overlay ,", K::missing_argument, "an argument is required", 8, 9},
      {"overlay \"\"", K::invalid_argument, "unknown overlay field", 8, 10},
      {"overlay contamination", K::invalid_argument, "unknown overlay field", 8, 21},
      {"overlay trails2", K::invalid_argument, "unknown overlay field", 8, 15},
  };
  for (const auto& c : overlay_bad) {
    SCOPED_TRACE(c.line);
    auto got = parse_command(c.line);
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error(), CommandError::create(c.kind, c.start, c.end, c.message,
                                                overlay_expected_words(), "overlay none"));
  }
  // Fixes the number of words offered, which the loop cannot do because it compares the errors
  // with this same list.
  EXPECT_EQ(overlay_expected_words().size(), 14u);
}

// Leaving out the word is valid and has a meaning of its own: charts gives None, legend gives
// Toggle, and help and wiki give nullopt. The topic in help "" is an empty string, which is a
// different command from help alone.
TEST(ParseCommand, OptionalWordVerbs) {
  check_good({
      {"charts", {ChartsCommand{ChartSpan::None}}},
      {"charts Days", {ChartsCommand{ChartSpan::Days}}},
      {"charts \"MONTHS\"", {ChartsCommand{ChartSpan::Months}}},
      {"legend", {LegendCommand{LegendAction::Toggle}}},
      {"legend HIDE", {LegendCommand{LegendAction::Hide}}},
      {"legend show", {LegendCommand{LegendAction::Show}}},
      {"help", {HelpCommand{std::nullopt}}},
      {"help Overlay", {HelpCommand{"Overlay"}}},
      {"help \"\"", {HelpCommand{""}}},
      {"wiki", {WikiCommand{std::nullopt}}},
      {"wiki Brood", {WikiCommand{"Brood"}}},
  });
  const char* span = "chart span must be hours, days, or months";
  const char* legend = "legend action must be show or hide";
  // Charts judges its word before looking for more, so "charts weeks now" reports "weeks"; legend
  // does it the other way round. Toggling is what a bare legend does, and "legend toggle" is
  // refused. In "help | x" the token after the separator is reported, at 7 to 8, while in "help |"
  // it is the separator itself, at 5 to 6.
  check_bad({
      {"charts weeks",
       err(K::invalid_argument, 7, 12, span, {"hours", "days", "months"}, "charts days")},
      {"charts weeks now",
       err(K::invalid_argument, 7, 12, span, {"hours", "days", "months"}, "charts days")},
      {"charts days now", err(K::unexpected_token, 12, 15, TRAILING, {}, "charts days")},
      {"charts ,", err(K::unexpected_token, 7, 8, TRAILING, {}, "charts days")},
      {"legend toggle", err(K::invalid_argument, 7, 13, legend, {"show", "hide"}, "legend show")},
      // The trailing check comes before the word is validated.
      {"legend foo bar", err(K::unexpected_token, 11, 14, TRAILING, {}, "legend show")},
      {"legend <", err(K::unexpected_token, 7, 8, TRAILING, {}, "legend show")},
      {"help save extra", err(K::unexpected_token, 10, 15, TRAILING, {}, "help query")},
      {"help | x", err(K::unexpected_token, 7, 8, TRAILING, {}, "help query")},
      {"help |", err(K::unexpected_token, 5, 6, TRAILING, {}, "help query")},
      {"wiki a b", err(K::unexpected_token, 7, 8, TRAILING, {}, "wiki brood")},
      {"wiki =", err(K::unexpected_token, 5, 6, TRAILING, {}, "wiki brood")},
  });
}

// The stored name has its quotes removed and its escapes resolved, so a typed a\"b becomes a"b. An
// empty quoted name is accepted at this stage.
TEST(ParseCommand, SaveAndLoad) {
  check_good({
      {"save \"founding-colony\"", {SaveCommand{"founding-colony"}}},
      {"LOAD \"a\"", {LoadCommand{"a"}}},
      {"save \"a\\\"b\"", {SaveCommand{"a\"b"}}},
      {"save \"\"", {SaveCommand{""}}},
  });
  const char* quoted = "save/load names must be double-quoted";
  const std::string example = "save \"founding-colony\"";
  // A bare name is refused even if it is a single word. A missing name is reported in the same
  // way, with an empty span at the end: 4 to 4 for "save". Load shows the save example too.
  check_bad({
      {"save founding", err(K::invalid_argument, 5, 13, quoted, {"\"name\""}, example)},
      {"save", err(K::invalid_argument, 4, 4, quoted, {"\"name\""}, example)},
      {"load a", err(K::invalid_argument, 5, 6, quoted, {"\"name\""}, example)},
      {"load ,", err(K::invalid_argument, 5, 6, quoted, {"\"name\""}, example)},
      {"load \"a\" b", err(K::unexpected_token, 9, 10, TRAILING, {}, example)},
  });
}

// Verbs whose grammars are separate still reach them: never an unknown-verb error.
TEST(ParseCommand, GrammarVerbsAreRecognised) {
  // Each line lacks what its verb needs, so all of them must fail. Only the kind of error is
  // checked, since the exact errors belong to the separate grammars; it is enough that the verb
  // was recognised.
  for (const char* line : {"query", "setup", "settings ,", "mark", "food", "tile", "introduce",
                           "weather", "upgrade", "colony"}) {
    SCOPED_TRACE(line);
    auto got = parse_command(line);
    ASSERT_FALSE(got.has_value());
    EXPECT_NE(got.error().kind, K::unknown_verb);
    EXPECT_NE(got.error().kind, K::missing_verb);
  }
}

// Calls the number reader directly, without parse_command, to test its limits and the example that
// the caller hands in.
TEST(ParseCommand, ColonyNumber) {
  const std::string example = "colony found 42";
  const char* message = "colony value must be a non-negative integer";
  // The result of tokenize is dereferenced unchecked, so a line passed to read must have its
  // quotes closed.
  auto read = [&](std::string_view line) { return parse_colony_number(*tokenize(line), example); };
  EXPECT_EQ(*read("colony found 42"), 42u);
  EXPECT_EQ(*read("colony found +18446744073709551615"), UINT64_MAX);
  // The last row is UINT64_MAX plus one; it must be refused, not wrapped round to 0. A minus sign
  // is refused with the whole "-1" in the span, 13 to 15, and a separator in the number's place is
  // reported where it stands.
  const struct {
    const char* line;
    uint64_t start, end;
  } bad[] = {{"colony found", 12, 12},
             {"colony found ,", 13, 14},
             {"colony found -1", 13, 15},
             {"colony found 18446744073709551616", 13, 33}};
  for (const auto& c : bad) {
    SCOPED_TRACE(c.line);
    auto got = read(c.line);
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error(),
              err(K::invalid_argument, c.start, c.end, message, {"<number>"}, example));
  }
}

}  // namespace
}  // namespace velmora::command
