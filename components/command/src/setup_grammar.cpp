// setup show | start | wizard
//       mode|founding|pacing|biome|map <word> | species <name> | time invented|<tick>
//       seed <seed> | nest <x,y> | rival list | rival add <species> <x,y>
//       rival move <index> <x,y> | rival remove <index>
// Only the form is checked here: whether the values fit together and the world is decided when
// the pending setup is validated.

#include "setup_grammar.h"

#include <span>

#include "ascii_text.h"
#include "canonical_text.h"
#include "core/enums.h"
#include "fatal.h"
#include "number_readers.h"
#include "overloaded.h"
#include "token_access.h"
#include "verb_grammars.h"

namespace velmora::command {
namespace {

using K = CommandErrorKind;

// Used for the expected values in errors; the dispatch itself is the chain in read_action. A new
// action has to be added in both places.
constexpr std::string_view SETUP_ACTIONS[] = {"show",  "mode",  "species", "founding", "pacing",
                                              "time",  "biome", "map",     "seed",     "nest",
                                              "rival", "start", "wizard"};

// Word tables indexed by the value they stand for; the parser reads them and the canonical text
// writes them.
constexpr std::string_view MODE_WORDS[] = {"real", "sandbox"};               // by `sandbox`
// false selects entry 0, "established", and true entry 1, "claustral". The parser turns the index
// back into the flag with *k == 1, so swapping the entries would reverse the meaning of the typed
// words.
constexpr std::string_view FOUNDING_WORDS[] = {"established", "claustral"};  // by `claustral`
constexpr std::string_view PACING_WORDS[] = {"real", "quickened"};           // by `quickened`
// The parser casts the index straight to SetupBiome, so the order and number of words must match
// the enumerators. A word without an enumerator would yield a value with no name.
constexpr std::string_view BIOME_WORDS[] = {"seed", "meadow", "woodland-edge", "sandy-heath",
                                            "wetland"};
// Tied to MapSize by position in the same way: "small" is 0, "medium" 1 and "standard" 2.
constexpr std::string_view MAP_WORDS[] = {"small", "medium", "standard"};
constexpr std::string_view RIVAL_ACTIONS[] = {"list", "add", "move", "remove"};

// What a reader hands back to parse_setup. The count starts at token 0, so it is also the index of
// the first token the action did not take, which is where expect_end has to look.
struct Taken {
  SetupAction action;
  size_t used = 0;  // tokens the action took, the verb included
};
using Read = Result<Taken, CommandError>;

// The texts one word-valued action needs for read_word. It holds only views, so what it points to
// must outlive the call; the callers pass the static tables above and string literals.
struct WordValue {
  std::span<const std::string_view> words;
  std::string_view missing_example;
  std::string_view invalid_message;
  std::string_view invalid_example;
};

// The index in `rule.words` of the word at token 2, or that value's missing or invalid error.
// An empty quoted value is a value, and so is refused as invalid.
Result<size_t, CommandError> read_word(const TokenList& tokens, const WordValue& rule) {
  // The typed word is folded before the comparison, so "setup map Medium" finds "medium" and
  // returns 1. The table entries must be lower case themselves, or they could never match.
  const auto word = lowercase_token(token_at(tokens, 2));
  if (!word) return Fail{missing_argument_error(tokens, 2, rule.words, rule.missing_example)};
  for (size_t k = 0; k < rule.words.size(); ++k)
    if (*word == rule.words[k]) return k;
  return Fail{argument_error(tokens, 2, K::invalid_argument, rule.invalid_message, rule.words,
                             rule.invalid_example)};
}

// Only the parser builds these values, from the same table.
template <typename Enum>
std::string word_of(std::span<const std::string_view> words, Enum value) {
  const auto k = static_cast<size_t>(value);
  // An enumerator added without a word in its table stops here instead of indexing past the end.
  if (k >= words.size()) fatal("setup word out of range");
  return std::string(words[k]);
}

// Writes the pair with a comma and no space, the form the grammar shows as <x,y>.
std::string coordinate_text(uint16_t x, uint16_t y) {
  return std::to_string(x) + "," + std::to_string(y);
}

// Token 2 is the rival action and token 3 its species or index; a coordinate starts at token 4.
// Nothing after the last token taken is looked at here, as parse_setup does that for all actions.
Read read_rival(const TokenList& tokens) {
  constexpr std::string_view list_example = "setup rival list";
  const auto action = lowercase_token(token_at(tokens, 2));
  if (!action) return Fail{missing_argument_error(tokens, 2, RIVAL_ACTIONS, list_example)};
  if (*action == "list") return Taken{{SetupAction::Rival{{RivalAction::List{}}}}, 3};
  if (*action == "add") {
    const Token* species = token_at(tokens, 3);
    if (!is_word(species))
      return Fail{missing_argument_error(tokens, 3, {"<species-name>"},
                                         "setup rival add lasius-niger 128,128")};
    auto at = parse_coordinate(tokens, 4);
    if (!at) return Fail{at.error()};
    // The species is kept as typed and not looked up. A coordinate reports how many tokens it
    // took, so the total is worked out from that: with one token for "128,128" it is 5.
    return Taken{{SetupAction::Rival{{RivalAction::Add{species->text, at->x, at->y}}}},
                 4 + at->used};
  }
  // Both actions start with the same index, so it is read once and only the example in the error
  // differs.
  if (*action == "move" || *action == "remove") {
    const bool move = *action == "move";
    // Only the number's form is checked. Whether a rival with that index exists is not known here.
    const auto index = parse_u64_token(token_at(tokens, 3));
    if (!index)
      return Fail{argument_error(tokens, 3, K::invalid_argument,
                                 "rival index must be a non-negative integer", {"<index>"},
                                 move ? "setup rival move 0 128,128" : "setup rival remove 0")};
    // Remove is complete after the index, with four tokens taken; move goes on to read its
    // coordinate from token 4.
    if (!move) return Taken{{SetupAction::Rival{{RivalAction::Remove{*index}}}}, 4};
    auto at = parse_coordinate(tokens, 4);
    if (!at) return Fail{at.error()};
    return Taken{{SetupAction::Rival{{RivalAction::Move{*index, at->x, at->y}}}}, 4 + at->used};
  }
  return Fail{argument_error(tokens, 2, K::invalid_argument, "unknown rival action", RIVAL_ACTIONS,
                             list_example)};
}

// Expects the action already in lower case, as parse_setup passes it. Each branch returns the
// value with its total token count and ignores surplus tokens: "setup show extra" succeeds here
// with a count of 2, and parse_setup then refuses token 2.
Read read_action(const TokenList& tokens, std::string_view action) {
  if (action == "show") return Taken{{SetupAction::Show{}}, 2};
  if (action == "start") return Taken{{SetupAction::Start{}}, 2};
  if (action == "wizard") return Taken{{SetupAction::Wizard{}}, 2};

  if (action == "mode") {
    // "not-real" is a second spelling of sandbox; it is not offered in the expected values.
    if (lowercase_token(token_at(tokens, 2)) == "not-real")
      return Taken{{SetupAction::Mode{true}}, 3};
    auto k = read_word(tokens, {MODE_WORDS, "setup mode real", "world mode must be real or sandbox",
                                "setup mode real"});
    if (!k) return Fail{k.error()};
    // Index 1 is "sandbox". The flag does not keep the spelling, so "not-real" is written back as
    // "mode sandbox".
    return Taken{{SetupAction::Mode{*k == 1}}, 3};
  }
  if (action == "species") {
    const Token* species = token_at(tokens, 2);
    if (!is_word(species))
      return Fail{missing_argument_error(
          tokens, 2, {sim::fmt_name(sim::Species::LasiusNiger), "<species-name>"},
          "setup species lasius-niger")};
    // The name keeps its typed case, unlike the word values, and any name is accepted at this
    // stage.
    return Taken{{SetupAction::Species{species->text}}, 3};
  }
  if (action == "founding") {
    auto k = read_word(
        tokens, {FOUNDING_WORDS, "setup founding established",
                 "founding mode must be established or claustral", "setup founding established"});
    if (!k) return Fail{k.error()};
    return Taken{{SetupAction::Founding{*k == 1}}, 3};
  }
  if (action == "pacing") {
    auto k = read_word(tokens, {PACING_WORDS, "setup pacing real",
                                "brood pacing must be real or quickened", "setup pacing real"});
    if (!k) return Fail{k.error()};
    return Taken{{SetupAction::Pacing{*k == 1}}, 3};
  }
  if (action == "time") {
    const auto word = lowercase_token(token_at(tokens, 2));
    if (!word)
      return Fail{missing_argument_error(tokens, 2, {"invented", "<tick>"}, "setup time invented")};
    // "invented" is stored as tick 0, so "setup time 0" gives the same action, and format_setup
    // writes both as "time invented".
    if (*word == "invented") return Taken{{SetupAction::Time{0}}, 3};
    const auto tick = parse_u64_text(*word);
    if (!tick)
      return Fail{argument_error(tokens, 2, K::invalid_argument,
                                 "setup time must be invented or an exact non-negative tick",
                                 {"invented", "<tick>"}, "setup time 1440")};
    return Taken{{SetupAction::Time{*tick}}, 3};
  }
  if (action == "biome") {
    auto k = read_word(
        tokens, {BIOME_WORDS, "setup biome seed", "unknown setup biome", "setup biome meadow"});
    if (!k) return Fail{k.error()};
    // The cast is valid because read_word returns an index inside BIOME_WORDS, whose order follows
    // the enumerators. The map action below relies on the same rule.
    return Taken{{SetupAction::Biome{static_cast<SetupBiome>(*k)}}, 3};
  }
  if (action == "map") {
    auto k =
        read_word(tokens, {MAP_WORDS, "setup map standard",
                           "map size must be small, medium, or standard", "setup map standard"});
    if (!k) return Fail{k.error()};
    return Taken{{SetupAction::Map{static_cast<MapSize>(*k)}}, 3};
  }
  if (action == "seed") {
    // A missing seed is reported as an invalid one, like every other seed failure.
    const auto seed = parse_u64_token(token_at(tokens, 2));
    if (!seed)
      return Fail{argument_error(tokens, 2, K::invalid_argument, "world seed must be a u64 integer",
                                 {"<seed>"}, "setup seed 91")};
    return Taken{{SetupAction::Seed{*seed}}, 3};
  }
  if (action == "nest") {
    auto at = parse_coordinate(tokens, 2);
    if (!at) return Fail{at.error()};
    // The coordinate starts right after the action, so the two tokens before it are added to the
    // count.
    return Taken{{SetupAction::Nest{at->x, at->y}}, 2 + at->used};
  }
  if (action == "rival") return read_rival(tokens);
  return Fail{argument_error(tokens, 1, K::invalid_argument, "unknown setup action", SETUP_ACTIONS,
                             "setup show")};
}

// std::visit needs one return type from every lambda, hence the explicit std::string for the plain
// literal. A new rival form without a lambda here does not compile.
std::string rival_text(const RivalAction& action) {
  return std::visit(
      Overloaded{
          [](const RivalAction::List&) { return std::string("list"); },
          [](const RivalAction::Add& a) {
            // canonical_word leaves a name bare only if it reads back as one word, so a species
            // with a space in it still comes back as a single token.
            return "add " + canonical_word(a.species) + " " + coordinate_text(a.x, a.y);
          },
          [](const RivalAction::Move& m) {
            return "move " + std::to_string(m.index) + " " + coordinate_text(m.x, m.y);
          },
          [](const RivalAction::Remove& r) { return "remove " + std::to_string(r.index); },
      },
      action.form);
}

}  // namespace

// Reads the action word, lets read_action build the value, then checks that nothing is left over.
// Unlike the bare settings verb, "setup" alone is an error.
Result<TerminalCommand, CommandError> parse_setup(const TokenList& tokens) {
  const auto action = lowercase_token(token_at(tokens, 1));
  if (!action) return Fail{missing_argument_error(tokens, 1, SETUP_ACTIONS, "setup show")};
  auto taken = read_action(tokens, *action);
  if (!taken) return Fail{taken.error()};
  // The end is checked only after the action was read, so a bad value is reported before a surplus
  // token: "setup map huge extra" complains about "huge".
  if (auto end = expect_end(tokens, taken->used, "setup show"); !end) return Fail{end.error()};
  return TerminalCommand{SetupCommand{std::move(taken->action)}};
}

// The inverse of read_action, using the same word tables, so a formatted action parses back to an
// equal one. As in rival_text, each alternative needs its own lambda.
std::string format_setup(const SetupAction& action) {
  const std::string text = std::visit(
      Overloaded{
          [](const SetupAction::Show&) { return std::string("show"); },
          [](const SetupAction::Mode& m) { return "mode " + std::string(MODE_WORDS[m.sandbox]); },
          [](const SetupAction::Species& s) { return "species " + canonical_word(s.species); },
          [](const SetupAction::Founding& f) {
            // The bool converts to 0 or 1 and picks the entry directly. It cannot leave the table,
            // so word_of and its range check are used only for the enum values.
            return "founding " + std::string(FOUNDING_WORDS[f.claustral]);
          },
          [](const SetupAction::Pacing& p) {
            return "pacing " + std::string(PACING_WORDS[p.quickened]);
          },
          [](const SetupAction::Time& t) {
            // Tick 0 is the stored form of "invented" and is written as that word; other ticks are
            // written as numbers, as in "time 1440".
            return t.start_tick == 0 ? std::string("time invented")
                                     : "time " + std::to_string(t.start_tick);
          },
          [](const SetupAction::Biome& b) { return "biome " + word_of(BIOME_WORDS, b.biome); },
          [](const SetupAction::Map& m) { return "map " + word_of(MAP_WORDS, m.size); },
          [](const SetupAction::Seed& s) { return "seed " + std::to_string(s.seed); },
          [](const SetupAction::Nest& n) { return "nest " + coordinate_text(n.x, n.y); },
          [](const SetupAction::Rival& r) { return "rival " + rival_text(r.action); },
          [](const SetupAction::Start&) { return std::string("start"); },
          [](const SetupAction::Wizard&) { return std::string("wizard"); },
      },
      action.form);
  return "setup " + text;
}

}  // namespace velmora::command
