/*
 * Checks the text that commands, rates, words and subjects are written back as. Some tests call
 * the formatting helpers directly, while the table tests in the middle parse a typed line and
 * compare fmt() with the expected canonical line. One of these also parses the canonical line
 * again and requires an equal command, which is the property the quoting rules exist to keep. The
 * tests share no state and can run in any order.
 */
#include "canonical_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "command_parser.h"
#include "test_printers.h"

namespace velmora::command {
namespace {

// Rates are written with at most three decimals and no trailing zeros. 0.0625 lies exactly between
// 0.062 and 0.063 and goes to the even digit, 0.062. 1.2345f is stored slightly above its decimal,
// so it is no tie and rounds up to 1.235. The sign survives on zero, infinity and NaN.
TEST(CanonicalText, FormatRate) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {4.0f, "4"},
      {0.5f, "0.5"},
      {1.2345f, "1.235"},
      {1.23456f, "1.235"},
      {100.0f, "100"},
      {0.0f, "0"},
      {64.0f, "64"},
      {10.5f, "10.5"},
      // The float value widened exactly, ties to even: not what the decimal suggests.
      {0.0625f, "0.062"},
      {1.0625f, "1.062"},
      {0.0004f, "0"},
      {-0.0f, "-0"},
      {inf, "inf"},
      {-inf, "-inf"},
      {nan, "nan"},
      {-nan, "-nan"},
      {1e10f, "10000000000"},
  };
  for (const auto& c : cases) {
    // One loop checks the whole table, so the trace is what names the failing row.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(format_rate(c.value), c.text);
  }
}

// Inside quotes only the quote and the backslash are escaped; a newline is kept as it is.
TEST(CanonicalText, QuotingKeepsValuesIntact) {
  EXPECT_EQ(quote_text("a\"b"), "\"a\\\"b\"");
  EXPECT_EQ(quote_text("a\\b"), "\"a\\\\b\"");
  EXPECT_EQ(quote_text("a\nb"), "\"a\nb\"");
  EXPECT_EQ(quote_text(""), "\"\"");
  // The first character is held to a stricter rule than the rest: "\xc3\xa9" and "\vx" need
  // quotes, while "a\xc3\xa9" and "v\vx" stay bare. Separators, spaces and double quotes force
  // quoting wherever they stand. A backslash does not, since it is an escape only within quotes.
  const struct {
    const char* text;
    bool bare;
  } cases[] = {
      {"oxygen", true},    {"W-04f2", true}, {"a\\b", true},  {"v\vx", true},  {"a\xc3\xa9", true},
      {"", false},         {"a b", false},   {"x|y", false},  {"1,2", false},  {"<", false},
      {"a=b", false},      {"5%", false},    {"q\"", false},  {"\"q", false},  {"\vx", false},
      {"\xc3\xa9", false}, {"\x7f", false},  {"a\tb", false}, {"a\rb", false}, {"a\fb", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(reads_as_one_word(c.text), c.bare);
    // Ties the two helpers together: text that reads as one word is written unchanged, and the
    // rest exactly as quote_text writes it.
    EXPECT_EQ(canonical_word(c.text), c.bare ? std::string(c.text) : quote_text(c.text));
  }
}

// Verbs, kinds and fixed words come out in lower case with aliases replaced, so "CO2" becomes
// "carbon-dioxide" and "alates" becomes "item". Free text such as ids, reasons and help topics
// keeps its case. Numbers lose a plus sign and leading zeros: "+010" becomes 10. Save and load
// names stay quoted even when one bare word would do, because the parser refuses them unquoted.
TEST(CanonicalText, NormalisesWhatWasTyped) {
  const struct {
    const char* line;
    const char* canonical;
  } cases[] = {
      {"inspect Ant 0:1", "inspect ant 0:1"},
      {"inspect ant W-04f2", "inspect ant W-04f2"},
      {"INSPECT tile +010 , 12", "inspect tile 10,12"},
      {"follow QUEEN W-1", "follow queen W-1"},
      {"relocate Brood 17 \"10,12\"", "relocate brood 17 10,12"},
      {"  acts  ", "acts"},
      {"Log", "log"},
      {"status", "status"},
      {"MINIMAP", "minimap"},
      {"charts", "charts"},
      {"charts MONTHS", "charts months"},
      {"charts \"hours\"", "charts hours"},
      {"watch CO2", "watch carbon-dioxide"},
      {"watch ant 1:0 Starving_Ticks", "watch ant 1:0 starving-ticks"},
      {"unwatch alates 4", "unwatch item 4"},
      {"unwatch predators 3 HP", "unwatch predator 3 health"},
      {"overlay trail", "overlay pheromone-trail"},
      {"overlay PHEROMONE_NEST", "overlay pheromone-nest"},
      {"overlay off", "overlay none"},
      {"overlay pheromone", "overlay trails"},
      {"overlay paths", "overlay activity"},
      {"overlay topology-depth", "overlay depth"},
      {"time 4.000x", "time 4x"},
      {"time 0.5", "time 0.5x"},
      {"time 1.23456x", "time 1.235x"},
      {"time 1.2345x", "time 1.235x"},
      {"time 0.0625x", "time 0.062x"},
      {"time 0.0004x", "time 0x"},
      {"time -0x", "time -0x"},
      {"advance +0010", "advance 10"},
      {"why ant 0:1", "why ant 0:1"},
      {"WHY Ant 0:1 Death", "why ant 0:1 Death"},
      {"why tile 3,4 \"changed-task\"", "why tile 3,4 changed-task"},
      {"explain \"42\"", "explain 42"},
      {"pin CAUSE +007", "pin cause 7"},
      {"unpin cause 9", "unpin cause 9"},
      {"pin oxygen", "pin oxygen"},
      {"unpin Corpses 3", "unpin corpse 3"},
      {"help", "help"},
      {"HELP Overlay", "help Overlay"},
      {"wiki Brood", "wiki Brood"},
      {"save \"founding-colony\"", "save \"founding-colony\""},
      {"save \"a\\\"b\"", "save \"a\\\"b\""},
      {"load \"a\\\\b\"", "load \"a\\\\b\""},
      {"save \"\\q\\n\"", "save \"q\n\""},
      {"legend", "legend"},
      {"legend SHOW", "legend show"},
      {"legend \"Hide\"", "legend hide"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    auto got = parse_command(c.line);
    // Stops at a line that fails to parse, as got holds no command to format then.
    ASSERT_TRUE(got.has_value()) << testing::PrintToString(got.error());
    EXPECT_EQ(got->fmt(), c.canonical);
  }
}

// Values typed in quotes that would read back differently when bare stay quoted, so the front
// door, which executes the canonical text, acts on the command the user typed.
TEST(CanonicalText, QuotesValuesThatWouldReadBackDifferently) {
  // An empty value must keep its quotes or it would vanish from the line. The "\\x" row goes the
  // other way: its value is a backslash and an x, which reads the same bare, so the quotes are
  // dropped.
  const struct {
    const char* line;
    const char* canonical;
  } cases[] = {
      {"why ant 0:1 \"\"", "why ant 0:1 \"\""},
      {"help \"\"", "help \"\""},
      {"wiki \"a b\"", "wiki \"a b\""},
      {"explain \"x|y\"", "explain \"x|y\""},
      {"inspect ant \"1:2 | x\"", "inspect ant \"1:2 | x\""},
      {"pin brood \"\\\"q\"", "pin brood \"\\\"q\""},
      {"why \"\xc3\xa9t\xc3\xa9\"", "why \"\xc3\xa9t\xc3\xa9\""},
      {"why a\xc3\xa9", "why a\xc3\xa9"},
      {"help \"\\\\x\"", "help \\x"},
      {"follow ant \"0:1%\"", "follow ant \"0:1%\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    auto got = parse_command(c.line);
    ASSERT_TRUE(got.has_value()) << testing::PrintToString(got.error());
    const std::string text = got->fmt();
    EXPECT_EQ(text, c.canonical);
    // The expected text alone could be wrong in the table; parsing it again proves that it still
    // means the same command.
    auto again = parse_command(text);
    ASSERT_TRUE(again.has_value()) << testing::PrintToString(again.error());
    EXPECT_TRUE(*again == *got);
  }
}

// Subjects are built directly here, without the parser, so "Oxygen" keeps its capital. An empty
// word or id is written as a pair of quotes, which keeps its place in the line, and the tile row
// covers both ends of the coordinate range.
TEST(CanonicalText, SubjectForms) {
  EXPECT_EQ((Subject{Subject::Entity{TargetKind::Item, "4"}}.fmt()), "item 4");
  EXPECT_EQ((Subject{Subject::Tile{0, 65535}}.fmt()), "tile 0,65535");
  EXPECT_EQ((Subject{Subject::Word{"Oxygen"}}.fmt()), "Oxygen");
  EXPECT_EQ((Subject{Subject::Word{""}}.fmt()), "\"\"");
  EXPECT_EQ((Subject{Subject::Entity{TargetKind::Ant, ""}}.fmt()), "ant \"\"");
}

}  // namespace
}  // namespace velmora::command
