// mark excavate rect <x,y> <x,y> | mark clear

#include "mark_grammar.h"

#include "canonical_text.h"
#include "token_access.h"
#include "verb_grammars.h"

namespace velmora::command {
namespace {

constexpr std::string_view MARK_EXAMPLE = "mark excavate rect 281,94 295,102";

}  // namespace

// Token 1 tells the two forms apart. `mark clear` takes nothing more, while the rectangle needs
// `rect` at token 2 and two pairs behind it.
Result<TerminalCommand, CommandError> parse_mark(const TokenList& tokens) {
  const auto action = lowercase_token(token_at(tokens, 1));
  if (!action) return Fail{missing_argument_error(tokens, 1, {"excavate", "clear"}, MARK_EXAMPLE)};
  if (*action == "clear") {
    if (auto end = expect_end(tokens, 2, "mark clear"); !end) return Fail{end.error()};
    // The corners are not set for this action, and format_mark returns before it would read them.
    return TerminalCommand{MarkCommand{.action = MarkAction::ClearMarks}};
  }
  // A missing token 2 compares unequal to "rect", so a bare `mark excavate` ends here too. The
  // error is placed on token 1 in either case.
  if (*action != "excavate" || lowercase_token(token_at(tokens, 2)) != "rect")
    return Fail{argument_error(tokens, 1, CommandErrorKind::invalid_argument,
                               "mark requires `excavate rect`", {"excavate rect"}, MARK_EXAMPLE)};
  auto first = parse_coordinate(tokens, 3);
  if (!first) return Fail{first.error()};
  // The second pair starts where the first ended: if that took 3 tokens, at index 6.
  auto second = parse_coordinate(tokens, 3 + first->used);
  if (!second) return Fail{second.error()};
  if (auto end = expect_end(tokens, 3 + first->used + second->used, MARK_EXAMPLE); !end)
    return Fail{end.error()};
  // The corners are not sorted, so x0 may be greater than x1.
  return TerminalCommand{MarkCommand{.action = MarkAction::ExcavateRect,
                                     .x0 = first->x,
                                     .y0 = first->y,
                                     .x1 = second->x,
                                     .y1 = second->y}};
}

std::string format_mark(const MarkCommand& mark) {
  if (mark.action == MarkAction::ClearMarks) return "mark clear";
  return "mark excavate rect " + format_pair(mark.x0, mark.y0) + " " +
         format_pair(mark.x1, mark.y1);
}

}  // namespace velmora::command
