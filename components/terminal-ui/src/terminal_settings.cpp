#include "terminal_settings.h"

#include "ascii_text.h"
#include "settings_grammar.h"

namespace velmora::terminal_ui {
namespace {

using command::ascii_iequals;

// The longer name of each palette, in palette order. The settings verb offers only the short
// words; other callers may name a palette either way.
constexpr std::string_view PALETTE_NAMES[] = {"default", "high-contrast", "low-contrast",
                                              "protan",  "deuteran",      "tritan"};
static_assert(decltype(command::contrast_words())::extent == std::size(PALETTE_NAMES));
static_assert(decltype(command::audio_bus_words())::extent == AUDIO_BUS_COUNT);

}  // namespace

std::optional<AudioBus> audio_bus_index(std::string_view text) {
  const auto words = command::audio_bus_words();
  for (size_t i = 0; i < words.size(); ++i)
    if (ascii_iequals(text, words[i])) return static_cast<AudioBus>(i);
  return std::nullopt;
}

bool set_bus_volume(TerminalSettings& settings, std::string_view bus, uint8_t volume) {
  const auto index = audio_bus_index(bus);
  if (!index) return false;
  settings.volumes[static_cast<size_t>(*index)] = volume;
  return true;
}

ThemePalette parse_theme_palette(std::string_view text) {
  const auto words = command::contrast_words();
  for (size_t i = 0; i < words.size(); ++i)
    if (ascii_iequals(text, words[i]) || ascii_iequals(text, PALETTE_NAMES[i]))
      return static_cast<ThemePalette>(i);
  return ThemePalette::None;
}

}  // namespace velmora::terminal_ui
