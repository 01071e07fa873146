/*
 * Checks the food command through the shared table helpers: which lines parse to which
 * FoodCommand, which are refused with which exact error, and what text a parsed command renders
 * as. Error spans are half-open offsets into the typed line, so an argument missing at the line's
 * end has equal start and end.
 */
#include "food_grammar.h"

#include <gtest/gtest.h>

#include "parse_cases.h"

namespace velmora::command {
namespace {

using namespace testing_cases;
using K = CommandErrorKind;

constexpr std::string_view FOOD_EXAMPLE = "food 281,94 insect";
using testing_cases::COORDINATE;
using testing_cases::TRAILING;

TerminalCommand food(uint16_t x, uint16_t y, bool insect) {
  return TerminalCommand{FoodCommand{.insect = insect, .x = x, .y = y}};
}

TEST(FoodGrammar, Accepted) {
  check_good({
      {"food 10,12", food(10, 12, false)},
      {"food 10,12 INSECT", food(10, 12, true)},
      {"food \"10,12\"", food(10, 12, false)},
      {"food +10,12", food(10, 12, false)},
      {"food 10 , 12 \"insect\"", food(10, 12, true)},
      {"food 65535,0", food(65535, 0, false)},
  });
}

// A word in the tag's place is an invalid argument (`more` at 11 to 15), but a comma there, or a
// word after `insect`, counts as trailing.
TEST(FoodGrammar, Refused) {
  check_bad({
      {"food", err(K::missing_argument, 4, 4, "an argument is required", {"x,y"}, COORDINATE)},
      {"food |", err(K::missing_argument, 5, 6, "an argument is required", {"x,y"}, COORDINATE)},
      {"food 10", err(K::invalid_argument, 5, 7, "coordinate must be x,y", {"x,y"}, COORDINATE)},
      {"food 10,65536",
       err(K::invalid_argument, 5, 7, "coordinate must be x,y", {"x,y"}, COORDINATE)},
      {"food -1,2", err(K::invalid_argument, 5, 7, "coordinate must be x,y", {"x,y"}, COORDINATE)},
      {"food 10,12 insect more", err(K::unexpected_token, 18, 22, TRAILING, {}, FOOD_EXAMPLE)},
      {"food 10,12 more",
       err(K::invalid_argument, 11, 15, "food accepts only the optional `insect` tag", {"insect"},
           FOOD_EXAMPLE)},
      {"food 10,12 ,", err(K::unexpected_token, 11, 12, TRAILING, {}, FOOD_EXAMPLE)},
  });
}

// Text is rendered from the parsed integers, so signs and leading zeros vanish: `+010` comes out
// as `10`.
TEST(FoodGrammar, CanonicalText) {
  check_rendered({
      {"food 10,12 INSECT", "food 10,12 insect"},
      {"food \"10,12\"", "food 10,12"},
      {"FOOD +010 , 12", "food 10,12"},
  });
}

}  // namespace
}  // namespace velmora::command
