#pragma once
// The terminal's accessibility and audio settings. A terminal state starts from these defaults
// every time it is built; nothing here is saved.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace velmora::terminal_ui {

// Indexes TerminalSettings::volumes.
enum class AudioBus : uint8_t {
  Master = 0,
  Ambience = 1,
  Fx = 2,
  Ants = 3,
  Predators = 4,
  Music = 5,
};
inline constexpr size_t AUDIO_BUS_COUNT = 6;

enum class ThemePalette : uint8_t {
  Standard = 0,
  High = 1,
  Low = 2,
  Protanopia = 3,
  Deuteranopia = 4,
  Tritanopia = 5,
  None = 255,
};

struct TerminalSettings {
  float text_scale = 1.0f;  // 0.8 to 2.0
  // master, ambience, fx, ants, predators, music; each 0 to 100
  std::array<uint8_t, AUDIO_BUS_COUNT> volumes{25, 30, 70, 30, 45, 75};
  ThemePalette theme = ThemePalette::Standard;
  uint8_t motion = 0;  // 0 full motion, 1 reduced motion
  bool reduced_audio = false;

  friend bool operator==(const TerminalSettings&, const TerminalSettings&) = default;
};

// The bus a word names, ASCII case-insensitive; none for any other text.
std::optional<AudioBus> audio_bus_index(std::string_view text);

// Stores `volume` for the bus `bus` names and returns true; returns false and changes nothing
// when it names none. The range is not checked: the settings grammar admits 0 to 100 only.
bool set_bus_volume(TerminalSettings& settings, std::string_view bus, uint8_t volume);

// The palette a word names, ASCII case-insensitive: the contrast values of the settings verb and
// the longer names "default", "high-contrast", "low-contrast", "protan", "deuteran", "tritan".
// None for the empty text and anything else.
ThemePalette parse_theme_palette(std::string_view text);

}  // namespace velmora::terminal_ui
