/*
 * Checks the introduce command, whose first argument picks one of three forms: a predator kind
 * with a coordinate, a disease with an ant id, or a hazard with a coordinate and an intensity. The
 * builders wrap the expected intervention in a TerminalCommand, and the shared helpers compare it
 * with the parsed line, compare refusals with exact errors, and check the rendered text.
 */
#include "introduce_grammar.h"

#include <gtest/gtest.h>

#include "parse_cases.h"

namespace velmora::command {
namespace {

using namespace testing_cases;
using K = CommandErrorKind;
using I = Intervention;

constexpr std::string_view PREDATOR_EXAMPLE = "introduce predator ground-beetle 120,4";
constexpr std::string_view DISEASE_EXAMPLE = "introduce disease ant W-04F2";
constexpr std::string_view HAZARD_EXAMPLE = "introduce hazard 120,80 50";
using testing_cases::COORDINATE;
using testing_cases::REQUIRED;
using testing_cases::TRAILING;
constexpr std::string_view INTENSITY = "hazard intensity must be 1..100";
constexpr std::string_view NOT_AN_ANT = "disease target must be a live ant";

TerminalCommand introduce(I intervention) {
  return TerminalCommand{IntroduceCommand{std::move(intervention)}};
}

// The id stays text, so `W-10` and `0:1` are both carried as typed, and the target kind is fixed
// to Ant because the grammar refuses other subjects.
TerminalCommand disease(std::string id) {
  return introduce({I::Disease{Subject{Subject::Entity{TargetKind::Ant, std::move(id)}}}});
}

// Keywords and predator kinds ignore case, a coordinate may be quoted or have spaces around its
// comma, and 100 is the highest intensity taken.
TEST(IntroduceGrammar, Accepted) {
  check_good({
      {"introduce predator ground-beetle 120,4",
       introduce({I::Predator{PredatorKind::GroundBeetle, 120, 4}})},
      {"INTRODUCE Predator Green-Woodpecker \"1,2\"",
       introduce({I::Predator{PredatorKind::GreenWoodpecker, 1, 2}})},
      {"introduce disease ant W-10", disease("W-10")},
      {"introduce disease ants 0:1", disease("0:1")},
      {"introduce hazard 5,5 +100", introduce({I::Hazard{5, 5, 100}})},
      {"introduce hazard 5 , 6 1", introduce({I::Hazard{5, 6, 1}})},
  });
}

// Spans point at the word that broke the rule: in `introduce predator bear 1,1` the unknown kind
// covers 19 to 23. Intensities 0 and 101 lie just outside the range, and 256 must be refused too
// rather than wrap to a small number in eight bits.
TEST(IntroduceGrammar, Refused) {
  const auto kinds = {"ground-beetle", "wolf-spider", "green-woodpecker"};
  // The three words are needed as a vector here because these rows call CommandError::create
  // directly, while err takes an initializer list.
  const std::vector<std::string_view> predator_words(kinds.begin(), kinds.end());
  check_bad({
      {"introduce", err(K::missing_argument, 9, 9, REQUIRED, {"predator", "disease", "hazard"},
                        PREDATOR_EXAMPLE)},
      {"introduce plague", err(K::invalid_argument, 10, 16, "unknown intervention",
                               {"predator", "disease", "hazard"}, PREDATOR_EXAMPLE)},
      {"introduce predator", CommandError::create(K::missing_argument, 18, 18, REQUIRED,
                                                  predator_words, PREDATOR_EXAMPLE)},
      {"introduce predator bear 1,1",
       CommandError::create(K::invalid_argument, 19, 23, "unknown predator kind", predator_words,
                            PREDATOR_EXAMPLE)},
      {"introduce predator ground-beetle",
       err(K::missing_argument, 32, 32, REQUIRED, {"x,y"}, COORDINATE)},
      {"introduce predator wolf-spider 1,1 x",
       err(K::unexpected_token, 35, 36, TRAILING, {}, PREDATOR_EXAMPLE)},
      {"introduce disease", err(K::missing_argument, 17, 17, REQUIRED, {"ant", "tile", "chamber"},
                                "inspect ant W-04F2")},
      {"introduce disease queen 0:1",
       err(K::invalid_argument, 18, 23, NOT_AN_ANT, {"ant <id>"}, DISEASE_EXAMPLE)},
      {"introduce disease tile 3,4",
       err(K::invalid_argument, 18, 22, NOT_AN_ANT, {"ant <id>"}, DISEASE_EXAMPLE)},
      {"introduce disease oxygen",
       err(K::invalid_argument, 18, 24, NOT_AN_ANT, {"ant <id>"}, DISEASE_EXAMPLE)},
      {"introduce disease ant 0:1 now",
       err(K::unexpected_token, 26, 29, TRAILING, {}, DISEASE_EXAMPLE)},
      // A missing intensity is an invalid one, at the end of the pair.
      {"introduce hazard 5,5",
       err(K::invalid_argument, 20, 20, INTENSITY, {"<intensity>"}, HAZARD_EXAMPLE)},
      {"introduce hazard 5,5 0",
       err(K::invalid_argument, 21, 22, INTENSITY, {"<intensity>"}, HAZARD_EXAMPLE)},
      {"introduce hazard 5,5 101",
       err(K::invalid_argument, 21, 24, INTENSITY, {"<intensity>"}, HAZARD_EXAMPLE)},
      {"introduce hazard 5,5 256",
       err(K::invalid_argument, 21, 24, INTENSITY, {"<intensity>"}, HAZARD_EXAMPLE)},
      {"introduce hazard 5,5 ,",
       err(K::invalid_argument, 21, 22, INTENSITY, {"<intensity>"}, HAZARD_EXAMPLE)},
      {"introduce hazard 5,5 50 more",
       err(K::unexpected_token, 24, 28, TRAILING, {}, HAZARD_EXAMPLE)},
  });
}

// Keywords come out in lower case and `ANTS` becomes the singular `ant`, but the id keeps its
// letters as typed, so `W-04f2` is not changed to upper case.
TEST(IntroduceGrammar, CanonicalText) {
  check_rendered({
      {"introduce hazard 5,5 +100", "introduce hazard 5,5 100"},
      {"Introduce PREDATOR Wolf-Spider 7 , 8", "introduce predator wolf-spider 7,8"},
      {"introduce disease ANTS W-04f2", "introduce disease ant W-04f2"},
  });
}

}  // namespace
}  // namespace velmora::command
