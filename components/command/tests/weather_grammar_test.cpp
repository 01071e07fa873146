/*
 * Runs weather command lines through shared table checks for the parsed command, the exact error
 * and the canonical text.
 */
#include "weather_grammar.h"

#include <gtest/gtest.h>

#include "parse_cases.h"

namespace velmora::command {
namespace {

using namespace testing_cases;
using K = CommandErrorKind;

TEST(WeatherGrammar, Accepted) {
  check_good({
      {"weather natural", TerminalCommand{WeatherCommand{WeatherChoice::Natural}}},
      {"weather \"rain\"", TerminalCommand{WeatherCommand{WeatherChoice::Rain}}},
      {"weather Cold-Snap", TerminalCommand{WeatherCommand{WeatherChoice::ColdSnap}}},
  });
}

// The two numbers are byte offsets, end exclusive: cold_snap spans 8 to 17, and a missing argument
// at the end of the line is the empty span 7 to 7. A missing word suggests three choices, an
// unknown one all seven.
TEST(WeatherGrammar, Refused) {
  check_bad({
      {"weather", err(K::missing_argument, 7, 7, "an argument is required",
                      {"natural", "clear", "rain"}, "weather natural")},
      {"weather |", err(K::missing_argument, 8, 9, "an argument is required",
                        {"natural", "clear", "rain"}, "weather natural")},
      {"weather cold_snap",
       err(K::invalid_argument, 8, 17, "unknown weather condition",
           {"natural", "clear", "overcast", "rain", "wind", "heatwave", "cold-snap"},
           "weather rain")},
      {"weather rain now", err(K::unexpected_token, 13, 16,
                               "remove the unexpected trailing argument", {}, "weather rain")},
  });
}

// Canonical text is lower case and drops the quotes.
TEST(WeatherGrammar, CanonicalText) {
  check_rendered({
      {"WEATHER Cold-Snap", "weather cold-snap"},
      {"weather \"Natural\"", "weather natural"},
  });
}

}  // namespace
}  // namespace velmora::command
