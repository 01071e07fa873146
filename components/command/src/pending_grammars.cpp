// Verbs whose argument grammars are not built yet. Until each arrives, its verb is refused with
// that grammar's error for a form it does not know, on the first argument. A grammar's own file
// replaces its entry here.

#include "token_access.h"
#include "verb_grammars.h"

namespace velmora::command {
namespace {

Result<TerminalCommand, CommandError> refuse(const TokenList& tokens, std::string_view message,
                                             std::initializer_list<std::string_view> expected,
                                             std::string_view example) {
  return Fail{
      argument_error(tokens, 1, CommandErrorKind::invalid_argument, message, expected, example)};
}

}  // namespace

// TODO: the world-editing grammars (food, mark, tile, weather, introduce, upgrade, colony) are
// not built yet.
Result<TerminalCommand, CommandError> parse_food(const TokenList& tokens) {
  return refuse(tokens, "food accepts only the optional `insect` tag", {"insect"},
                "food 281,94 insect");
}

Result<TerminalCommand, CommandError> parse_mark(const TokenList& tokens) {
  return refuse(tokens, "mark requires `excavate rect`", {"excavate rect"},
                "mark excavate rect 281,94 295,102");
}

Result<TerminalCommand, CommandError> parse_tile(const TokenList& tokens) {
  return refuse(
      tokens, "unknown tile material",
      {"air", "grass", "topsoil", "subsoil", "clay", "sand", "stone", "tunnel", "chamber", "water"},
      "tile tunnel 120,80");
}

Result<TerminalCommand, CommandError> parse_weather(const TokenList& tokens) {
  return refuse(tokens, "unknown weather condition",
                {"natural", "clear", "overcast", "rain", "wind", "heatwave", "cold-snap"},
                "weather rain");
}

Result<TerminalCommand, CommandError> parse_introduce(const TokenList& tokens) {
  return refuse(tokens, "unknown intervention", {"predator", "disease", "hazard"},
                "introduce predator ground-beetle 120,4");
}

Result<TerminalCommand, CommandError> parse_upgrade(const TokenList& tokens) {
  return refuse(tokens, "upgrade action must be buy or place", {"buy", "place"},
                "upgrade place humidifier 42,76");
}

Result<TerminalCommand, CommandError> parse_colony(const TokenList& tokens) {
  return refuse(tokens, "unknown colony action", {"list", "found", "introduce", "switch", "add"},
                "colony list");
}

}  // namespace velmora::command
