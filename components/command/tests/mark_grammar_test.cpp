/*
 * Checks the mark command, which either excavates a rectangle given by two corners or clears the
 * marks. Typed lines go through the shared helpers, which compare them with a built MarkCommand,
 * an exact error or the rendered text. Corner order is part of the result: nothing sorts the two
 * corners on the way from line to command to text.
 */
#include "mark_grammar.h"

#include <gtest/gtest.h>

#include "parse_cases.h"

namespace velmora::command {
namespace {

using namespace testing_cases;
using K = CommandErrorKind;

constexpr std::string_view MARK_EXAMPLE = "mark excavate rect 281,94 295,102";
using testing_cases::REQUIRED;
constexpr std::string_view NEEDS_RECT = "mark requires `excavate rect`";

TerminalCommand excavate(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) {
  return TerminalCommand{
      MarkCommand{.action = MarkAction::ExcavateRect, .x0 = x0, .y0 = y0, .x1 = x1, .y1 = y1}};
}

// The row `9,9 1,1` has its larger corner first and must stay that way, so code using a
// MarkCommand can't assume x0 <= x1 or y0 <= y1.
TEST(MarkGrammar, Accepted) {
  check_good({
      {"mark excavate rect 9,9 1,1", excavate(9, 9, 1, 1)},
      {"MARK Excavate RECT 1,2 3,4", excavate(1, 2, 3, 4)},
      {"mark excavate rect \"1,2\" 3 , 4", excavate(1, 2, 3, 4)},
      {"mark clear", TerminalCommand{MarkCommand{.action = MarkAction::ClearMarks}}},
  });
}

// Without `rect` the error covers the action word, 5 to 13 for `excavate`, even when that word
// ends the line; a missing second corner is instead reported at the line's end, 22 to 22.
TEST(MarkGrammar, Refused) {
  check_bad({
      {"mark", err(K::missing_argument, 4, 4, REQUIRED, {"excavate", "clear"}, MARK_EXAMPLE)},
      {"mark ,", err(K::missing_argument, 5, 6, REQUIRED, {"excavate", "clear"}, MARK_EXAMPLE)},
      {"mark excavate 1,1 2,2",
       err(K::invalid_argument, 5, 13, NEEDS_RECT, {"excavate rect"}, MARK_EXAMPLE)},
      {"mark excavate",
       err(K::invalid_argument, 5, 13, NEEDS_RECT, {"excavate rect"}, MARK_EXAMPLE)},
      {"mark dig", err(K::invalid_argument, 5, 8, NEEDS_RECT, {"excavate rect"}, MARK_EXAMPLE)},
      {"mark clear now", err(K::unexpected_token, 11, 14, "remove the unexpected trailing argument",
                             {}, "mark clear")},
      {"mark excavate rect 1,1", err(K::missing_argument, 22, 22, REQUIRED, {"x,y"}, MARK_EXAMPLE)},
      {"mark excavate rect 1,1 2,2 3",
       err(K::unexpected_token, 27, 28, "remove the unexpected trailing argument", {},
           MARK_EXAMPLE)},
  });
}

TEST(MarkGrammar, CanonicalTextKeepsTheCornersAsTyped) {
  check_rendered({
      {"mark excavate rect 20,10 5,3", "mark excavate rect 20,10 5,3"},
      {"Mark EXCAVATE rect \"20,10\" +5 , 3", "mark excavate rect 20,10 5,3"},
      {"MARK CLEAR", "mark clear"},
  });
}

}  // namespace
}  // namespace velmora::command
