// settings [<key> [<value>]] | settings volume <bus> [<0-100>]
// The key is normalised (lower case, aliases replaced, the bus folded into the key); the value is
// checked against the key and kept as typed. Applying it is the terminal's business.

#include "settings_grammar.h"

#include <cmath>
#include <optional>

#include "ascii_text.h"
#include "canonical_text.h"
#include "number_readers.h"
#include "token_access.h"
#include "verb_grammars.h"

namespace velmora::command {
namespace {

using K = CommandErrorKind;
using Parsed = Result<TerminalCommand, CommandError>;

constexpr std::string_view TRAILING = "remove the unexpected trailing argument";
constexpr std::string_view VOLUME_EXAMPLE = "settings volume master 80";
constexpr std::string_view VALUE_EXAMPLE = "settings contrast high";

// audio_bus_words hands this table out and a word's position is its bus number, so reordering it
// would silently renumber the buses.
constexpr std::string_view AUDIO_BUS_WORDS[] = {"master", "ambience",  "fx",
                                                "ants",   "predators", "music"};
// Position matters here too: it is the palette number given out through contrast_words. The other
// word tables below are only searched.
constexpr std::string_view CONTRAST_WORDS[] = {"standard",   "high",         "low",
                                               "protanopia", "deuteranopia", "tritanopia"};
constexpr std::string_view MOTION_WORDS[] = {"full", "reduced", "off"};
// These spellings are only checked for membership. The one typed is stored as it is; "on", "yes"
// and "enabled" are not merged into one value here.
constexpr std::string_view REDUCED_AUDIO_WORDS[] = {
    "on", "no", "yes", "off", "full", "enable", "enabled", "reduced", "disable", "disabled"};
constexpr std::string_view AUTOSTART_WORDS[] = {"on",     "no",      "yes",     "off",
                                                "enable", "enabled", "disable", "disabled"};
// Expected values for an unknown key. It lists the normalised names plus "volume"; the aliases
// "scale" and "reduced_audio" are accepted through KEY_ROWS without being offered.
constexpr std::string_view KEYS[] = {"contrast",  "motion", "reduced-audio", "text-scale",
                                     "autostart", "volume", "screen"};

// Words compares the value with the row's list, TextScale checks a numeric range, and None marks a
// key that takes no value at all.
enum class ValueRule : uint8_t { Words, TextScale, None };

// Several rows may share a key: "scale" and "text-scale" both produce "text-scale". The words span
// is filled only for rows with the Words rule.
struct KeyRow {
  std::string_view word;  // as typed, after folding
  std::string_view key;   // normalised
  ValueRule rule;
  std::span<const std::string_view> words;
};

// "volume" is not here: its bus word makes it a grammar of its own.
constexpr KeyRow KEY_ROWS[] = {
    {"contrast", "contrast", ValueRule::Words, CONTRAST_WORDS},
    {"motion", "motion", ValueRule::Words, MOTION_WORDS},
    {"reduced-audio", "reduced-audio", ValueRule::Words, REDUCED_AUDIO_WORDS},
    {"reduced_audio", "reduced-audio", ValueRule::Words, REDUCED_AUDIO_WORDS},
    {"text-scale", "text-scale", ValueRule::TextScale, {}},
    {"scale", "text-scale", ValueRule::TextScale, {}},
    {"autostart", "autostart", ValueRule::Words, AUTOSTART_WORDS},
    {"screen", "screen", ValueRule::None, {}},
};

CommandError trailing(const TokenList& tokens, size_t i, std::string_view example) {
  return argument_error(tokens, i, K::unexpected_token, TRAILING, {}, example);
}

bool accepts(const KeyRow& row, std::string_view value) {
  if (row.rule == ValueRule::TextScale) {
    // Compared as 32-bit floats, so "0.8" itself is in range.
    const auto scale = parse_decimal_f32(value);
    // Both ends are included: 0.8 and 2.0 pass, 0.79 and 2.01 do not.
    return scale && std::isfinite(*scale) && *scale >= 0.8f && *scale <= 2.0f;
  }
  // The folded copy serves the comparison only; the caller stores the value in its typed case.
  const std::string folded = ascii_lower(value);
  for (std::string_view w : row.words)
    if (folded == w) return true;
  return false;
}

// Tokens are verb, "volume", bus and optional value. The bus becomes part of the key: "settings
// volume FX 80" gives the key "volume fx" and the value "80".
Parsed parse_volume(const TokenList& tokens) {
  const auto bus = lowercase_token(token_at(tokens, 2));
  if (!bus) return Fail{missing_argument_error(tokens, 2, AUDIO_BUS_WORDS, VOLUME_EXAMPLE)};
  bool known = false;
  for (std::string_view w : AUDIO_BUS_WORDS) known = known || *bus == w;
  if (!known)
    return Fail{argument_error(tokens, 2, K::invalid_argument, "unknown audio bus", AUDIO_BUS_WORDS,
                               VOLUME_EXAMPLE)};
  // A fourth argument is refused before the value is looked at.
  if (token_at(tokens, 4) != nullptr) return Fail{trailing(tokens, 4, VOLUME_EXAMPLE)};
  auto value = parse_optional_word(tokens, 3, VOLUME_EXAMPLE);
  if (!value) return Fail{value.error()};
  // A missing value is valid and stays absent in the command, so "settings volume master" parses
  // with a key alone.
  if (value->has_value()) {
    const auto volume = parse_u8_text(**value);
    // 101 to 255 fit in a u8 and are caught by the comparison; 300 already fails to parse. Both
    // get the same message.
    if (!volume || *volume > 100)
      return Fail{argument_error(tokens, 3, K::invalid_argument,
                                 "volume must be a whole number from 0 to 100", {"<0-100>"},
                                 VOLUME_EXAMPLE)};
  }
  return TerminalCommand{SettingsCommand{"volume " + *bus, std::move(*value)}};
}

}  // namespace

// The extent of 6 is part of the type, so adding or removing a bus word does not compile until
// this signature and the header change with it.
std::span<const std::string_view, 6> audio_bus_words() { return AUDIO_BUS_WORDS; }
std::span<const std::string_view, 6> contrast_words() { return CONTRAST_WORDS; }

Result<TerminalCommand, CommandError> parse_settings(const TokenList& tokens) {
  const Token* key_token = token_at(tokens, 1);
  // The bare verb is a valid command with neither key nor value.
  if (key_token == nullptr) return TerminalCommand{SettingsCommand{}};
  if (!is_word(key_token)) return Fail{trailing(tokens, 1, "settings screen")};
  const std::string word = ascii_lower(key_token->text);
  if (word == "volume") return parse_volume(tokens);

  const KeyRow* row = nullptr;
  for (const KeyRow& r : KEY_ROWS)
    if (word == r.word) row = &r;
  if (row == nullptr)
    return Fail{argument_error(tokens, 1, K::invalid_argument, "unknown settings key", KEYS,
                               "settings screen")};
  const std::string key(row->key);

  if (row->rule == ValueRule::None) {
    if (token_at(tokens, 2) != nullptr) return Fail{trailing(tokens, 2, "settings screen")};
    return TerminalCommand{SettingsCommand{key, std::nullopt}};
  }
  // Checked before the value, as in parse_volume: "settings contrast purple now" is reported for
  // "now", not for "purple".
  if (token_at(tokens, 3) != nullptr) return Fail{trailing(tokens, 3, VALUE_EXAMPLE)};
  const Token* value = token_at(tokens, 2);
  if (value == nullptr) return TerminalCommand{SettingsCommand{key, std::nullopt}};
  if (!is_word(value)) return Fail{trailing(tokens, 2, VALUE_EXAMPLE)};
  if (!accepts(*row, value->text))
    return Fail{argument_error(tokens, 2, K::invalid_argument,
                               "value is not valid for this settings key", {}, "settings")};
  // The key is normalised but the value is not: "settings Contrast HIGH" stores "contrast" and
  // "HIGH". format_settings folds the case when it writes the command.
  return TerminalCommand{SettingsCommand{key, value->text}};
}

std::string format_settings(const SettingsCommand& settings) {
  std::string out = "settings";
  // The key is written without canonical_word because a volume key holds two words. "volume
  // master" must come out unquoted to be read back as verb argument and bus.
  if (settings.key) out += " " + ascii_lower(*settings.key);
  if (settings.value) out += " " + canonical_word(ascii_lower(*settings.value));
  return out;
}

}  // namespace velmora::command
