// colony list | found <seed> | introduce <seed> | switch <colony-id> | add <species> <x,y>
// Whether a colony exists or a species may be founded is decided by the colony handler.

#include "colony_grammar.h"

#include <cstdint>

#include "canonical_text.h"
#include "command_parser.h"
#include "overloaded.h"
#include "token_access.h"
#include "verb_grammars.h"

namespace velmora::command {
namespace {

using K = CommandErrorKind;

// Every action's trailing check shows the list example, whatever the action.
constexpr std::string_view COLONY_EXAMPLE = "colony list";
// Offered as the expected values when the action is missing or unknown. parse_colony compares
// against its own literals, so a new action needs an entry here, a branch there and a handler in
// format_colony.
constexpr std::string_view COLONY_ACTIONS[] = {"list", "found", "introduce", "switch", "add"};

Result<TerminalCommand, CommandError> colony(ColonyAction action) {
  return TerminalCommand{ColonyCommand{std::move(action)}};
}

}  // namespace

// Token 0 is the verb, token 1 the action and token 2 its first argument. The action is folded to
// lower case before it is compared, and each branch checks for leftover tokens before it builds
// its command.
Result<TerminalCommand, CommandError> parse_colony(const TokenList& tokens) {
  const auto action = lowercase_token(token_at(tokens, 1));
  if (!action) return Fail{missing_argument_error(tokens, 1, COLONY_ACTIONS, COLONY_EXAMPLE)};
  if (*action == "list") {
    if (auto end = expect_end(tokens, 2, COLONY_EXAMPLE); !end) return Fail{end.error()};
    return colony({ColonyAction::List{}});
  }
  // These three actions take one number at token 2 and differ in the example shown on error and in
  // the form that is built.
  if (*action == "found" || *action == "introduce" || *action == "switch") {
    const std::string_view example = *action == "found"       ? "colony found 42"
                                     : *action == "introduce" ? "colony introduce 42"
                                                              : "colony switch 1";
    auto number = parse_colony_number(tokens, example);
    if (!number) return Fail{number.error()};
    // Seeds take any 64-bit value; colony ids are 32-bit.
    if (*action == "switch" && *number > UINT32_MAX)
      return Fail{argument_error(tokens, 2, K::invalid_argument, "colony id is too large",
                                 {"<colony-id>"}, "colony switch 1")};
    if (auto end = expect_end(tokens, 3, COLONY_EXAMPLE); !end) return Fail{end.error()};
    if (*action == "found") return colony({ColonyAction::Found{*number}});
    if (*action == "introduce") return colony({ColonyAction::Introduce{*number}});
    // The cast loses no bits because the range check above has run: 4294967295 passes and
    // 4294967296 is refused.
    return colony({ColonyAction::Switch{static_cast<uint32_t>(*number)}});
  }
  if (*action == "add") {
    const Token* species = token_at(tokens, 2);
    if (!is_word(species))
      return Fail{
          missing_argument_error(tokens, 2, {"<species-name>"}, "colony add lasius-niger 128,128")};
    auto at = parse_coordinate(tokens, 3);
    if (!at) return Fail{at.error()};
    // The coordinate reports how many tokens it took, so the end check starts right behind it:
    // with one token used it starts at 4, with three at 6.
    if (auto end = expect_end(tokens, 3 + at->used, COLONY_EXAMPLE); !end) return Fail{end.error()};
    return colony({ColonyAction::Add{species->text, at->x, at->y}});
  }
  return Fail{argument_error(tokens, 1, K::invalid_argument, "unknown colony action",
                             COLONY_ACTIONS, COLONY_EXAMPLE)};
}

// Writes the forms parse_colony reads, with the action in lower case however it was typed, so
// "colony FOUND 42" comes back as "colony found 42". Only the species is free text and may need
// quotes.
std::string format_colony(const ColonyAction& action) {
  return std::visit(
      Overloaded{
          [](const ColonyAction::List&) { return std::string("colony list"); },
          [](const ColonyAction::Found& f) { return "colony found " + std::to_string(f.id); },
          [](const ColonyAction::Introduce& i) {
            return "colony introduce " + std::to_string(i.id);
          },
          [](const ColonyAction::Switch& s) { return "colony switch " + std::to_string(s.id); },
          [](const ColonyAction::Add& a) {
            return "colony add " + canonical_word(a.species) + " " + format_pair(a.x, a.y);
          },
      },
      action.form);
}

}  // namespace velmora::command
