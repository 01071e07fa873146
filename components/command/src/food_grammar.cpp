// food <x,y> [insect]

#include "food_grammar.h"

#include "canonical_text.h"
#include "token_access.h"
#include "verb_grammars.h"

namespace velmora::command {
namespace {

// Attached to the errors this grammar builds and handed to expect_end for the tail.
constexpr std::string_view FOOD_EXAMPLE = "food 281,94 insect";

}  // namespace

// The pair reports how many tokens it took, so the tag is looked for right behind it: with used at
// 3, that is index 4.
Result<TerminalCommand, CommandError> parse_food(const TokenList& tokens) {
  auto pair = parse_coordinate(tokens, 1);
  if (!pair) return Fail{pair.error()};
  // Punctuation after the pair is a trailing argument, not a wrong tag.
  size_t end_at = 1 + pair->used;
  bool insect = false;
  if (const Token* tag = token_at(tokens, end_at); is_word(tag)) {
    if (*lowercase_token(tag) != "insect")
      return Fail{argument_error(tokens, end_at, CommandErrorKind::invalid_argument,
                                 "food accepts only the optional `insect` tag", {"insect"},
                                 FOOD_EXAMPLE)};
    insect = true;
    // Steps past the tag so that a second word, as in `food 281,94 insect insect`, is left for
    // expect_end.
    ++end_at;
  }
  if (auto end = expect_end(tokens, end_at, FOOD_EXAMPLE); !end) return Fail{end.error()};
  return TerminalCommand{FoodCommand{.insect = insect, .x = pair->x, .y = pair->y}};
}

// The tag comes out in lower case however it was typed, since only the flag is kept.
std::string format_food(const FoodCommand& food) {
  return "food " + format_pair(food.x, food.y) + (food.insect ? " insect" : "");
}

}  // namespace velmora::command
