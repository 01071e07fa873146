/*
 * Pins the upgrade command: which words name each upgrade kind, what buy and place require, the
 * exact errors and the canonical text. Both actions produce the same UpgradeCommand type, and
 * place also fills in a coordinate. Kind words are tried one at a time through the buy helper,
 * while the other cases are grouped in tables.
 */
#include "upgrade_grammar.h"

#include <gtest/gtest.h>

#include "parse_cases.h"

namespace velmora::command {
namespace {

using namespace testing_cases;
using K = CommandErrorKind;

constexpr std::string_view BUY_EXAMPLE = "upgrade buy feeder";
// Shown for an unknown action and for extra text after a placement. The other upgrade errors use
// the buy example, apart from a missing coordinate, which brings its own.
constexpr std::string_view PLACE_EXAMPLE = "upgrade place humidifier 42,76";
using testing_cases::REQUIRED;
using testing_cases::TRAILING;

// Leaves x and y at their defaults, as buying takes no position.
TerminalCommand buy(UpgradeKind kind) {
  return TerminalCommand{UpgradeCommand{.action = UpgradeAction::Buy, .kind = kind}};
}

TEST(UpgradeGrammar, EveryKindWord) {
  // Each kind answers to its main name, to its number from 1 to 6 and in most rows to a longer or
  // joined alias, in any case.
  const struct {
    const char* word;
    UpgradeKind kind;
  } cases[] = {
      {"feeder", UpgradeKind::Feeder},
      {"Seed-Feeder", UpgradeKind::Feeder},
      {"1", UpgradeKind::Feeder},
      {"heater", UpgradeKind::Heater},
      {"heater-mat", UpgradeKind::Heater},
      {"2", UpgradeKind::Heater},
      {"HUMIDIFIER", UpgradeKind::Humidifier},
      {"3", UpgradeKind::Humidifier},
      {"time-lapse", UpgradeKind::TimeLapse},
      {"timelapse", UpgradeKind::TimeLapse},
      {"4", UpgradeKind::TimeLapse},
      {"goggles", UpgradeKind::Goggles},
      {"pheromone-goggles", UpgradeKind::Goggles},
      {"5", UpgradeKind::Goggles},
      {"thermal", UpgradeKind::Thermal},
      {"thermal-view", UpgradeKind::Thermal},
      {"6", UpgradeKind::Thermal},
  };
  for (const auto& c : cases) check_good({{std::string("upgrade buy ") + c.word, buy(c.kind)}});
}

TEST(UpgradeGrammar, Accepted) {
  check_good({
      {"UPGRADE Place humidifier 42,76",
       TerminalCommand{UpgradeCommand{
           .action = UpgradeAction::Place, .kind = UpgradeKind::Humidifier, .x = 42, .y = 76}}},
  });
}

TEST(UpgradeGrammar, Refused) {
  // Listed in full for an unknown kind. When the kind is absent, the error suggests only the first
  // three.
  const auto all = {"feeder", "heater", "humidifier", "time-lapse", "goggles", "thermal"};
  const std::vector<std::string_view> kinds(all.begin(), all.end());
  // With both words wrong, "upgrade sell heaters" blames the kind at 13-20, and the action at 8-12
  // is blamed only once the kind is valid. Buy takes no coordinate, so in "upgrade buy feeder 1,1"
  // the first 1, at 19-20, is already the unexpected token.
  check_bad({
      {"upgrade", err(K::missing_argument, 7, 7, REQUIRED, {"buy", "place"}, BUY_EXAMPLE)},
      {"upgrade buy",
       err(K::missing_argument, 11, 11, REQUIRED, {"feeder", "heater", "humidifier"}, BUY_EXAMPLE)},
      {"upgrade buy |",
       err(K::missing_argument, 12, 13, REQUIRED, {"feeder", "heater", "humidifier"}, BUY_EXAMPLE)},
      {"upgrade buy 0",
       CommandError::create(K::invalid_argument, 12, 13, "unknown upgrade", kinds, BUY_EXAMPLE)},
      // The kind is read before the action.
      {"upgrade sell heaters",
       CommandError::create(K::invalid_argument, 13, 20, "unknown upgrade", kinds, BUY_EXAMPLE)},
      {"upgrade sell feeder", err(K::invalid_argument, 8, 12, "upgrade action must be buy or place",
                                  {"buy", "place"}, PLACE_EXAMPLE)},
      {"upgrade place feeder",
       err(K::missing_argument, 20, 20, REQUIRED, {"x,y"}, "mark excavate rect 281,94 295,102")},
      {"upgrade buy feeder 1,1", err(K::unexpected_token, 19, 20, TRAILING, {}, BUY_EXAMPLE)},
      {"upgrade place feeder 1,1 2", err(K::unexpected_token, 25, 26, TRAILING, {}, PLACE_EXAMPLE)},
  });
}

TEST(UpgradeGrammar, CanonicalText) {
  // Numbers and aliases print as the main name: 4 becomes time-lapse and Seed-Feeder becomes
  // feeder.
  check_rendered({
      {"upgrade buy 4", "upgrade buy time-lapse"},
      {"upgrade buy Seed-Feeder", "upgrade buy feeder"},
      {"UPGRADE PLACE 3 \"42,76\"", "upgrade place humidifier 42,76"},
  });
}

}  // namespace
}  // namespace velmora::command
