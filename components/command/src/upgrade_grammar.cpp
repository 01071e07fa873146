// upgrade buy <kind> | upgrade place <kind> <x,y>
// The kind is read before the action word is looked at, so an unknown kind wins over an unknown
// action.

#include "upgrade_grammar.h"

#include "canonical_text.h"
#include "token_access.h"
#include "verb_grammars.h"

namespace velmora::command {
namespace {

using K = CommandErrorKind;

constexpr std::string_view BUY_EXAMPLE = "upgrade buy feeder";
constexpr std::string_view PLACE_EXAMPLE = "upgrade place humidifier 42,76";

// One accepted spelling of a kind. Several entries may share a kind, which is how aliases and
// digits work.
struct UpgradeWord {
  std::string_view word;
  UpgradeKind kind;
};

// Entries must be lower case, since upgrade_kind compares exactly with a word that was already
// folded. Parsing accepts all of these spellings, while format_upgrade writes only the names in
// KIND_NAMES.
constexpr UpgradeWord UPGRADE_WORDS[] = {
    {"feeder", UpgradeKind::Feeder},
    {"seed-feeder", UpgradeKind::Feeder},
    {"1", UpgradeKind::Feeder},
    {"heater", UpgradeKind::Heater},
    {"heater-mat", UpgradeKind::Heater},
    {"2", UpgradeKind::Heater},
    {"humidifier", UpgradeKind::Humidifier},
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

// The canonical word of each kind, by value; index 0 is no kind.
constexpr std::string_view KIND_NAMES[] = {"unknown",    "feeder",  "heater", "humidifier",
                                           "time-lapse", "goggles", "thermal"};

// Returns the kind of the first matching entry, so a spelling listed twice would take its earlier
// meaning.
std::optional<UpgradeKind> upgrade_kind(std::string_view word) {
  for (const UpgradeWord& k : UPGRADE_WORDS)
    if (k.word == word) return k.kind;
  return std::nullopt;
}

}  // namespace

Result<TerminalCommand, CommandError> parse_upgrade(const TokenList& tokens) {
  // Only the presence of the action is tested at this point; its value is compared after the kind
  // is known. As a result "upgrade sell" is reported as a missing kind, and "upgrade sell feeder"
  // as a wrong action.
  const auto action = lowercase_token(token_at(tokens, 1));
  if (!action) return Fail{missing_argument_error(tokens, 1, {"buy", "place"}, BUY_EXAMPLE)};
  const auto word = lowercase_token(token_at(tokens, 2));
  if (!word)
    return Fail{missing_argument_error(tokens, 2, {"feeder", "heater", "humidifier"}, BUY_EXAMPLE)};
  const auto kind = upgrade_kind(*word);
  // The error offers one canonical word per kind and leaves out the aliases and digits that are
  // accepted as well.
  if (!kind)
    return Fail{argument_error(
        tokens, 2, K::invalid_argument, "unknown upgrade",
        {"feeder", "heater", "humidifier", "time-lapse", "goggles", "thermal"}, BUY_EXAMPLE)};
  if (*action == "buy") {
    // Buying takes no position, so "upgrade buy feeder 42,76" is refused at token 3, the 42.
    if (auto end = expect_end(tokens, 3, BUY_EXAMPLE); !end) return Fail{end.error()};
    // No coordinate is set for a purchase, and format_upgrade does not read x or y for this
    // action.
    return TerminalCommand{UpgradeCommand{.action = UpgradeAction::Buy, .kind = *kind}};
  }
  if (*action == "place") {
    auto at = parse_coordinate(tokens, 3);
    if (!at) return Fail{at.error()};
    // The end check starts after the tokens the coordinate used: 42,76 lexes to three, so with
    // used at 3 nothing may remain at token 6.
    if (auto end = expect_end(tokens, 3 + at->used, PLACE_EXAMPLE); !end) return Fail{end.error()};
    return TerminalCommand{
        UpgradeCommand{.action = UpgradeAction::Place, .kind = *kind, .x = at->x, .y = at->y}};
  }
  // Reached only with a valid kind and an action that is neither buy nor place, so the error
  // points back at token 1.
  return Fail{argument_error(tokens, 1, K::invalid_argument, "upgrade action must be buy or place",
                             {"buy", "place"}, PLACE_EXAMPLE)};
}

// Writes one fixed spelling whatever was typed, so "upgrade Buy heater-mat" comes back as "upgrade
// buy heater".
std::string format_upgrade(const UpgradeCommand& upgrade) {
  const auto k = static_cast<size_t>(upgrade.kind);
  // A value beyond the table falls back to "unknown" instead of stopping the program as
  // material_word does. That word is not in UPGRADE_WORDS, so such a text would not parse again.
  const std::string_view name = k < std::size(KIND_NAMES) ? KIND_NAMES[k] : KIND_NAMES[0];
  if (upgrade.action == UpgradeAction::Buy) return "upgrade buy " + std::string(name);
  return "upgrade place " + std::string(name) + " " + format_pair(upgrade.x, upgrade.y);
}

}  // namespace velmora::command
