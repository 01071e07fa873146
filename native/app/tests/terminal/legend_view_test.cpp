/*
 * Drives the legend command from text and checks two results together: the reply and the
 * visibility flag, which the caller owns and the command updates in place. The full legend is
 * verified by its line count and by chosen lines at fixed positions. A command of another kind
 * must yield no reply and leave the flag as it was.
 */
#include "legend_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_parser.h"
#include "view_test_support.h"

namespace velmora::app {
namespace {

using records::ReplySeverity;
using records::TerminalReply;
using testing_support::builtin;

// An empty result can mean a parse failure or a command the legend does not handle. The
// expectation records the first case as a test failure, so the two cannot be confused.
std::optional<TerminalReply> run(std::string_view line, bool& visible) {
  const auto command = command::parse_command(line);
  EXPECT_TRUE(command) << line;
  if (!command) return std::nullopt;
  return run_legend_command(*command, visible, builtin());
}

// Blank lines are kept because the legend uses them as separators and the tests address lines by
// position: "a\n\nb" gives three entries.
std::vector<std::string> lines_of(const std::string& body) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t nl = body.find('\n'); nl != std::string::npos; nl = body.find('\n', start)) {
    lines.push_back(body.substr(start, nl - start));
    start = nl + 1;
  }
  // The text after the last newline has no terminator of its own, so it is added here; an empty
  // body therefore counts as one empty line.
  lines.push_back(body.substr(start));
  return lines;
}

TEST(LegendView, ShowsTheWholeLegend) {
  bool visible = false;
  const auto reply = run("legend", visible);
  ASSERT_TRUE(reply);
  EXPECT_TRUE(visible);
  EXPECT_EQ(reply->title, "Legend");
  EXPECT_EQ(reply->severity, ReplySeverity::Informational);
  EXPECT_EQ(reply->canonical, "legend");

  const std::vector<std::string> lines = lines_of(reply->body);
  ASSERT_EQ(lines.size(), 54u);
  const std::string rule(63, '=');
  // Headings, separators and the first or last entries of groups are pinned, so a line added or
  // dropped in a group shifts the ones after it and shows up here.
  const struct {
    size_t line;  // from 1
    std::string text;
  } expected[] = {
      {1, rule},
      {2, "GLYPH LEGEND"},
      {3, ""},
      {4, "TERRAIN"},
      {5, "- Air"},
      {14, "- Water"},
      {15, ""},
      {16, "COLONY CLASSES"},
      {17, "- Queen"},
      {21, "- Guard"},
      {23, "- Sanitation"},
      {24, ""},
      {25, "ITEMS & BROOD"},
      {26, "- Egg"},
      {35, "- Midden site"},
      {39, "- Green Woodpecker"},
      {40, ""},
      {41, "SIGNALS"},
      {42, "- Trail (Moss)"},
      {47, "- Waterlogged"},
      {48, ""},
      {49, rule},
      {50, "KEYS & COMMANDS (compact)"},
      {51, "Pan: right-drag / configured keys / Zoom: wheel / Recentre: configured key"},
      {52, "Click: inspect / Left-drag ant/object: lift and place / T then 1-8: physical tools"},
      {53, "inspect | follow | query | watch | overlay | why | explain | status"},
      {54, "relocate | mark | tile | food | introduce predator|disease|hazard | weather (Sandbox)"},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(testing::Message() << "line " << e.line);
    EXPECT_EQ(lines[e.line - 1], e.text);
  }
}

TEST(LegendView, ToggleShowAndHide) {
  // The bare command flips the flag, while show and hide set it outright and give the same reply
  // when it already has that value.
  const struct {
    bool visible_before;
    const char* line;
    bool visible_after;
  } cases[] = {
      {false, "legend", true},     {true, "legend", false},      {false, "legend show", true},
      {true, "legend show", true}, {true, "legend hide", false}, {false, "legend hide", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.line << " from " << c.visible_before);
    bool visible = c.visible_before;
    const auto reply = run(c.line, visible);
    ASSERT_TRUE(reply);
    EXPECT_EQ(visible, c.visible_after);
    EXPECT_EQ(reply->title, "Legend");
    EXPECT_EQ(reply->canonical, c.line);
    EXPECT_EQ(reply->severity, ReplySeverity::Informational);
    if (c.visible_after) {
      EXPECT_EQ(lines_of(reply->body).size(), 54u);
    } else {
      EXPECT_EQ(reply->body, "Legend hidden");
    }
  }
}

TEST(LegendView, OtherCommandsAreNotAnswered) {
  // The flag starts as true so that an unwanted toggle or hide would be visible afterwards.
  bool visible = true;
  EXPECT_FALSE(run("settings", visible));
  EXPECT_TRUE(visible);
}

}  // namespace
}  // namespace velmora::app
