// weather natural|clear|overcast|rain|wind|heatwave|cold-snap

#include "weather_grammar.h"

#include "fatal.h"
#include "token_access.h"
#include "verb_grammars.h"

namespace velmora::command {
namespace {

constexpr std::string_view WEATHER_EXAMPLE = "weather rain";

// In WeatherChoice order. Only the hyphenated "cold-snap" names the cold snap.
constexpr std::string_view WEATHER_WORDS[] = {"natural", "clear",    "overcast", "rain",
                                              "wind",    "heatwave", "cold-snap"};

}  // namespace

// Matching runs on the lowercased word, so "weather RAIN" and "weather rain" give the same
// command.
Result<TerminalCommand, CommandError> parse_weather(const TokenList& tokens) {
  const auto word = lowercase_token(token_at(tokens, 1));
  if (!word)
    return Fail{missing_argument_error(tokens, 1, {"natural", "clear", "rain"}, "weather natural")};
  const auto k = word_index(WEATHER_WORDS, *word);
  if (!k)
    return Fail{argument_error(tokens, 1, CommandErrorKind::invalid_argument,
                               "unknown weather condition", WEATHER_WORDS, WEATHER_EXAMPLE)};
  // The extra token is looked for only once the condition is known, so "weather fog now" reports
  // the unknown condition and not the trailing word.
  if (auto end = expect_end(tokens, 2, WEATHER_EXAMPLE); !end) return Fail{end.error()};
  // The table position becomes the enum value: "rain" is at index 3 and yields the choice numbered
  // 3. Reordering the table alone would silently change what each word means.
  return TerminalCommand{WeatherCommand{static_cast<WeatherChoice>(*k)}};
}

std::string format_weather(const WeatherCommand& weather) {
  const auto k = static_cast<size_t>(weather.choice);
  // Only the parser builds these values, from the same table.
  if (k >= std::size(WEATHER_WORDS)) fatal("weather choice out of range");
  // Reverses the parser's lookup, so index 3 gives "weather rain", which parses back to the same
  // choice.
  return "weather " + std::string(WEATHER_WORDS[k]);
}

}  // namespace velmora::command
