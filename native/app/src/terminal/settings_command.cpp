/*
 * Answers the settings command: no key gives help, a key alone shows its value, and a key with a
 * value changes it. Keys and values are lower-cased before they are matched. Ordinary settings are
 * changed on a copy that replaces the stored record only once the value is accepted, while
 * autostart goes through its backend and is recorded only after that succeeds. Replies carry the
 * command's canonical text, and the two display functions at the end supply the names and values
 * they show.
 */
#include "settings_command.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <span>

#include "ascii_text.h"
#include "message_keys.h"
#include "number_readers.h"

namespace velmora::app {
namespace {

namespace keys = localisation::keys;
using command::ascii_lower;
using localisation::Localiser;
using records::ReplySeverity;
using records::TerminalReply;
using terminal_ui::AudioBus;
using terminal_ui::TerminalSettings;
using terminal_ui::ThemePalette;

// The trailing space is part of the prefix, so "volume" alone is not a volume key, and whatever
// follows the space is taken as the bus name.
constexpr std::string_view VOLUME_PREFIX = "volume ";

constexpr std::string_view MOTION_FULL_WORDS[] = {"full"};
// The words describe motion, not the reduction, so "off" selects reduced motion.
constexpr std::string_view MOTION_REDUCED_WORDS[] = {"reduced", "off"};
constexpr std::string_view SWITCH_ON_WORDS[] = {"on", "yes", "enable", "enabled"};
constexpr std::string_view SWITCH_OFF_WORDS[] = {"off", "no", "disable", "disabled"};
// Low-stimulation audio also reads as the kind of audio it selects.
constexpr std::string_view REDUCED_AUDIO_ON_WORDS[] = {"on", "yes", "enable", "enabled", "reduced"};
// The switch is for reduced audio, so "full" belongs with the words that turn it off.
constexpr std::string_view REDUCED_AUDIO_OFF_WORDS[] = {"off", "no", "full", "disable", "disabled"};

// By bus number.
constexpr std::array<keys::MessageKey, terminal_ui::AUDIO_BUS_COUNT> VOLUME_NAME_KEYS = {
    keys::SETTINGS_VOLUME_MASTER, keys::SETTINGS_VOLUME_AMBIENCE,  keys::SETTINGS_VOLUME_FX,
    keys::SETTINGS_VOLUME_ANTS,   keys::SETTINGS_VOLUME_PREDATORS, keys::SETTINGS_VOLUME_MUSIC,
};
// By palette number.
constexpr std::array<keys::MessageKey, 6> THEME_KEYS = {
    keys::SETTINGS_THEME_STANDARD,     keys::SETTINGS_THEME_HIGH,
    keys::SETTINGS_THEME_LOW,          keys::SETTINGS_THEME_PROTANOPIA,
    keys::SETTINGS_THEME_DEUTERANOPIA, keys::SETTINGS_THEME_TRITANOPIA,
};

// Compares whole words exactly, with no case folding. The word lists are lower-case, so the caller
// must lower-case the word first.
bool is_one_of(std::string_view word, std::span<const std::string_view> words) {
  for (std::string_view w : words)
    if (word == w) return true;
  return false;
}

std::string_view switch_text(const Localiser& localiser, bool on) {
  return localiser.translate(on ? keys::TERMINAL_SETTING_VALUE_ENABLED.key
                                : keys::TERMINAL_SETTING_VALUE_DISABLED.key);
}

TerminalReply reply(std::string title, std::string body, std::string canonical,
                    ReplySeverity severity) {
  return TerminalReply{std::move(title), std::move(body), std::move(canonical), severity};
}

// Writes the whole line and flushes it at once: standard output carries the protocol, so the
// line goes to standard error, where a crash right after must not lose it.
void report_on_stderr(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

// The settings with `value` applied under `key` (both lower-case), or none when the pair is not
// accepted. Start at login is not a setting of this record.
std::optional<TerminalSettings> apply_value(TerminalSettings settings, std::string_view key,
                                            std::string_view value) {
  // The record came in by value, so returning none from any branch leaves the caller's settings as
  // they were.
  if (key == "text-scale") {
    // Compared as 32-bit floats, so the nearest float to 0.8 is itself in range.
    const std::optional<float> scale = command::parse_decimal_f32(value);
    // Both ends are included and nothing is clamped: 2.5 is refused and does not become 2.0. The
    // finite check also turns away NaN and infinities.
    if (!scale || !std::isfinite(*scale) || !(*scale >= 0.8f && *scale <= 2.0f))
      return std::nullopt;
    settings.text_scale = *scale;
  } else if (key == "motion") {
    if (is_one_of(value, MOTION_FULL_WORDS))
      settings.motion = 0;
    else if (is_one_of(value, MOTION_REDUCED_WORDS))
      settings.motion = 1;
    else
      return std::nullopt;
  } else if (key == "contrast") {
    const ThemePalette theme = terminal_ui::parse_theme_palette(value);
    // None is the parser's sign for an unknown word, so it must not be stored as a theme.
    if (theme == ThemePalette::None) return std::nullopt;
    settings.theme = theme;
  } else if (key == "reduced-audio") {
    if (is_one_of(value, REDUCED_AUDIO_ON_WORDS))
      settings.reduced_audio = true;
    else if (is_one_of(value, REDUCED_AUDIO_OFF_WORDS))
      settings.reduced_audio = false;
    else
      return std::nullopt;
  } else if (key.starts_with(VOLUME_PREFIX)) {
    const auto volume = command::parse_u8_text(value);
    // A number can fit in a byte and still be no percentage: 100 is accepted, 101 is refused.
    if (!volume || *volume > 100) return std::nullopt;
    // The bus name is checked last, by the setter itself, and an unknown one refuses the whole
    // change.
    if (!terminal_ui::set_bus_volume(settings, key.substr(VOLUME_PREFIX.size()), *volume))
      return std::nullopt;
  } else {
    // Unknown keys end here, and so does "screen" with a value, since it can only be shown.
    return std::nullopt;
  }
  return settings;
}

// Expects the value as display text, already translated, not the word the user typed. The views
// are used only while the reply is built, so a temporary string may be passed for the value.
TerminalReply applied(const Localiser& localiser, std::string_view key, std::string_view value,
                      std::string canonical) {
  return reply(std::string(localiser.translate(keys::TERMINAL_SETTING_APPLIED.key)),
               localiser.translate_with(
                   keys::TERMINAL_SETTING_APPLIED_BODY.key,
                   {{"setting", setting_display_name(localiser, key)}, {"value", value}}),
               std::move(canonical), ReplySeverity::Success);
}

TerminalReply change_autostart(const Localiser& localiser, SettingsTarget target,
                               const AutostartBackend& autostart, bool enable,
                               std::string canonical) {
  // The backend acts before anything is recorded. If it fails, the enabled flag and any stored
  // error keep their earlier values, so the flag does not claim a change that did not happen.
  const auto result = enable ? autostart.enable() : autostart.disable();
  if (!result) {
    const std::string error = result.error().to_string();
    // The line on standard error has fixed English wording, while the reply below gives the same
    // error inside a translated message.
    report_on_stderr(
        std::string(enable ? "Failed to enable autostart: " : "Failed to disable autostart: ") +
        error + "\n");
    return reply(std::string(localiser.translate(keys::TERMINAL_AUTOSTART_ERROR.key)),
                 localiser.translate_with(enable ? keys::TERMINAL_AUTOSTART_ENABLE_ERROR.key
                                                 : keys::TERMINAL_AUTOSTART_DISABLE_ERROR.key,
                                          {{"error", error}}),
                 std::move(canonical), ReplySeverity::Error);
  }
  target.autostart_enabled = enable;
  // A success makes an earlier error outdated; left in place, it would still be reported by
  // show_setting instead of the new state.
  target.autostart_error.reset();
  return applied(localiser, "autostart", switch_text(localiser, enable), std::move(canonical));
}

TerminalReply show_setting(const Localiser& localiser, SettingsTarget target, std::string_view key,
                           std::string canonical) {
  // "screen" has no value to show: asking for it opens the settings panel, so this key changes
  // state even though no value was typed.
  if (key == "screen") {
    target.settings_panel_open = true;
    return reply(std::string(localiser.translate(keys::TERMINAL_SETTINGS_PANEL.key)),
                 std::string(localiser.translate(keys::TERMINAL_OPENED.key)), std::move(canonical),
                 ReplySeverity::Success);
  }
  std::string value;
  if (key == "autostart") {
    // A stored error takes precedence over the flag, which is shown only when no error is held.
    if (target.autostart_error) {
      return reply(std::string(localiser.translate(keys::TERMINAL_AUTOSTART_ERROR.key)),
                   localiser.translate_with(keys::TERMINAL_AUTOSTART_STATUS_ERROR.key,
                                            {{"error", *target.autostart_error}}),
                   std::move(canonical), ReplySeverity::Error);
    }
    value = switch_text(localiser, target.autostart_enabled);
  } else {
    // An unrecognised key is not an error here; the display functions answer with their unknown
    // texts and the reply stays informational.
    value = setting_display_value(localiser, target.settings, key);
  }
  return reply(std::string(localiser.translate(keys::TERMINAL_SETTING.key)),
               localiser.translate_with(
                   keys::TERMINAL_SETTING_CURRENT.key,
                   {{"setting", setting_display_name(localiser, key)}, {"value", value}}),
               std::move(canonical), ReplySeverity::Informational);
}

}  // namespace

// Returns none only when the command is of another kind, so the caller can tell "not mine" from a
// refused setting, which is an error reply.
std::optional<TerminalReply> run_settings_command(const command::TerminalCommand& command,
                                                  SettingsTarget target,
                                                  const AutostartBackend& autostart,
                                                  const Localiser& localiser) {
  const command::SettingsCommand* settings = command.get<command::SettingsCommand>();
  if (settings == nullptr) return std::nullopt;
  // Taken from the command before any lower-casing and moved into whichever reply is returned;
  // each path uses it once.
  std::string canonical = command.fmt();

  if (!settings->key) {
    return reply(std::string(localiser.translate(keys::TERMINAL_SETTINGS.key)),
                 std::string(localiser.translate(keys::TERMINAL_SETTINGS_HELP.key)),
                 std::move(canonical), ReplySeverity::Informational);
  }
  const std::string key = ascii_lower(*settings->key);
  if (!settings->value) return show_setting(localiser, target, key, std::move(canonical));

  const std::string value = ascii_lower(*settings->value);
  // Autostart is handled apart from apply_value because it lives outside the settings record. A
  // word in neither list falls through to the rejection at the end.
  if (key == "autostart") {
    if (is_one_of(value, SWITCH_ON_WORDS))
      return change_autostart(localiser, target, autostart, true, std::move(canonical));
    if (is_one_of(value, SWITCH_OFF_WORDS))
      return change_autostart(localiser, target, autostart, false, std::move(canonical));
  } else if (auto changed = apply_value(target.settings, key, value)) {
    // Stored before the reply is built, because the display value is read back from the record:
    // typing "off" for motion is confirmed with the reduced text, not with "off".
    target.settings = *changed;
    return applied(localiser, key, setting_display_value(localiser, target.settings, key),
                   std::move(canonical));
  }
  // Shared by unknown keys and unacceptable values, so the reply does not say which of the two was
  // wrong.
  return reply(std::string(localiser.translate(keys::TERMINAL_SETTING_REJECTED.key)),
               std::string(localiser.translate(keys::TERMINAL_SETTING_REJECTED_BODY.key)),
               std::move(canonical), ReplySeverity::Error);
}

std::string setting_display_name(const Localiser& localiser, std::string_view key) {
  // Lower-cases again because this function can also be called directly with a key in any case.
  const std::string lower = ascii_lower(key);
  keys::MessageKey name = keys::TERMINAL_SETTING_NAME_UNKNOWN;
  if (lower == "text-scale") {
    name = keys::TERMINAL_SETTING_NAME_TEXT_SCALE;
  } else if (lower == "motion") {
    name = keys::TERMINAL_SETTING_NAME_MOTION;
  } else if (lower == "contrast") {
    name = keys::TERMINAL_SETTING_NAME_CONTRAST;
  } else if (lower == "autostart") {
    name = keys::TERMINAL_SETTING_NAME_AUTOSTART;
  } else if (lower == "reduced-audio") {
    name = keys::TERMINAL_SETTING_NAME_REDUCED_AUDIO;
  } else if (std::string_view(lower).starts_with(VOLUME_PREFIX)) {
    const auto bus =
        terminal_ui::audio_bus_index(std::string_view(lower).substr(VOLUME_PREFIX.size()));
    // A known bus gets its own name; an unknown one still reads as a volume setting, not as an
    // unknown setting. The bus number indexes the table, so the table must keep the order of the
    // buses.
    name = bus ? VOLUME_NAME_KEYS[static_cast<size_t>(*bus)] : keys::TERMINAL_SETTING_NAME_VOLUME;
  }
  return std::string(localiser.translate(name.key));
}

// Reads only the record passed in. Each branch returns when it has a text, and anything left over
// reaches the unknown text at the end.
std::string setting_display_value(const Localiser& localiser, const TerminalSettings& settings,
                                  std::string_view key) {
  const std::string lower = ascii_lower(key);
  if (std::string_view(lower).starts_with(VOLUME_PREFIX)) {
    const std::optional<AudioBus> bus =
        terminal_ui::audio_bus_index(std::string_view(lower).substr(VOLUME_PREFIX.size()));
    // Checked before the array access below, since without a bus there is no index to read a
    // volume from.
    if (!bus) return std::string(localiser.translate(keys::TERMINAL_SETTING_VALUE_UNKNOWN_BUS.key));
    const uint8_t volume = settings.volumes[static_cast<size_t>(*bus)];
    return localiser.translate_with(keys::COMMON_PERCENTAGE.key,
                                    {{"value", localiser.format_signed(volume, 0)}});
  }
  if (lower == "text-scale") {
    return localiser.translate_with(
        keys::COMMON_MULTIPLIER.key,
        {{"value", localiser.format_trimmed(static_cast<double>(settings.text_scale), 1)}});
  }
  // A motion number above 1 has no text, so it skips this branch and ends as unknown instead of
  // passing for reduced.
  if (lower == "motion" && settings.motion <= 1) {
    return std::string(localiser.translate(settings.motion == 0
                                               ? keys::TERMINAL_SETTING_VALUE_FULL.key
                                               : keys::TERMINAL_SETTING_VALUE_REDUCED.key));
  }
  if (lower == "contrast") {
    const auto theme = static_cast<size_t>(settings.theme);
    // The bound keeps a palette number without a table entry from reading past the end; it falls
    // through to the unknown text.
    if (theme < THEME_KEYS.size()) return std::string(localiser.translate(THEME_KEYS[theme].key));
  }
  if (lower == "reduced-audio") return std::string(switch_text(localiser, settings.reduced_audio));
  // Autostart also ends here, as its state is not in this record; show_setting handles that key
  // before calling this function.
  return std::string(localiser.translate(keys::TERMINAL_SETTING_VALUE_UNKNOWN.key));
}

}  // namespace velmora::app
