/*
 * Checks how settings lines are parsed, refused and rendered, using tables handed to the shared
 * helpers check_good, check_bad and check_rendered. Parsing resolves the key to its canonical name
 * but keeps the value as typed; lower case for the value comes only with rendering. The error
 * table fixes the kind, byte span, message, choices and example of each refusal, and so also which
 * of two faults in a line is reported first.
 */
#include "settings_grammar.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "parse_cases.h"

namespace velmora::command {
namespace {

using namespace testing_cases;
using K = CommandErrorKind;

// Builds the expected command. An absent value means that the line named a key only, and with no
// key either it stands for plain "settings".
TerminalCommand settings(std::optional<std::string> key = std::nullopt,
                         std::optional<std::string> value = std::nullopt) {
  return TerminalCommand{SettingsCommand{std::move(key), std::move(value)}};
}

// Aliases and key case are resolved on parsing, so "scale" gives text-scale, and a volume bus
// becomes part of the key, as in "volume fx". Values stay text: 080, +100 and +8E-1 keep their
// spelling, and only quotes are dropped.
TEST(SettingsGrammar, KeysAndValues) {
  check_good({
      {"settings", settings()},
      {"settings Screen", settings("screen")},
      {"settings scale 1.5", settings("text-scale", "1.5")},
      {"settings text-scale 2", settings("text-scale", "2")},
      {"settings TEXT-SCALE 0.8", settings("text-scale", "0.8")},
      {"settings text-scale +8E-1", settings("text-scale", "+8E-1")},
      {"settings text-scale", settings("text-scale")},
      {"settings reduced_audio on", settings("reduced-audio", "on")},
      {"settings reduced-audio full", settings("reduced-audio", "full")},
      {"settings reduced-audio Disabled", settings("reduced-audio", "Disabled")},
      {"settings autostart no", settings("autostart", "no")},
      {"settings autostart", settings("autostart")},
      {"settings motion OFF", settings("motion", "OFF")},
      {"settings motion \"reduced\"", settings("motion", "reduced")},
      {"settings contrast Protanopia", settings("contrast", "Protanopia")},
      {"settings volume FX", settings("volume fx")},
      {"settings volume \"Music\" +100", settings("volume music", "+100")},
      {"settings volume music 0", settings("volume music", "0")},
      {"settings volume master 080", settings("volume master", "080")},
  });
}

TEST(SettingsGrammar, Errors) {
  const std::string_view trailing = "remove the unexpected trailing argument";
  const std::string_view invalid = "value is not valid for this settings key";
  const std::string_view volume_example = "settings volume master 80";
  // A named list keeps its backing array alive until the end of the test, so the table entries
  // below can refer to it.
  const std::initializer_list<std::string_view> buses = {"master", "ambience",  "fx",
                                                         "ants",   "predators", "music"};
  // The span covers the value alone, as byte offsets with an exclusive end. In "settings
  // text-scale 0.79" the key ends at 19 and the value takes 20 to 24. Just inside the limits, 0.8
  // and 2 are accepted above.
  auto bad_value = [&](uint64_t s, uint64_t e) {
    return err(K::invalid_argument, s, e, invalid, {}, "settings");
  };
  // Volume has its own message, choice and example, while the other keys share the general one.
  // The sign belongs to the value, so -1 is marked from 22 to 24.
  auto bad_volume = [&](uint64_t s, uint64_t e) {
    return err(K::invalid_argument, s, e, "volume must be a whole number from 0 to 100",
               {"<0-100>"}, volume_example);
  };
  // Underscores are not folded in general: reduced_audio is accepted above, but text_scale is an
  // unknown key. A comma ends a value, so in "1,5" the 1 is the value and the comma at 21 is the
  // unexpected token. A missing bus is reported with an empty span at the end of the line, 15 to
  // 15, or on the token found in its place.
  check_bad({
      {"settings ,", err(K::unexpected_token, 9, 10, trailing, {}, "settings screen")},
      {"settings text_scale 1",
       err(K::invalid_argument, 9, 19, "unknown settings key",
           {"contrast", "motion", "reduced-audio", "text-scale", "autostart", "volume", "screen"},
           "settings screen")},
      {"settings screen now", err(K::unexpected_token, 16, 19, trailing, {}, "settings screen")},
      {"settings text-scale 0.79", bad_value(20, 24)},
      {"settings text-scale 2.01", bad_value(20, 24)},
      {"settings text-scale inf", bad_value(20, 23)},
      {"settings text-scale NaN", bad_value(20, 23)},
      {"settings text-scale 1,5",
       err(K::unexpected_token, 21, 22, trailing, {}, "settings contrast high")},
      {"settings autostart full", bad_value(19, 23)},
      {"settings motion on", bad_value(16, 18)},
      {"settings contrast high-contrast", bad_value(18, 31)},
      {"settings contrast protan", bad_value(18, 24)},
      {"settings contrast \"\"", bad_value(18, 20)},
      {"settings contrast high now",
       err(K::unexpected_token, 23, 26, trailing, {}, "settings contrast high")},
      {"settings contrast ,",
       err(K::unexpected_token, 18, 19, trailing, {}, "settings contrast high")},
      // The trailing token is found before the value is judged.
      {"settings motion sideways now",
       err(K::unexpected_token, 25, 28, trailing, {}, "settings contrast high")},
      {"settings volume", CommandError::create(K::missing_argument, 15, 15,
                                               "an argument is required", buses, volume_example)},
      {"settings volume |", CommandError::create(K::missing_argument, 16, 17,
                                                 "an argument is required", buses, volume_example)},
      {"settings volume bass 10", CommandError::create(K::invalid_argument, 16, 20,
                                                       "unknown audio bus", buses, volume_example)},
      {"settings volume music 101", bad_volume(22, 25)},
      {"settings volume music -1", bad_volume(22, 24)},
      {"settings volume music 50%", err(K::unexpected_token, 24, 25, trailing, {}, volume_example)},
      {"settings volume music \"\"", bad_volume(22, 24)},
      {"settings volume music 50 now",
       err(K::unexpected_token, 25, 28, trailing, {}, volume_example)},
      {"settings volume music bad now",
       err(K::unexpected_token, 26, 29, trailing, {}, volume_example)},
  });
}

// Folding works on the letters, not on the number: 1.5E0 becomes 1.5e0 rather than 1.5, and +100
// keeps its sign. Since the value changes case here, parsing the canonical text need not give back
// an equal command, which is why the round trip test compares settings with a value by text.
TEST(SettingsGrammar, CanonicalTextFoldsKeyAndValue) {
  check_rendered({
      {"settings", "settings"},
      {"SETTINGS Screen", "settings screen"},
      {"settings volume FX", "settings volume fx"},
      {"settings volume Music +100", "settings volume music +100"},
      {"settings motion OFF", "settings motion off"},
      {"settings Scale 1.5E0", "settings text-scale 1.5e0"},
      {"settings reduced_audio \"Enabled\"", "settings reduced-audio enabled"},
  });
}

}  // namespace
}  // namespace velmora::command
