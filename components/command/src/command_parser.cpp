/*
 * Turns one typed line into a TerminalCommand or the first error met. parse_command tokenizes the
 * line, folds the first word to lower case and looks it up in VERBS, whose entry points to the
 * parser for that verb. The parsers here read their arguments from token 1 on, check that nothing
 * is left over and wrap the result in the payload type of the command. They keep no state between
 * calls. Where a line has two mistakes, the order of the checks inside a parser decides which one
 * is reported.
 */
#include "command_parser.h"

#include <array>

#include "ascii_text.h"
#include "number_readers.h"
#include "overlay_words.h"
#include "token_access.h"
#include "verb_grammars.h"
#include "watch_fields.h"

namespace velmora::command {
namespace {

using K = CommandErrorKind;
using Parsed = Result<TerminalCommand, CommandError>;

// Argument-free verbs take their own name as the example of the trailing check.
template <typename Payload>
Parsed parse_bare(const TokenList& tokens, std::string_view verb) {
  // Only the verb itself is allowed, so the end check starts at token 1: "status" passes and
  // "status now" is refused.
  if (auto end = expect_end(tokens, 1, verb); !end) return Fail{end.error()};
  return TerminalCommand{Payload{}};
}

// Refuses free words and the kinds Chamber and Entity. A tile has neither an entity nor a word, so
// both tests let it through.
Parsed parse_inspect(const TokenList& tokens) {
  constexpr std::string_view example = "inspect ant 0:1";
  auto s = parse_subject(tokens, 1);
  if (!s) return Fail{s.error()};
  // This points into the parsed subject, so it must not be used after the subject is moved into
  // the command at the end.
  const auto* entity = s->subject.entity();
  const bool refused =
      s->subject.word() != nullptr ||
      (entity && (entity->kind == TargetKind::Chamber || entity->kind == TargetKind::Entity));
  if (refused)
    return Fail{argument_error(
        tokens, 1, K::invalid_argument, "this subject has no inspectable live identity",
        {"ant", "queen", "brood", "food", "corpse", "predator", "item", "tile"}, example)};
  // The verb takes one token and the subject reports its own count, so a subject of two tokens
  // puts the end check at token 3.
  if (auto end = expect_end(tokens, 1 + s->used, example); !end) return Fail{end.error()};
  return TerminalCommand{InspectCommand{std::move(s->subject)}};
}

// Only the kinds Ant and Queen pass. Tiles and free words give a null entity, which has to be
// tested before its kind is read.
Parsed parse_follow(const TokenList& tokens) {
  constexpr std::string_view example = "follow ant 0:1";
  auto s = parse_subject(tokens, 1);
  if (!s) return Fail{s.error()};
  const auto* entity = s->subject.entity();
  if (!entity || (entity->kind != TargetKind::Ant && entity->kind != TargetKind::Queen))
    return Fail{argument_error(tokens, 1, K::invalid_argument,
                               "only a live ant or queen can be followed", {"ant", "queen"},
                               example)};
  if (auto end = expect_end(tokens, 1 + s->used, example); !end) return Fail{end.error()};
  return TerminalCommand{FollowCommand{std::move(s->subject)}};
}

// Reads a subject and then a tile pair. A tile or a free word gives no entity and so cannot be
// moved, and neither can the kinds Chamber and Entity.
Parsed parse_relocate(const TokenList& tokens) {
  constexpr std::string_view example = "relocate brood 17 10,12";
  auto s = parse_subject(tokens, 1);
  if (!s) return Fail{s.error()};
  const auto* entity = s->subject.entity();
  const bool movable =
      entity && entity->kind != TargetKind::Chamber && entity->kind != TargetKind::Entity;
  if (!movable)
    return Fail{
        argument_error(tokens, 1, K::invalid_argument, "this subject cannot be picked up and moved",
                       {"ant", "queen", "brood", "food", "corpse", "predator", "item"}, example)};
  // The pair starts where the subject ended. In "relocate brood 17 10,12" a subject of two tokens
  // puts it at token 3, and the end check then adds the tokens the pair used.
  const size_t at = 1 + s->used;
  auto pair = parse_coordinate(tokens, at);
  if (!pair) return Fail{pair.error()};
  if (auto end = expect_end(tokens, at + pair->used, example); !end) return Fail{end.error()};
  return TerminalCommand{RelocateCommand{std::move(s->subject), pair->x, pair->y}};
}

// Takes any subject that parse_subject accepts, with no test of its kind, and an optional outcome
// word after it.
Parsed parse_why(const TokenList& tokens) {
  constexpr std::string_view example = "why ant 0:1 changed-task";
  auto s = parse_subject(tokens, 1);
  if (!s) return Fail{s.error()};
  const size_t at = 1 + s->used;
  auto outcome = parse_optional_word(tokens, at, example);
  if (!outcome) return Fail{outcome.error()};
  // The outcome counts as a token only when it was given. After a subject of two tokens the end
  // check starts at 4 with an outcome and at 3 without.
  if (auto end = expect_end(tokens, at + (outcome->has_value() ? 1 : 0), example); !end)
    return Fail{end.error()};
  return TerminalCommand{WhyCommand{std::move(s->subject), std::move(*outcome)}};
}

// Serves pin and unpin; the two payload types decide which command comes out, one for a subject
// and one for a cause record.
template <typename SubjectPayload, typename CausePayload>
Parsed parse_pin(const TokenList& tokens) {
  const Token* first = token_at(tokens, 1);
  // This test comes before parse_subject, so "cause" in any letter case selects the record form
  // and is not read as a subject.
  if (is_word(first) && ascii_iequals(first->text, "cause")) {
    constexpr std::string_view example = "pin cause 42";
    const auto cause = parse_u64_token(token_at(tokens, 2));
    // Zero reads as a valid number but is refused as an id, so PinCauseCommand and
    // UnpinCauseCommand built here hold 1 or more.
    if (!cause || *cause == 0)
      return Fail{argument_error(tokens, 2, K::invalid_argument,
                                 "cause id must be a positive integer", {"<record-id>"}, example)};
    if (auto end = expect_end(tokens, 3, example); !end) return Fail{end.error()};
    return TerminalCommand{CausePayload{*cause}};
  }
  auto s = parse_subject(tokens, 1);
  if (!s) return Fail{s.error()};
  if (auto end = expect_end(tokens, 1 + s->used, "pin ant 0:1"); !end) return Fail{end.error()};
  return TerminalCommand{SubjectPayload{std::move(s->subject)}};
}

// The first word decides the form: a subject kind needs an id and may have a metric, and any other
// word must be a habitat field. The payload type sets the command, while the flag only picks the
// example shown in errors.
template <typename Payload>
Parsed parse_watch(const TokenList& tokens, bool watch) {
  const std::string_view example = watch ? "watch predator 3 health" : "unwatch predator 3 health";
  const Token* first = token_at(tokens, 1);
  if (!is_word(first))
    return Fail{
        missing_argument_error(tokens, 1, {"ant", "brood", "predator", "item", "oxygen"}, example)};
  const TargetKind kind = subject_kind(first->text);
  if (kind == TargetKind::Chamber || kind == TargetKind::Entity)
    return Fail{argument_error(tokens, 1, K::invalid_argument,
                               "this subject has no stable live identity to watch",
                               {"ant", "brood", "queen", "food", "corpse", "predator", "item"},
                               "watch predator 3 health")};
  // None means that the word names no subject kind, so it is tried as a habitat field, as in
  // "watch oxygen". The stored name is the one the lookup returns.
  if (kind == TargetKind::None) {
    const auto field = habitat_field(first->text);
    if (!field)
      return Fail{argument_error(tokens, 1, K::invalid_argument,
                                 "unknown habitat field or watchable subject",
                                 habitat_field_names(), "watch oxygen")};
    if (auto end = expect_end(tokens, 2, example); !end) return Fail{end.error()};
    return TerminalCommand{Payload{WatchTarget{WatchTarget::Field{std::string(*field)}}}};
  }
  const Token* id = token_at(tokens, 2);
  if (!is_word(id))
    return Fail{
        missing_argument_error(tokens, 2, {"<id>"}, watch ? "watch ant 1:0" : "unwatch ant 1:0")};
  // The subject is built directly from the kind and the id token, without parse_subject, so the
  // fixed positions 2 for the id and 3 for the metric hold.
  Subject subject{Subject::Entity{kind, id->text}};
  const Token* metric_token = token_at(tokens, 3);
  // Without a word at token 3 there are two cases: the line has ended, which watches the whole
  // entity, or some other token stands there, which the end check refuses.
  if (!is_word(metric_token)) {
    if (auto end = expect_end(tokens, 3, example); !end) return Fail{end.error()};
    return TerminalCommand{Payload{WatchTarget{WatchTarget::Entity{std::move(subject)}}}};
  }
  // The lookup takes the kind too, because the metrics on offer depend on the subject. An error
  // lists the names for that same kind.
  const auto metric = watch_metric(kind, metric_token->text);
  if (!metric)
    return Fail{argument_error(tokens, 3, K::invalid_argument,
                               "this metric is not available for that subject",
                               watch_metric_names(kind), "watch predator 3 health")};
  if (auto end = expect_end(tokens, 4, example); !end) return Fail{end.error()};
  return TerminalCommand{
      Payload{WatchTarget{WatchTarget::EntityMetric{std::move(subject), std::string(*metric)}}}};
}

// The end check runs before the lookup, so a line with both an unknown field and an extra token is
// refused for the extra token.
Parsed parse_overlay(const TokenList& tokens) {
  constexpr std::string_view example = "overlay none";
  const Token* word = token_at(tokens, 1);
  if (!is_word(word))
    return Fail{missing_argument_error(tokens, 1, overlay_expected_words(), example)};
  if (auto end = expect_end(tokens, 2, example); !end) return Fail{end.error()};
  const uint8_t index = overlay_field_index(word->text);
  // 255 is the lookup's answer for no match and must be caught before the cast below.
  if (index == 255)
    return Fail{argument_error(tokens, 1, K::invalid_argument, "unknown overlay field",
                               overlay_expected_words(), example)};
  // The index becomes the enum value unchanged, so the order of the overlay words and the values
  // of OverlayChoice must stay in step.
  return TerminalCommand{OverlayCommand{static_cast<OverlayChoice>(index)}};
}

// parse_time_rate reads the whole word, and an empty result means that it was refused. As in
// parse_overlay, an extra token is reported before a bad rate.
Parsed parse_time(const TokenList& tokens) {
  constexpr std::string_view example = "time 4x";
  const Token* word = token_at(tokens, 1);
  if (!is_word(word)) return Fail{missing_argument_error(tokens, 1, {"<rate>x"}, example)};
  if (auto end = expect_end(tokens, 2, example); !end) return Fail{end.error()};
  const auto rate = parse_time_rate(word->text);
  if (!rate)
    return Fail{argument_error(tokens, 1, K::invalid_argument,
                               "time rate must be between 0x and 64x", {"<rate>x"}, example)};
  return TerminalCommand{TimeCommand{*rate}};
}

Parsed parse_advance(const TokenList& tokens) {
  constexpr std::string_view example = "advance 10";
  const auto ticks = parse_u32_token(token_at(tokens, 1));
  // Both ends are included: 1 and 10000 pass, 0 and 10001 are refused. This test runs before the
  // end check, so "advance 0 now" reports the count.
  if (!ticks || *ticks < 1 || *ticks > 10000)
    return Fail{argument_error(tokens, 1, K::invalid_argument,
                               "advance count must be between 1 and 10000 ticks", {"<ticks>"},
                               example)};
  if (auto end = expect_end(tokens, 2, example); !end) return Fail{end.error()};
  return TerminalCommand{AdvanceCommand{*ticks}};
}

// The id is kept as text and is not checked to be a number here, unlike the cause id in parse_pin.
Parsed parse_explain(const TokenList& tokens) {
  constexpr std::string_view example = "explain 42";
  const Token* word = token_at(tokens, 1);
  if (!is_word(word)) return Fail{missing_argument_error(tokens, 1, {"<cause-id>"}, example)};
  if (auto end = expect_end(tokens, 2, example); !end) return Fail{end.error()};
  return TerminalCommand{ExplainCommand{word->text}};
}

Parsed parse_help(const TokenList& tokens) {
  constexpr std::string_view example = "help query";
  // The trailing check comes first: "help save extra" is refused before the topic is taken.
  if (auto end = expect_end(tokens, 2, example); !end) return Fail{end.error()};
  // Without a topic the optional stays empty and the command prints as plain "help". Whether the
  // topic exists is not checked here.
  auto topic = parse_optional_word(tokens, 1, example);
  if (!topic) return Fail{topic.error()};
  return TerminalCommand{HelpCommand{std::move(*topic)}};
}

// Here the topic is read before the end check, the reverse of parse_help, so a bad token in the
// topic's place is reported ahead of an extra one.
Parsed parse_wiki(const TokenList& tokens) {
  constexpr std::string_view example = "wiki brood";
  auto topic = parse_optional_word(tokens, 1, example);
  if (!topic) return Fail{topic.error()};
  if (auto end = expect_end(tokens, 2, example); !end) return Fail{end.error()};
  return TerminalCommand{WikiCommand{std::move(*topic)}};
}

// Without a word the span stays None. The word is checked before the end of the line, so "charts
// weeks now" reports the unknown span.
Parsed parse_charts(const TokenList& tokens) {
  constexpr std::string_view example = "charts days";
  auto word = parse_optional_word(tokens, 1, example);
  if (!word) return Fail{word.error()};
  ChartSpan span = ChartSpan::None;
  if (word->has_value()) {
    // Folding makes DAYS and days the same span, and the canonical text then shows "charts days".
    const std::string folded = ascii_lower(**word);
    if (folded == "hours")
      span = ChartSpan::Hours;
    else if (folded == "days")
      span = ChartSpan::Days;
    else if (folded == "months")
      span = ChartSpan::Months;
    else
      return Fail{argument_error(tokens, 1, K::invalid_argument,
                                 "chart span must be hours, days, or months",
                                 {"hours", "days", "months"}, example)};
  }
  if (auto end = expect_end(tokens, 2, example); !end) return Fail{end.error()};
  return TerminalCommand{ChartsCommand{span}};
}

// Without a word the action is Toggle. The end check comes before the word is compared, so "legend
// blink now" reports the extra token, the other way round from parse_charts.
Parsed parse_legend(const TokenList& tokens) {
  constexpr std::string_view example = "legend show";
  auto word = parse_optional_word(tokens, 1, example);
  if (!word) return Fail{word.error()};
  if (auto end = expect_end(tokens, 2, example); !end) return Fail{end.error()};
  LegendAction action = LegendAction::Toggle;
  if (word->has_value()) {
    const std::string folded = ascii_lower(**word);
    if (folded == "show")
      action = LegendAction::Show;
    else if (folded == "hide")
      action = LegendAction::Hide;
    else
      return Fail{argument_error(tokens, 1, K::invalid_argument,
                                 "legend action must be show or hide", {"show", "hide"}, example)};
  }
  return TerminalCommand{LegendCommand{action}};
}

// Only a quoted token is taken as a name, which is why TerminalCommand::fmt writes save and load
// names with quote_text even when they would read back bare. A missing name and a bare word give
// the same error.
template <typename Payload>
Parsed parse_save_or_load(const TokenList& tokens) {
  constexpr std::string_view example = "save \"founding-colony\"";
  const Token* name = token_at(tokens, 1);
  if (name == nullptr || name->kind != TokenKind::Quoted)
    return Fail{argument_error(tokens, 1, K::invalid_argument,
                               "save/load names must be double-quoted", {"\"name\""}, example)};
  if (auto end = expect_end(tokens, 2, example); !end) return Fail{end.error()};
  return TerminalCommand{Payload{name->text}};
}

using VerbParser = Parsed (*)(const TokenList&);

// One row of the verb table. The name must be lower case, because the typed verb is folded before
// it is compared. The parser is a plain function pointer, so a lambda in the table may not capture
// anything. The array size must match the number of rows: a spare row would hold an empty name and
// a null parser.
struct Verb {
  std::string_view name;
  VerbParser parse;
};

// The 32 verbs; matched exactly after folding (no aliases, the help table is not consulted).
constexpr std::array<Verb, 32> VERBS{{
    {"inspect", parse_inspect},
    {"follow", parse_follow},
    {"relocate", parse_relocate},
    {"query", parse_query},
    {"watch", [](const TokenList& t) { return parse_watch<WatchCommand>(t, true); }},
    {"unwatch", [](const TokenList& t) { return parse_watch<UnwatchCommand>(t, false); }},
    {"overlay", parse_overlay},
    {"mark", parse_mark},
    {"food", parse_food},
    {"tile", parse_tile},
    {"introduce", parse_introduce},
    {"weather", parse_weather},
    {"upgrade", parse_upgrade},
    {"acts", [](const TokenList& t) { return parse_bare<ActsCommand>(t, "acts"); }},
    {"log", [](const TokenList& t) { return parse_bare<LogCommand>(t, "log"); }},
    {"charts", parse_charts},
    {"status", [](const TokenList& t) { return parse_bare<StatusCommand>(t, "status"); }},
    {"minimap", [](const TokenList& t) { return parse_bare<MinimapCommand>(t, "minimap"); }},
    {"legend", parse_legend},
    {"wiki", parse_wiki},
    {"time", parse_time},
    {"advance", parse_advance},
    {"colony", parse_colony},
    {"why", parse_why},
    {"explain", parse_explain},
    {"pin", parse_pin<PinCommand, PinCauseCommand>},
    {"unpin", parse_pin<UnpinCommand, UnpinCauseCommand>},
    {"help", parse_help},
    {"save", parse_save_or_load<SaveCommand>},
    {"load", parse_save_or_load<LoadCommand>},
    {"settings", parse_settings},
    {"setup", parse_setup},
}};

}  // namespace

// Errors from the tokenizer are passed on as they are. An empty line and a line that starts with a
// quoted text or a symbol both report a missing verb, with an empty span at the start of the line.
Result<TerminalCommand, CommandError> parse_command(std::string_view line) {
  auto tokens = tokenize(line);
  if (!tokens) return Fail{tokens.error()};
  const Token* first = token_at(*tokens, 0);
  if (first == nullptr || first->kind != TokenKind::Word)
    return Fail{CommandError::create(K::missing_verb, 0, 0, "enter a command verb",
                                     {"inspect", "query", "help"}, "help")};
  // The folded verb must equal a table name in full, so INSPECT is found but a shortened "insp" is
  // not. The error below quotes the folded form, while its span covers the word as typed.
  const std::string verb = ascii_lower(first->text);
  for (const Verb& v : VERBS)
    if (verb == v.name) return v.parse(*tokens);
  return Fail{CommandError::create(K::unknown_verb, first->start, first->end,
                                   "unknown command verb `" + verb + "`",
                                   {"inspect", "query", "overlay", "time", "help"}, "help")};
}

// Reads the number at token 2 for the found, introduce and switch actions of parse_colony, which
// passes the example that fits the action. Zero is accepted. The result has 64 bits, so the caller
// must check the narrower range of a colony id itself.
Result<uint64_t, CommandError> parse_colony_number(const TokenList& tokens,
                                                   std::string_view example) {
  const auto value = parse_u64_token(token_at(tokens, 2));
  if (!value)
    return Fail{argument_error(tokens, 2, K::invalid_argument,
                               "colony value must be a non-negative integer", {"<number>"},
                               example)};
  return *value;
}

}  // namespace velmora::command
