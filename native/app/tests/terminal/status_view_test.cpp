/*
 * Tests the reply that status_view builds from a frame, an optional world mode and a localiser,
 * along with health_summary and fallen_colony_days. Frames come from FrameFixture, are adjusted by
 * hand where a test needs it, and pass through status(). Two outcomes are covered: the
 * informational body, and the warning for a frame that has no ants after tick 0. Where tr()
 * supplies the expected text, the wording may change without breaking a test; the literal parts
 * may not.
 */
#include "status_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "frame_fixture.h"
#include "view_test_support.h"

namespace velmora::app {
namespace {

using records::AntClass;
using records::AntView;
using records::FrameSnapshot;
using records::ReplySeverity;
using records::TerminalReply;
using sim::WorldMode;
using testing_support::ant_at;
using testing_support::builtin;
using testing_support::FrameFixture;
using testing_support::tr;

// A NaN compares false with everything, so it can neither become a minimum by a less-than test nor
// fall below a threshold.
constexpr float STATUS_NAN = std::numeric_limits<float>::quiet_NaN();

// The defaults describe a fully healthy ant with no burden, so a test names only the values it
// depends on.
AntView ant_of(AntClass ant_class, float health = 1.0f, float bioburden = 0.0f) {
  AntView ant = ant_at(0, 1);
  ant.ant_class = ant_class;
  ant.health = health;
  ant.bioburden = bioburden;
  return ant;
}

// Leaving out the mode is a case of its own: the body then shows the legacy sandbox text, and days
// are counted as in Sandbox.
TerminalReply status(const FrameSnapshot& frame, std::optional<WorldMode> mode = std::nullopt) {
  return status_view(command::StatusCommand{}, frame, mode, builtin());
}

// A provisional text with its one placeholder filled by the grouped day count.
std::string with_days(std::string_view key, uint64_t days) {
  std::string text = tr(key);
  const size_t at = text.find("{days}");
  // 6 is the length of "{days}". A text without the placeholder is returned unchanged, and 1000
  // goes in as "1,000".
  if (at != std::string::npos) text.replace(at, 6, builtin().format_integer(days));
  return text;
}

TEST(StatusView, TheWholeBody) {
  FrameSnapshot frame =
      FrameFixture(64, 32).ant(ant_of(AntClass::Forager, 0.165f, 0.6f)).tick(500).build();
  // The fields are set independently of the ants and need not agree with them: Population prints
  // 1,234 from this field, while the health and class lines are worked out from the single ant.
  frame.population = 1234;
  frame.granary = 5;
  frame.observation_points = 0;
  // Bits 31, 4 and 1 are set, so the owned count is 3. It is a count of bits, not the value of the
  // mask, and the top bit has to be included.
  frame.upgrades_owned = 0b1000'0000'0000'0000'0000'0000'0001'0010u;
  frame.placed_upgrades = 2;
  frame.winters_survived = 1;
  frame.eggs_laid = 10000;
  frame.workers_eclosed = 3;
  frame.deaths = 4;
  frame.food_gathered = 5;
  const TerminalReply reply = status(frame, WorldMode::Real);
  EXPECT_EQ(reply.title, tr("terminal.status.title"));
  EXPECT_EQ(reply.canonical, "status");
  EXPECT_EQ(reply.severity, ReplySeverity::Informational);
  // The one ant's health is 16.5000006...%: the mean, summed and scaled in 32 bits, is exactly
  // 16.5 and rounds to even; the minimum, scaled in 64 bits, is above the half and rounds up.
  EXPECT_EQ(reply.body, "Mode=" + tr("terminal.status.mode_real") +
                            " / Species=Black garden ant / Population=1,234 / Granary=5 / "
                            "Observation points=0\n"
                            "Health: mean 16% / minimum 17% / impaired 1 / mean burden 60% / "
                            "high burden 0\n"
                            "Classes:\nForager: 1\n"
                            "Upgrades owned=3 placed=2 / Winters=1\n"
                            "Lifetime: Eggs=10,000 Workers=3 Deaths=4 Food=5");
}

// Both limits are strict: health counts as impaired below 0.6f, burden as high above it. The
// second case uses the nearest floats on either side, which still print as 60%. One NaN spoils the
// mean but not the minimum, which comes from the other ant. Healths of 1.5 and 1.2 average 135%,
// yet the minimum is capped at 100%.
TEST(StatusView, HealthSummaryEdges) {
  const struct {
    const char* name;
    std::vector<AntView> ants;
    const char* line;
  } cases[] = {
      {"0.6 is not impaired, its burden not high",
       {ant_of(AntClass::Nurse, 0.6f, 0.6f)},
       "mean 60% / minimum 60% / impaired 0 / mean burden 60% / high burden 0"},
      {"just under and just over 0.6",
       {ant_of(AntClass::Nurse, 0.59999996f, 0.6000001f)},
       "mean 60% / minimum 60% / impaired 1 / mean burden 60% / high burden 1"},
      {"NaN never sets the minimum nor counts as impaired",
       {ant_of(AntClass::Nurse, STATUS_NAN, 0.0f), ant_of(AntClass::Nurse, 0.8f, 0.0f)},
       "mean NaN% / minimum 80% / impaired 0 / mean burden 0% / high burden 0"},
      {"all above 1 show a minimum of 100",
       {ant_of(AntClass::Nurse, 1.5f, 0.0f), ant_of(AntClass::Nurse, 1.2f, 0.0f)},
       "mean 135% / minimum 100% / impaired 0 / mean burden 0% / high burden 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(health_summary(c.ants, builtin()), c.line);
  }
}

TEST(StatusView, ClassRowsFollowTheirLabels) {
  FrameFixture fixture(64, 32);
  // The ants are added in a different order from the expected rows, which are sorted by label with
  // the two nurses merged into one row.
  for (AntClass c : {AntClass::Queen, AntClass::Nurse, AntClass::Forager, AntClass::Nurse})
    fixture.ant(ant_of(c));
  const std::string body = status(fixture.build()).body;
  // The match runs from the heading to the upgrades line, so an extra row anywhere between them,
  // such as one for a class with no ants, would fail.
  EXPECT_NE(body.find("\nClasses:\nForager: 1\nNurse: 2\nQueen: 1\nUpgrades owned=0 "),
            std::string::npos)
      << body;
}

TEST(StatusView, ModeText) {
  // One living ant keeps the frame on the normal path; without it, a later tick would give the
  // fallen-colony text, which has no mode line.
  const FrameSnapshot frame = FrameFixture(64, 32).ant(ant_of(AntClass::Nurse)).build();
  const struct {
    std::optional<WorldMode> mode;
    const char* key;
  } cases[] = {{std::nullopt, "terminal.status.legacy_sandbox"},
               {WorldMode::Sandbox, "terminal.status.mode_sandbox"},
               {WorldMode::Real, "terminal.status.mode_real"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_TRUE(status(frame, c.mode).body.starts_with("Mode=" + tr(c.key) + " / "));
  }
}

TEST(StatusView, NoAntsAtTheFirstTickIsNotAFall) {
  const TerminalReply reply = status(FrameFixture(64, 32).tick(0).build());
  EXPECT_EQ(reply.severity, ReplySeverity::Informational);
  // With no ants the class list is empty but its heading stays, which leaves a blank line before
  // the upgrades.
  EXPECT_NE(reply.body.find("\nHealth: " + tr("terminal.status.no_live_ants") +
                            "\nClasses:\n\nUpgrades owned=0 "),
            std::string::npos)
      << reply.body;
}

TEST(StatusView, FallenColonyCountsTheDaysItLived) {
  // Ticks in one day when the mode is Sandbox or absent. A Real day is 60 times as long, 864,000
  // ticks, so the same 14,400 ticks make one day in the first case and none in Real. Partial days
  // are dropped: 3 * 14,400 - 1 = 43,199 ticks is 2 days. Only a count of exactly 1 uses the
  // ".one" text; 0 uses ".other".
  constexpr uint64_t DAY = 14'400;
  const struct {
    std::optional<WorldMode> mode;
    uint64_t tick;
    uint64_t days;
    const char* key;
  } cases[] = {
      {std::nullopt, 1, 0, "terminal.status.extinct_body.other"},
      {std::nullopt, DAY, 1, "terminal.status.extinct_body.one"},
      {WorldMode::Sandbox, 3 * DAY - 1, 2, "terminal.status.extinct_body.other"},
      {WorldMode::Real, DAY, 0, "terminal.status.extinct_body.other"},
      {WorldMode::Real, 60 * DAY, 1, "terminal.status.extinct_body.one"},
      {WorldMode::Real, 60 * DAY * 1000, 1000, "terminal.status.extinct_body.other"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "tick=" << c.tick);
    EXPECT_EQ(fallen_colony_days(c.tick, c.mode), c.days);
    const TerminalReply reply = status(FrameFixture(64, 32).tick(c.tick).build(), c.mode);
    EXPECT_EQ(reply.title, tr("terminal.status.extinct"));
    EXPECT_EQ(reply.severity, ReplySeverity::Warning);
    EXPECT_EQ(reply.canonical, "status");
    EXPECT_EQ(reply.body, with_days(c.key, c.days));
  }
}

}  // namespace
}  // namespace velmora::app
