// Canonical text must parse back to the command it came from: the front door executes the
// canonical text, not what was typed. Checked over the documented example lines and over random
// and mutated lines, which also must never crash the lexer or the parser.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "command_parser.h"
#include "test_printers.h"
#include "tokenizer.h"

namespace velmora::command {
namespace {

// Example command lines of the command language's documentation, as typed there.
const char* const CORPUS[] = {
    "inspect tile 10,12",
    "inspect ant 0:1",
    "inspect ant W-04F2",
    "inspect ant W-04f2",
    "INSPECT ant 0:1",
    "inspect Ant 0:1",
    "inspect brood 17",
    "inspect QUEEN W-04f2",
    "inspect alates 4",
    "follow ant 0:1",
    "relocate brood 17 10,12",
    "relocate ant 2:5 1,1",
    "relocate ant 0:1 \"12,34\"",
    "relocate brood 17 12 , 34",
    "watch oxygen",
    "unwatch oxygen",
    "watch predator 3 health",
    "unwatch predator 3 health",
    "watch ant 1:0",
    "unwatch ant 1:0",
    "watch ant 1:0 energy",
    "watch CO2",
    "watch Depth",
    "watch queen 0:1 Species",
    "watch brood 5 health",
    "watch ant 1:0 rest_ticks_left",
    "watch item 2 units",
    "overlay none",
    "overlay moisture",
    "overlay trail",
    "overlay PHEROMONE_NEST",
    "overlay off",
    "overlay SOIL-STRESS",
    "overlay soil_stress",
    "mark excavate rect 281,94 295,102",
    "mark excavate rect 10,12 14,16",
    "mark excavate rect 20,10 5,3",
    "mark excavate rect 9,9 1,1",
    "mark clear",
    "food 281,94 insect",
    "food 10,12 insect",
    "food 10,12",
    "food 10,12 INSECT",
    "food \"10,12\"",
    "food +10,12",
    "tile tunnel 120,80",
    "tile tunnel 10,12",
    "tile tunnel rect 120,80 128,88",
    "tile Tunnel RECT 1,1 3,3",
    "tile stone rect 9,9 1,2",
    "weather rain",
    "weather natural",
    "weather clear",
    "weather Cold-Snap",
    "introduce predator ground-beetle 120,4",
    "introduce predator ground-beetle 10,2",
    "introduce disease ant W-04F2",
    "introduce disease ant W-10",
    "introduce hazard 120,80 50",
    "introduce hazard 5,5 +100",
    "upgrade buy feeder",
    "upgrade buy 4",
    "upgrade place humidifier 42,76",
    "colony list",
    "colony found 42",
    "colony introduce 42",
    "colony switch 1",
    "colony switch 4294967295",
    "colony add lasius-niger 128,128",
    "colony add Lasius-Niger 3,4",
    "acts",
    "log",
    "status",
    "minimap",
    "charts",
    "charts days",
    "charts Days",
    "charts MONTHS",
    "legend",
    "legend show",
    "legend hide",
    "legend HIDE",
    "wiki getting-started",
    "wiki brood",
    "wiki Brood",
    "time 4x",
    "time 64x",
    "time 64",
    "time 0.5x",
    "time 0.5",
    "time 4.000x",
    "time 1.23456x",
    "time 1.2345x",
    "time 0.0625x",
    "time 0.0004x",
    "time 1.5x",
    "advance 10",
    "advance +10",
    "why ant 0:1 death",
    "why ant 0:1 changed-task",
    "why ant 2:7",
    "why tile 3,4",
    "explain 42",
    "pin cause 42",
    "PIN CAUSE 7",
    "pin tile 10,12",
    "pin tile 3,4",
    "pin tile 1,1",
    "pin ant 0:1",
    "pin ant 1/0:1",
    "pin ant 2/0:1",
    "pin brood 1/17",
    "pin brood 17",
    "pin food 5",
    "unpin tile 10,12",
    "unpin cause 42",
    "help",
    "help overlay",
    "help query",
    "help OVERLAY",
    "help status",
    "save \"founding-colony\"",
    "load \"founding-colony\"",
    "load \"a\"",
    "save \"a\\\"b\"",
    "save \"a\\\\b\"",
    "query ants",
    "query Ants",
    "query ANT",
    "query \"ants\"",
    "query brood",
    "query corpses",
    "query alates",
    "query alates where quantity > 1",
    "query item where alate",
    "query ants where",
    "query ants where | count",
    "query ants where energy < 20% | limit 20",
    "query ants where energy < 20% | limit 5",
    "query ants where energy < 20%",
    "query ants where energy < 20 and",
    "query ants where energy < 20 and | limit 3",
    "query ants where energy <= 20",
    "query ants where energy < = 20",
    "query ants where colony = Alpha",
    "query ants where colony = \"x | pin\"",
    "query ants where energy < 0x10",
    "query ants where energy < \"5%\"",
    "query ants where energy < nan",
    "query ants where energy < 1e2",
    "query ants where energy < 0.0625",
    "query ants where Starving-Ticks > 5",
    "query ants where Starving-Ticks > 5 | LIMIT +7",
    "query ants where lifespan > 10",
    "query ants | limit 20",
    "query ants | limit +7",
    "query ants | limit 4294967295",
    "query ants | limit 5 | sort age | limit 2",
    "query ants | sort energy",
    "query ants | group role",
    "query ants | chart",
    "query predators | group kind",
    "query food | group type",
    "setup show",
    "setup SHOW",
    "setup mode real",
    "setup mode Real",
    "setup mode NOT-REAL",
    "setup species lasius-niger",
    "setup species Lasius-Niger",
    "setup founding established",
    "setup pacing real",
    "setup time invented",
    "setup time INVENTED",
    "setup time 0",
    "setup time 1440",
    "setup time +1440",
    "setup biome seed",
    "setup biome meadow",
    "setup biome woodland-edge",
    "setup map standard",
    "setup map Medium",
    "setup seed 91",
    "setup nest 120,40",
    "setup rival list",
    "setup rival add lasius-niger 128,128",
    "setup rival move 0 128,128",
    "setup rival remove 0",
    "setup start",
    "setup wizard",
    "settings",
    "settings screen",
    "settings Screen",
    "settings contrast high",
    "settings scale 1.5",
    "settings text-scale 2",
    "settings reduced_audio on",
    "settings reduced-audio full",
    "settings autostart no",
    "settings motion OFF",
    "settings volume FX",
    "settings volume master 80",
    "settings volume music +100",
    "settings volume music 0",
};

// Canonical text normalises some values by design: numbers to three decimals (a time rate, a
// query number or percentage; NaN never equals itself either) and settings values to lower case.
// Such commands are compared by their text; every other command must come back equal.
bool normalised_by_design(const TerminalCommand& command) {
  // The exemption goes by tag, not by rate, so even "time 4x" is compared by its text alone. A
  // rate such as 0.0625 has a fourth decimal, which three-decimal text cannot carry back.
  if (command.tag() == CommandTag::Time) return true;
  // "settings motion OFF" keeps OFF as its value but is rendered as off, so the second parse holds
  // a different value. Without a value, as in "settings autostart", nothing is folded and the
  // strict comparison stays on.
  if (const auto* settings = command.get<SettingsCommand>()) return settings->value.has_value();
  // One comparison against a non-text value exempts the whole query, even if its other predicates
  // hold text. A query without predicates, such as "query ants | limit 20", still has to compare
  // equal.
  if (const auto* query = command.get<QueryCommand>())
    for (const QueryPredicate& p : query->query.predicates)
      if (const auto* c = std::get_if<QueryPredicate::Comparison>(&p.form))
        if (!std::holds_alternative<QueryValue::Text>(c->value.form)) return true;
  return false;
}

// parse, render, parse again: the same command, and rendering is stable.
void expect_round_trip(const TerminalCommand& command) {
  // The text is parsed before its length is looked at, so that the first branch can check the
  // parser's own refusal of an overlong line.
  const std::string text = command.fmt();
  auto again = parse_command(text);
  // Tested before the token count, because the next branch accepts only too_many_tokens, while an
  // overlong text has an error kind of its own. ASSERT_FALSE leaves the function when it fails, so
  // error() is read only from a result that has one.
  if (text.size() > MAX_LINE_BYTES) {
    // Normalising can lengthen a line (aliases expand); such a text cannot be re-read.
    ASSERT_FALSE(again.has_value());
    EXPECT_EQ(again.error().kind, CommandErrorKind::input_too_long);
    return;
  }
  // Running out of tokens is the one tokenizer error accepted here. With any other kind the test
  // fails, since canonical text has to be readable by the lexer.
  if (auto tokens = tokenize(text); !tokens) {
    // It can also add tokens: a quoted "5%" or "x,y" is written as separate tokens, and an alate
    // query spells its family out as "item where alate".
    ASSERT_EQ(tokens.error().kind, CommandErrorKind::too_many_tokens) << text;
    return;
  }
  // This has to be an ASSERT, since the lines below dereference the result. The message prints the
  // canonical text because the caller's trace shows only the line as typed.
  ASSERT_TRUE(again.has_value()) << "canonical [" << text
                                 << "]: " << testing::PrintToString(again.error());
  // Holds for normalised commands too: rounding may change the value once, but rendering the
  // rounded value must give the same digits again. For exempt commands this is the only comparison
  // made.
  EXPECT_EQ(again->fmt(), text);
  // Equal texts alone would not reveal a field that fmt() leaves out, because it would be missing
  // from both renderings. Comparing the commands themselves catches that.
  if (!normalised_by_design(command)) {
    EXPECT_TRUE(*again == command) << text;
  }
}

// An example that no longer parses ends the test at once. A fatal failure inside expect_round_trip
// only returns from that helper, so the loop still goes on to the next example.
TEST(RoundTrip, DocumentedExamplesAreStable) {
  for (const char* line : CORPUS) {
    SCOPED_TRACE(line);
    auto command = parse_command(line);
    ASSERT_TRUE(command.has_value()) << testing::PrintToString(command.error());
    expect_round_trip(*command);
  }
}

// Pieces that make random lines likely to reach deep into the grammars.
const char* const PIECES[] = {
    "inspect", "follow",  "relocate",  "watch",  "unwatch", "overlay",  "acts",     "log",
    "charts",  "status",  "minimap",   "legend", "wiki",    "time",     "advance",  "why",
    "explain", "pin",     "unpin",     "help",   "save",    "load",     "query",    "mark",
    "setup",   "colony",  "settings",  "frob",   "ant",     "ANTS",     "queen",    "brood",
    "tile",    "chamber", "entity",    "alates", "item",    "predator", "food",     "corpse",
    "cause",   "oxygen",  "co2",       "energy", "health",  "hp",       "units",    "days",
    "show",    "hide",    "trail",     "off",    "0:1",     "W-04F2",   "W-",       "2:5",
    "+10",     "0",       "17",        "10001",  "4x",      "0.5x",     "1e-50x",   "65x",
    "nanx",    "10,12",   "\"10,12\"", "\"\"",   "\"a b\"", "\"x|y\"",  "\"\\\"\"", "\"\\\\\"",
    "\"\\n\"", "\"",      "\\",        ",",      "|",       "<",        ">",        "=",
    "%",       " ",       "  ",        "\t",     "\v",      "\n",       "\x7f",     "\xc3\xa9",
    "\x80",    "",  // "" stands for a NUL byte
};

// Counts three full rows of eight and the first four words of the next row, up to "frob", with
// which no line of CORPUS starts. Adding or removing a piece before "ant" means changing this
// number, or random_line starts lines with the wrong words.
constexpr size_t VERB_PIECES = 28;  // the first pieces are verbs

// A C string cannot carry a NUL as content, so the empty entry is recognised by its first
// character and turned into a one-byte string. The result is therefore at least one byte long. The
// entry made of two quote characters is an ordinary piece and is returned as it stands.
std::string random_piece(std::mt19937_64& rng) {
  const char* piece = PIECES[rng() % std::size(PIECES)];
  return *piece ? std::string(piece) : std::string(1, '\0');
}

// Shapes 0, 1 and 2 each take about one line in ten and press on the size limits; the other seven
// in ten are built from PIECES and go for the grammars.
std::string random_line(std::mt19937_64& rng) {
  std::string line;
  const int shape = static_cast<int>(rng() % 10);
  if (shape == 0) {
    // Raw bytes, sometimes past the line limit.
    const size_t len = rng() % 2 == 0 ? rng() % 64 : 4000 + rng() % 200;
    // Every byte value can occur, NUL and malformed UTF-8 included. The short form has 0 to 63
    // bytes, so an empty line is also tried; the long form has 4000 to 4199.
    for (size_t i = 0; i < len; ++i) line.push_back(static_cast<char>(rng() & 0xFF));
    return line;
  }
  if (shape == 1) {
    // Many small tokens, around the token limit.
    const size_t n = 240 + rng() % 30;
    // Each unit ends in a space, so two words in a row do not join and every unit stays a token of
    // its own. That gives 240 to 269 tokens in at most 538 bytes.
    for (size_t i = 0; i < n; ++i) line += (rng() % 2) ? ", " : "a ";
    return line;
  }
  if (shape == 2) {
    // A long quoted value, around its limit, with escapes.
    line = "help \"";
    // Counts characters of the value, 250 to 261, not bytes of the line: an escaped quote takes
    // two bytes in the line.
    const size_t n = 250 + rng() % 12;
    for (size_t i = 0; i < n; ++i) line += (rng() % 8 == 0) ? "\\\"" : "v";
    // About one line in four is left without its closing quote, to reach the unterminated case as
    // well.
    if (rng() % 4) line += "\"";
    return line;
  }
  // Mostly a verb first, so that the argument grammars see most of the lines.
  if (rng() % 5) line = std::string(PIECES[rng() % VERB_PIECES]) + " ";
  // Zero pieces are allowed, which leaves a bare verb, or an empty line when no verb was chosen.
  const size_t n = rng() % 6;
  for (size_t i = 0; i < n; ++i) {
    line += random_piece(rng);
    // About a third of the time no space follows, so neighbours fuse: "ant" and "0:1" become
    // "ant0:1". This tries token borders that are not marked by white space.
    if (rng() % 3) line += ' ';
  }
  return line;
}

// Works on its own copy and makes one to three edits, each on the result of the one before. An
// edit may do nothing, so the line can come back unchanged.
std::string mutate(std::string line, std::mt19937_64& rng) {
  const int edits = 1 + static_cast<int>(rng() % 3);
  for (int e = 0; e < edits; ++e) {
    // The position may equal the size, which is valid for inserting at the end but not for erasing
    // or replacing. Those two cases test it again and skip the edit; on an empty line they always
    // skip.
    const size_t at = line.empty() ? 0 : rng() % (line.size() + 1);
    switch (rng() % 4) {
      case 0:
        line.insert(line.begin() + static_cast<long>(at), static_cast<char>(rng() & 0xFF));
        break;
      case 1:
        if (at < line.size()) line.erase(at, 1);
        break;
      case 2:
        // The literal holds 14 characters that matter to the lexer or the grammars. The modulus
        // has to match that count: a larger one would reach the terminating NUL or read past it.
        if (at < line.size()) line[at] = "\" ,|\\%=<>x0:W-"[rng() % 14];
        break;
      default:
        // The spaces around the piece make it stand apart, and an insertion inside a word also
        // cuts that word in two.
        line.insert(at, " " + random_piece(rng) + " ");
        break;
    }
  }
  return line;
}

// Judges one line without knowing what it should mean: token spans must be well formed, and the
// parser must give either a complete error or a command that survives the round trip. Its ASSERTs
// only return from here, so callers that want to stop must ask HasFatalFailure.
void check_line(const std::string& line) {
  auto tokens = tokenize(line);
  if (tokens) {
    ASSERT_LE(tokens->size(), MAX_TOKENS);
    uint64_t previous_end = 0;
    for (const Token& t : *tokens) {
      // Tokens come in line order and do not overlap. Touching is allowed: in "10,12" the spans
      // are 0-2, 2-3 and 3-5, each end being exclusive.
      ASSERT_LE(previous_end, t.start);
      // No token is empty in the line. Even a quoted empty value covers its two quote characters.
      ASSERT_LT(t.start, t.end);
      ASSERT_LE(t.end, line.size());
      // A word keeps its spelling as typed, so any case folding has to happen after the lexer.
      // Quoted tokens are left out because their text differs from the slice, which includes the
      // quotes.
      if (t.kind == TokenKind::Word) {
        ASSERT_EQ(t.text, line.substr(t.start, t.end - t.start));
      }
      if (t.kind == TokenKind::Quoted) {
        ASSERT_LE(t.text.size(), MAX_QUOTED_BYTES);
      }
      previous_end = t.end;
    }
  } else {
    // Unlike a token, an error may have an empty span, for instance at the end of the line where
    // an argument is missing. It must still lie within the line, so that the place can be marked.
    ASSERT_LE(tokens.error().start, tokens.error().end);
    ASSERT_LE(tokens.error().end, line.size());
  }
  // Runs even when tokenizing failed, so the parser is also checked on lines the lexer refuses.
  auto command = parse_command(line);
  if (!command) {
    ASSERT_LE(command.error().start, command.error().end);
    ASSERT_LE(command.error().end, line.size());
    ASSERT_FALSE(command.error().message.empty());
    ASSERT_FALSE(command.error().example.empty());
    return;
  }
  expect_round_trip(*command);
}

TEST(RoundTrip, RandomLinesGiveACommandOrAnError) {
  // The generator is seeded with a constant, so a failing line comes up again at the same index on
  // the next run, and the trace gives both index and content.
  std::mt19937_64 rng(0x7e41'5eedull);
  for (int i = 0; i < 20000; ++i) {
    const std::string line = random_line(rng);
    SCOPED_TRACE(testing::Message() << "line " << i << " [" << line << "]");
    check_line(line);
    // Stops at the first fatal failure instead of repeating it for thousands of lines. Failed
    // EXPECTs do not count as fatal and let the loop go on.
    if (HasFatalFailure()) return;
  }
}

// Words of the query, setup and settings grammars, so random lines get past their first checks.
const char* const GRAMMAR_PIECES[] = {
    "query",
    "setup",
    "settings",
    "ants",
    "alates",
    "alate",
    "item",
    "brood",
    "where",
    "WHERE",
    "and",
    "\"and\"",
    "energy",
    "quantity",
    "colony",
    "age",
    "lifespan",
    "Starving-Ticks",
    "<",
    ">",
    "=",
    "%",
    "|",
    ",",
    "20",
    "+7",
    "0x10",
    "nan",
    "-inf",
    "1e39",
    "1e-50",
    "0.0625",
    "\"5%\"",
    "\"x | pin\"",
    "\"\"",
    "sort",
    "limit",
    "group",
    "count",
    "chart",
    "pin",
    "kind",
    "type",
    "role",
    "show",
    "mode",
    "not-real",
    "species",
    "time",
    "invented",
    "biome",
    "woodland-edge",
    "map",
    "seed",
    "nest",
    "rival",
    "add",
    "move",
    "remove",
    "list",
    "120,40",
    "\"1,2\"",
    "18446744073709551616",
    "volume",
    "FX",
    "music",
    "+100",
    "101",
    "text-scale",
    "scale",
    "0.8",
    "2.01",
    "motion",
    "OFF",
    "contrast",
    "high",
    "autostart",
    "screen",
    "reduced_audio",
};

TEST(RoundTrip, RandomGrammarLinesGiveACommandOrAnError) {
  std::mt19937_64 rng(0x9a11'0a75ull);
  for (int i = 0; i < 20000; ++i) {
    // Relies on "query", "setup" and "settings" being the first three entries of the table.
    std::string line = GRAMMAR_PIECES[rng() % 3];
    const size_t n = 1 + rng() % (rng() % 2 ? 3 : 10);  // short lines parse more often
    for (size_t k = 0; k < n; ++k) {
      line += ' ';
      line += GRAMMAR_PIECES[rng() % std::size(GRAMMAR_PIECES)];
    }
    // Three lines in four stay as built from whole words; the rest get broken spelling, quoting or
    // spacing on top.
    if (rng() % 4 == 0) line = mutate(line, rng);
    SCOPED_TRACE(testing::Message() << "line " << i << " [" << line << "]");
    check_line(line);
    if (HasFatalFailure()) return;
  }
}

// Words of the world-editing grammars, the verbs first.
const char* const WORLD_EDITING_PIECES[] = {
    "mark",
    "food",
    "tile",
    "weather",
    "introduce",
    "upgrade",
    "colony",
    "overlay",
    "excavate",
    "rect",
    "RECT",
    "clear",
    "insect",
    "INSECT",
    "tunnel",
    "granite",
    "stone",
    "cold-snap",
    "cold_snap",
    "natural",
    "predator",
    "ground-beetle",
    "Wolf-Spider",
    "disease",
    "ant",
    "queen",
    "W-10",
    "0:1",
    "hazard",
    "0",
    "50",
    "+100",
    "101",
    "buy",
    "place",
    "sell",
    "4",
    "timelapse",
    "pheromone-goggles",
    "list",
    "found",
    "introduce",
    "switch",
    "add",
    "4294967295",
    "4294967296",
    "18446744073709551615",
    "Lasius-Niger",
    "\"a b\"",
    "\"\"",
    "10,12",
    "\"10,12\"",
    "65535,65535",
    "65536,1",
    "-1,2",
    "10",
    ",",
    "|",
    "none",
    "SOIL-STRESS",
};

// Must equal the number of verbs at the head of the table, "mark" to "overlay". Later words are
// drawn from the whole table, so verbs also turn up as arguments.
constexpr size_t WORLD_EDITING_VERBS = 8;

TEST(RoundTrip, RandomWorldEditingLinesGiveACommandOrAnError) {
  std::mt19937_64 rng(0xed17'a11ull);
  for (int i = 0; i < 20000; ++i) {
    std::string line = WORLD_EDITING_PIECES[rng() % WORLD_EDITING_VERBS];
    const size_t n = 1 + rng() % (rng() % 2 ? 4 : 8);
    for (size_t k = 0; k < n; ++k) {
      line += ' ';
      line += WORLD_EDITING_PIECES[rng() % std::size(WORLD_EDITING_PIECES)];
    }
    if (rng() % 4 == 0) line = mutate(line, rng);
    SCOPED_TRACE(testing::Message() << "line " << i << " [" << line << "]");
    check_line(line);
    if (HasFatalFailure()) return;
  }
}

// Starts from lines that parse and moves one to three edits away, which reaches near misses that
// lines put together from random words would seldom hit.
TEST(RoundTrip, MutatedExamplesGiveACommandOrAnError) {
  std::mt19937_64 rng(0xc0ffee);
  for (int i = 0; i < 20000; ++i) {
    const std::string line = mutate(CORPUS[rng() % std::size(CORPUS)], rng);
    SCOPED_TRACE(testing::Message() << "line " << i << " [" << line << "]");
    check_line(line);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace velmora::command
