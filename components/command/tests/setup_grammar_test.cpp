/*
 * Pins the setup command's grammar with tables of input lines handed to the shared check helpers.
 * One table pairs lines with the typed command they stand for, one with the exact error, and one
 * with the canonical spelling. Expected commands are nested variants, so two small builders wrap
 * an action, or a rival action inside a setup action, into a full TerminalCommand. Error rows
 * spell out kind, byte span, message, expected words and example, so changing any wording in the
 * grammar means changing the matching row here.
 */
#include "setup_grammar.h"

#include <gtest/gtest.h>

#include <string>

#include "parse_cases.h"

namespace velmora::command {
namespace {

using namespace testing_cases;
using K = CommandErrorKind;
using S = SetupAction;
using R = RivalAction;

using testing_cases::REQUIRED;

// Wraps one setup alternative in SetupCommand and then in TerminalCommand, so a row only names the
// part that differs.
TerminalCommand setup(S action) { return TerminalCommand{SetupCommand{std::move(action)}}; }
// Adds the extra S::Rival layer before going through setup(), because rival actions form a variant
// nested inside the setup action.
TerminalCommand rival(R action) { return setup(S{S::Rival{std::move(action)}}); }

// Keywords match in any case and also when quoted, but a species name is free text that keeps its
// case and may even be empty. Synonyms collapse to one value: sandbox and not-real both give
// Mode{true}, while invented and 0 both give Time{0}.
TEST(SetupGrammar, Actions) {
  // Numbers may carry a leading plus, and time runs up to UINT64_MAX, 18446744073709551615. A
  // coordinate gives the same command as 120,40, as a quoted "120,40", or with blanks around the
  // comma as in 128 , 128.
  check_good({
      {"setup show", setup({S::Show{}})},
      {"setup SHOW", setup({S::Show{}})},
      {"setup \"start\"", setup({S::Start{}})},
      {"setup wizard", setup({S::Wizard{}})},
      {"setup mode Real", setup({S::Mode{false}})},
      {"setup mode sandbox", setup({S::Mode{true}})},
      {"setup mode NOT-REAL", setup({S::Mode{true}})},
      {"setup species Lasius-Niger", setup({S::Species{"Lasius-Niger"}})},
      {"setup species \"\"", setup({S::Species{""}})},
      {"setup founding established", setup({S::Founding{false}})},
      {"setup founding Claustral", setup({S::Founding{true}})},
      {"setup pacing real", setup({S::Pacing{false}})},
      {"setup pacing quickened", setup({S::Pacing{true}})},
      {"setup time invented", setup({S::Time{0}})},
      {"setup time INVENTED", setup({S::Time{0}})},
      {"setup time 0", setup({S::Time{0}})},
      {"setup time +1440", setup({S::Time{1440}})},
      {"setup time 18446744073709551615", setup({S::Time{UINT64_MAX}})},
      {"setup biome seed", setup({S::Biome{SetupBiome::Seed}})},
      {"setup biome woodland-edge", setup({S::Biome{SetupBiome::WoodlandEdge}})},
      {"setup biome Sandy-Heath", setup({S::Biome{SetupBiome::SandyHeath}})},
      {"setup biome wetland", setup({S::Biome{SetupBiome::Wetland}})},
      {"setup map Medium", setup({S::Map{MapSize::Medium}})},
      {"setup map small", setup({S::Map{MapSize::Small}})},
      {"setup seed 91", setup({S::Seed{91}})},
      {"setup nest 120,40", setup({S::Nest{120, 40}})},
      {"setup nest \"120,40\"", setup({S::Nest{120, 40}})},
      {"setup rival list", rival({R::List{}})},
      {"setup rival ADD lasius-niger 128 , 128", rival({R::Add{"lasius-niger", 128, 128}})},
      {"setup rival move 2 10,11", rival({R::Move{2, 10, 11}})},
      {"setup rival remove 0", rival({R::Remove{0}})},
  });
}

TEST(SetupGrammar, Errors) {
  // These lists are named because several rows share them. A named initializer_list keeps its
  // backing array alive for its own scope, so the array outlasts every use in this test.
  const std::initializer_list<std::string_view> actions = {
      "show", "mode", "species", "founding", "pacing", "time",  "biome",
      "map",  "seed", "nest",    "rival",    "start",  "wizard"};
  const std::initializer_list<std::string_view> biomes = {"seed", "meadow", "woodland-edge",
                                                          "sandy-heath", "wetland"};
  const std::initializer_list<std::string_view> rival_actions = {"list", "add", "move", "remove"};
  // Goes with unexpected_token and an empty expected list, since nothing more may follow. The
  // example in those rows is "setup show" whichever action came first.
  const std::string_view trailing = "remove the unexpected trailing argument";
  // One message covers a negative, a fraction and an overflow: -5, 1.5, and 18446744073709551616,
  // which is one above the largest accepted tick.
  const std::string_view time_message = "setup time must be invented or an exact non-negative tick";
  // A seed that is absent altogether gets this message as invalid_argument, not the
  // missing_argument kind that most other actions report. Hex is refused too: 0x5B would be 91,
  // but only the decimal spelling is accepted.
  const std::string_view seed_message = "world seed must be a u64 integer";
  // Like the seed, an absent index is reported as invalid_argument with this message, so "setup
  // rival remove" gives the empty span 18-18.
  const std::string_view index_message = "rival index must be a non-negative integer";
  // The example names a different command because a missing x,y is reported with the same text
  // wherever a coordinate is read. The nest, rival add and rival move rows all expect it.
  const std::string_view coordinate_example = "mark excavate rect 281,94 295,102";
  // Forwards to CommandError::create and takes the expected words as an initializer_list, so the
  // long lists above can be passed by name. Rows with short lists written in place use err
  // instead.
  auto e = [](K kind, uint64_t s, uint64_t en, std::string_view message,
              std::initializer_list<std::string_view> expected, std::string_view example) {
    return CommandError::create(kind, s, en, message, expected, example);
  };
  // Spans are half-open byte offsets. An argument missing at the end of the line gives an empty
  // span there, so "setup" yields 5-5, while punctuation in its place is covered, so "setup |"
  // yields 6-7. An empty quoted word counts as present: "setup \"\"" is an unknown action at 6-8,
  // quotes included. For a trailing argument the span covers the first extra token, as in "setup
  // nest 120,40 x", where x sits at 18-19.
  check_bad({
      {"setup", e(K::missing_argument, 5, 5, REQUIRED, actions, "setup show")},
      {"setup |", e(K::missing_argument, 6, 7, REQUIRED, actions, "setup show")},
      {"setup frobnicate",
       e(K::invalid_argument, 6, 16, "unknown setup action", actions, "setup show")},
      {"setup \"\"", e(K::invalid_argument, 6, 8, "unknown setup action", actions, "setup show")},
      {"setup show now", err(K::unexpected_token, 11, 14, trailing, {}, "setup show")},
      {"setup mode",
       err(K::missing_argument, 10, 10, REQUIRED, {"real", "sandbox"}, "setup mode real")},
      {"setup mode fantasy", err(K::invalid_argument, 11, 18, "world mode must be real or sandbox",
                                 {"real", "sandbox"}, "setup mode real")},
      {"setup mode real now", err(K::unexpected_token, 16, 19, trailing, {}, "setup show")},
      {"setup species ,", err(K::missing_argument, 14, 15, REQUIRED,
                              {"lasius-niger", "<species-name>"}, "setup species lasius-niger")},
      {"setup founding", err(K::missing_argument, 14, 14, REQUIRED, {"established", "claustral"},
                             "setup founding established")},
      {"setup founding solo",
       err(K::invalid_argument, 15, 19, "founding mode must be established or claustral",
           {"established", "claustral"}, "setup founding established")},
      {"setup pacing",
       err(K::missing_argument, 12, 12, REQUIRED, {"real", "quickened"}, "setup pacing real")},
      {"setup pacing fast",
       err(K::invalid_argument, 13, 17, "brood pacing must be real or quickened",
           {"real", "quickened"}, "setup pacing real")},
      {"setup time",
       err(K::missing_argument, 10, 10, REQUIRED, {"invented", "<tick>"}, "setup time invented")},
      {"setup time -5",
       err(K::invalid_argument, 11, 13, time_message, {"invented", "<tick>"}, "setup time 1440")},
      {"setup time 1.5",
       err(K::invalid_argument, 11, 14, time_message, {"invented", "<tick>"}, "setup time 1440")},
      {"setup time 18446744073709551616",
       err(K::invalid_argument, 11, 31, time_message, {"invented", "<tick>"}, "setup time 1440")},
      {"setup biome", e(K::missing_argument, 11, 11, REQUIRED, biomes, "setup biome seed")},
      {"setup biome woodland_edge",
       e(K::invalid_argument, 12, 25, "unknown setup biome", biomes, "setup biome meadow")},
      {"setup map", err(K::missing_argument, 9, 9, REQUIRED, {"small", "medium", "standard"},
                        "setup map standard")},
      {"setup map large",
       err(K::invalid_argument, 10, 15, "map size must be small, medium, or standard",
           {"small", "medium", "standard"}, "setup map standard")},
      {"setup seed", err(K::invalid_argument, 10, 10, seed_message, {"<seed>"}, "setup seed 91")},
      {"setup seed ,", err(K::invalid_argument, 11, 12, seed_message, {"<seed>"}, "setup seed 91")},
      {"setup seed 0x5B",
       err(K::invalid_argument, 11, 15, seed_message, {"<seed>"}, "setup seed 91")},
      {"setup nest", err(K::missing_argument, 10, 10, REQUIRED, {"x,y"}, coordinate_example)},
      {"setup nest 120,40 x", err(K::unexpected_token, 18, 19, trailing, {}, "setup show")},
      {"setup rival", e(K::missing_argument, 11, 11, REQUIRED, rival_actions, "setup rival list")},
      {"setup rival swap",
       e(K::invalid_argument, 12, 16, "unknown rival action", rival_actions, "setup rival list")},
      {"setup rival list all", err(K::unexpected_token, 17, 20, trailing, {}, "setup show")},
      {"setup rival add", err(K::missing_argument, 15, 15, REQUIRED, {"<species-name>"},
                              "setup rival add lasius-niger 128,128")},
      {"setup rival add lasius-niger",
       err(K::missing_argument, 28, 28, REQUIRED, {"x,y"}, coordinate_example)},
      {"setup rival move x 10,10",
       err(K::invalid_argument, 17, 18, index_message, {"<index>"}, "setup rival move 0 128,128")},
      {"setup rival move 1",
       err(K::missing_argument, 18, 18, REQUIRED, {"x,y"}, coordinate_example)},
      {"setup rival remove",
       err(K::invalid_argument, 18, 18, index_message, {"<index>"}, "setup rival remove 0")},
      {"setup rival remove 0 1", err(K::unexpected_token, 21, 22, trailing, {}, "setup show")},
  });
}

TEST(SetupGrammar, CanonicalText) {
  // Canonical text lower-cases keywords, picks one synonym (not-real becomes sandbox, 0 becomes
  // invented) and drops a plus sign, leading zeros and blanks around a comma, so +01440 becomes
  // 1440. Species names keep their case. They are quoted only where the bare text would not read
  // back as one word: when empty, or when holding a blank or a delimiter such as the pipe in
  // "a|b".
  check_rendered({
      {"setup SHOW", "setup show"},
      {"setup time 0", "setup time invented"},
      {"setup time INVENTED", "setup time invented"},
      {"setup time +01440", "setup time 1440"},
      {"setup mode NOT-REAL", "setup mode sandbox"},
      {"setup mode REAL", "setup mode real"},
      {"setup species Lasius-Niger", "setup species Lasius-Niger"},
      {"setup species \"\"", "setup species \"\""},
      {"setup species \"formica fusca\"", "setup species \"formica fusca\""},
      {"setup founding CLAUSTRAL", "setup founding claustral"},
      {"setup pacing Quickened", "setup pacing quickened"},
      {"setup biome Woodland-Edge", "setup biome woodland-edge"},
      {"setup map Medium", "setup map medium"},
      {"setup seed +091", "setup seed 91"},
      {"setup nest \"120,40\"", "setup nest 120,40"},
      {"setup rival list", "setup rival list"},
      {"setup rival add \"a|b\" 1 , 2", "setup rival add \"a|b\" 1,2"},
      {"setup rival move +3 4,5", "setup rival move 3 4,5"},
      {"setup rival remove 7", "setup rival remove 7"},
      {"setup start", "setup start"},
      {"setup Wizard", "setup wizard"},
  });
}

}  // namespace
}  // namespace velmora::command
