// introduce predator <kind> <x,y> | introduce disease ant <id> | introduce hazard <x,y> <1..100>
// Whether the ant lives, or the tile can take a predator, is decided when the world command is
// applied.

#include "introduce_grammar.h"

#include "canonical_text.h"
#include "fatal.h"
#include "number_readers.h"
#include "overloaded.h"
#include "token_access.h"
#include "verb_grammars.h"

namespace velmora::command {
namespace {

using K = CommandErrorKind;
using Parsed = Result<TerminalCommand, CommandError>;

// Each example goes with the errors of its own form. PREDATOR_EXAMPLE also serves parse_introduce,
// where no form has been chosen yet.
constexpr std::string_view PREDATOR_EXAMPLE = "introduce predator ground-beetle 120,4";
constexpr std::string_view DISEASE_EXAMPLE = "introduce disease ant W-04F2";
constexpr std::string_view HAZARD_EXAMPLE = "introduce hazard 120,80 50";

// In PredatorKind order.
constexpr std::string_view PREDATOR_WORDS[] = {"ground-beetle", "wolf-spider", "green-woodpecker"};

// These overloads wrap one form each, so a parser picks the alternative of the Intervention by the
// type it passes.
Parsed introduced(Intervention::Predator p) { return TerminalCommand{IntroduceCommand{{p}}}; }
Parsed introduced(Intervention::Disease d) {
  return TerminalCommand{IntroduceCommand{{std::move(d)}}};
}
Parsed introduced(Intervention::Hazard h) { return TerminalCommand{IntroduceCommand{{h}}}; }

// Kind at token 2, pair from token 3, then the end. The position of the word in PREDATOR_WORDS is
// cast straight to the enum: position 1, wolf-spider, becomes the PredatorKind of value 1.
// Reordering the table alone would change what a typed word means.
Parsed parse_predator(const TokenList& tokens) {
  const auto word = lowercase_token(token_at(tokens, 2));
  // An absent kind and an unknown one get different errors, but both list the same table of words.
  if (!word) return Fail{missing_argument_error(tokens, 2, PREDATOR_WORDS, PREDATOR_EXAMPLE)};
  const auto k = word_index(PREDATOR_WORDS, *word);
  if (!k)
    return Fail{argument_error(tokens, 2, K::invalid_argument, "unknown predator kind",
                               PREDATOR_WORDS, PREDATOR_EXAMPLE)};
  auto at = parse_coordinate(tokens, 3);
  if (!at) return Fail{at.error()};
  if (auto end = expect_end(tokens, 3 + at->used, PREDATOR_EXAMPLE); !end) return Fail{end.error()};
  return introduced(Intervention::Predator{static_cast<PredatorKind>(*k), at->x, at->y});
}

// The subject is read in its general form first and narrowed to an ant afterwards, so a malformed
// subject keeps the error of parse_subject.
Parsed parse_disease(const TokenList& tokens) {
  auto s = parse_subject(tokens, 2);
  if (!s) return Fail{s.error()};
  // A queen is an ant too, but cannot be infected this way.
  const auto* entity = s->subject.entity();
  // The null test must come first, because a subject without an entity has no kind to read.
  if (entity == nullptr || entity->kind != TargetKind::Ant)
    return Fail{argument_error(tokens, 2, K::invalid_argument, "disease target must be a live ant",
                               {"ant <id>"}, DISEASE_EXAMPLE)};
  if (auto end = expect_end(tokens, 2 + s->used, DISEASE_EXAMPLE); !end) return Fail{end.error()};
  // The subject is moved out only here, after the last check that reads s.
  return introduced(Intervention::Disease{std::move(s->subject)});
}

Parsed parse_hazard(const TokenList& tokens) {
  auto at = parse_coordinate(tokens, 2);
  if (!at) return Fail{at.error()};
  // A missing intensity is reported as an invalid one.
  const size_t i = 2 + at->used;
  // Two limits apply: 300 does not fit 8 bits and comes back empty, while 0 and 101 to 255 are
  // read and then fail the range test. The empty case is tested first because the comparisons
  // dereference the value.
  const auto intensity = parse_u8_token(token_at(tokens, i));
  if (!intensity || *intensity < 1 || *intensity > 100)
    return Fail{argument_error(tokens, i, K::invalid_argument, "hazard intensity must be 1..100",
                               {"<intensity>"}, HAZARD_EXAMPLE)};
  if (auto end = expect_end(tokens, i + 1, HAZARD_EXAMPLE); !end) return Fail{end.error()};
  return introduced(Intervention::Hazard{at->x, at->y, *intensity});
}

}  // namespace

// Only token 1 is examined here. Each form then reads its own tokens from index 2 on and checks
// the end of the line itself.
Result<TerminalCommand, CommandError> parse_introduce(const TokenList& tokens) {
  const auto what = lowercase_token(token_at(tokens, 1));
  if (!what)
    return Fail{
        missing_argument_error(tokens, 1, {"predator", "disease", "hazard"}, PREDATOR_EXAMPLE)};
  if (*what == "predator") return parse_predator(tokens);
  if (*what == "disease") return parse_disease(tokens);
  if (*what == "hazard") return parse_hazard(tokens);
  return Fail{argument_error(tokens, 1, K::invalid_argument, "unknown intervention",
                             {"predator", "disease", "hazard"}, PREDATOR_EXAMPLE)};
}

// Every alternative of form needs a lambda here, or std::visit does not compile. The disease text
// adds no kind word of its own; that has to come from the subject's fmt().
std::string format_introduce(const Intervention& intervention) {
  return std::visit(
      Overloaded{
          [](const Intervention::Predator& p) {
            const auto k = static_cast<size_t>(p.kind);
            // Only the parser builds these values, from the same table.
            if (k >= std::size(PREDATOR_WORDS)) fatal("predator kind out of range");
            return "introduce predator " + std::string(PREDATOR_WORDS[k]) + " " +
                   format_pair(p.x, p.y);
          },
          [](const Intervention::Disease& d) { return "introduce disease " + d.subject.fmt(); },
          [](const Intervention::Hazard& h) {
            return "introduce hazard " + format_pair(h.x, h.y) + " " + std::to_string(h.intensity);
          },
      },
      intervention.form);
}

}  // namespace velmora::command
