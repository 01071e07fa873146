/*
 * These tests check the default settings and the two word lookups, for audio buses and for
 * palettes. Both lookups take whole words in any ASCII case, and unknown words yield no bus or the
 * None palette. set_bus_volume builds on the bus lookup and must leave the settings alone when it
 * fails.
 */
#include "terminal_settings.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace velmora::terminal_ui {
namespace {

TEST(TerminalSettings, NewSettingsHoldTheDefaults) {
  const TerminalSettings s;
  EXPECT_EQ(s.text_scale, 1.0f);
  EXPECT_EQ(s.volumes, (std::array<uint8_t, 6>{25, 30, 70, 30, 45, 75}));
  EXPECT_EQ(s.theme, ThemePalette::Standard);
  EXPECT_EQ(s.motion, 0);
  EXPECT_FALSE(s.reduced_audio);
}

// The last rows rule out looser matching: "mus" is only a prefix, "musics" runs on past the word,
// and "fx " shows that spaces are not trimmed.
TEST(TerminalSettings, AudioBusWords) {
  const struct {
    const char* text;
    std::optional<AudioBus> bus;
  } cases[] = {
      {"master", AudioBus::Master},
      {"AMBIENCE", AudioBus::Ambience},
      {"Fx", AudioBus::Fx},
      {"ants", AudioBus::Ants},
      {"Predators", AudioBus::Predators},
      {"music", AudioBus::Music},
      {"bass", std::nullopt},
      {"", std::nullopt},
      {"musics", std::nullopt},
      {"fx ", std::nullopt},
      {"mus", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(audio_bus_index(c.text), c.bus);
  }
}

// Predators is index 4, so 45 becomes 7 and the other five volumes stay. The whole struct is
// compared after the unknown bus, so a stray write to any setting would show.
TEST(TerminalSettings, SetBusVolumeChangesOnlyTheNamedBus) {
  TerminalSettings s;
  EXPECT_TRUE(set_bus_volume(s, "Predators", 7));
  EXPECT_EQ(s.volumes, (std::array<uint8_t, 6>{25, 30, 70, 30, 7, 75}));

  const TerminalSettings before = s;
  EXPECT_FALSE(set_bus_volume(s, "bass", 9));
  EXPECT_EQ(s, before);
}

// Each palette answers to two names. The spelling must match exactly apart from case, so an
// underscore in place of the hyphen gives None.
TEST(TerminalSettings, ThemePaletteWords) {
  const struct {
    const char* text;
    ThemePalette palette;
  } cases[] = {
      {"standard", ThemePalette::Standard},
      {"default", ThemePalette::Standard},
      {"HIGH", ThemePalette::High},
      {"high-contrast", ThemePalette::High},
      {"low", ThemePalette::Low},
      {"Low-Contrast", ThemePalette::Low},
      {"protanopia", ThemePalette::Protanopia},
      {"protan", ThemePalette::Protanopia},
      {"deuteranopia", ThemePalette::Deuteranopia},
      {"deuteran", ThemePalette::Deuteranopia},
      {"tritanopia", ThemePalette::Tritanopia},
      {"TRITAN", ThemePalette::Tritanopia},
      {"", ThemePalette::None},
      {"high_contrast", ThemePalette::None},
      {"contrast", ThemePalette::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The casts make a failed check print plain numbers.
    EXPECT_EQ(static_cast<int>(parse_theme_palette(c.text)), static_cast<int>(c.palette));
  }
}

}  // namespace
}  // namespace velmora::terminal_ui
