/*
 * Checks the colony verb from typed line to command, to error and back to text. Each test hands a
 * table to a shared helper: check_good compares the parsed command, check_bad the whole error, and
 * check_rendered the canonical line. An error row gives the kind, the start and end offsets, the
 * message, the expected words and the example shown.
 */
#include "colony_grammar.h"

#include <gtest/gtest.h>

#include "parse_cases.h"

namespace velmora::command {
namespace {

using namespace testing_cases;
using K = CommandErrorKind;
using A = ColonyAction;

constexpr std::string_view LIST_EXAMPLE = "colony list";
using testing_cases::REQUIRED;
using testing_cases::TRAILING;
// Shared by found, introduce and switch, whose errors differ only in their span and example.
constexpr std::string_view NOT_A_NUMBER = "colony value must be a non-negative integer";

// Copied rather than moved: GCC 12 reports uninitialised reads, which cannot happen, inside the
// variant's move of an Add.
TerminalCommand colony(const A& action) { return TerminalCommand{ColonyCommand{action}}; }

// A found number may use all 64 bits, up to 18446744073709551615, while a switch id ends at
// 4294967295. Species names keep their case, and a coordinate pair in quotes reads like a bare
// one.
TEST(ColonyGrammar, Accepted) {
  check_good({
      {"colony list", colony({A::List{}})},
      {"colony found 42", colony({A::Found{42}})},
      {"colony found 18446744073709551615", colony({A::Found{UINT64_MAX}})},
      {"COLONY Introduce +7", colony({A::Introduce{7}})},
      {"colony switch 4294967295", colony({A::Switch{UINT32_MAX}})},
      {"colony add Lasius-Niger 3,4", colony({A::Add{"Lasius-Niger", 3, 4}})},
      {"colony add \"a b\" \"3,4\"", colony({A::Add{"a b", 3, 4}})},
  });
}

// Spans count from 0 and exclude their end, so "merge" in "colony merge" is 7 to 12. A missing
// argument has an empty span at the end of the line. 4294967296 is a valid number but one past the
// largest id, so it gets a message of its own. A missing coordinate shows the coordinate parser's
// example, which is not a colony command.
TEST(ColonyGrammar, Refused) {
  check_bad({
      {"colony", err(K::missing_argument, 6, 6, REQUIRED,
                     {"list", "found", "introduce", "switch", "add"}, LIST_EXAMPLE)},
      {"colony merge", err(K::invalid_argument, 7, 12, "unknown colony action",
                           {"list", "found", "introduce", "switch", "add"}, LIST_EXAMPLE)},
      {"colony list now", err(K::unexpected_token, 12, 15, TRAILING, {}, LIST_EXAMPLE)},
      // A missing number is an invalid one; every action's trailing check shows "colony list".
      {"colony found",
       err(K::invalid_argument, 12, 12, NOT_A_NUMBER, {"<number>"}, "colony found 42")},
      {"colony introduce x",
       err(K::invalid_argument, 17, 18, NOT_A_NUMBER, {"<number>"}, "colony introduce 42")},
      {"colony switch -1",
       err(K::invalid_argument, 14, 16, NOT_A_NUMBER, {"<number>"}, "colony switch 1")},
      {"colony switch 4294967296", err(K::invalid_argument, 14, 24, "colony id is too large",
                                       {"<colony-id>"}, "colony switch 1")},
      {"colony found 42 now", err(K::unexpected_token, 16, 19, TRAILING, {}, LIST_EXAMPLE)},
      {"colony add", err(K::missing_argument, 10, 10, REQUIRED, {"<species-name>"},
                         "colony add lasius-niger 128,128")},
      {"colony add lasius-niger",
       err(K::missing_argument, 23, 23, REQUIRED, {"x,y"}, "mark excavate rect 281,94 295,102")},
      {"colony add lasius-niger 1,1 x",
       err(K::unexpected_token, 28, 29, TRAILING, {}, LIST_EXAMPLE)},
  });
}

// "042" and "+7" are written as 42 and 7, and a species name stays quoted only where it needs to,
// as with the space in "a b".
TEST(ColonyGrammar, CanonicalText) {
  check_rendered({
      {"colony add Lasius-Niger 3,4", "colony add Lasius-Niger 3,4"},
      {"colony add \"a b\" 3,4", "colony add \"a b\" 3,4"},
      {"Colony Introduce +7", "colony introduce 7"},
      {"colony found 042", "colony found 42"},
      {"colony switch 1", "colony switch 1"},
      {"colony LIST", "colony list"},
  });
}

}  // namespace
}  // namespace velmora::command
