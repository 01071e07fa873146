/*
 * Turns a world setup into localised summary lines, in a fixed order from mode to weather. It
 * changes nothing in the setup, and where the setup leaves the nest site or the landscape open, it
 * works out the value from the world seed so that the reader sees a concrete answer. The small
 * helpers before it choose label keys and join the rivals into one text.
 */
#include <string>
#include <string_view>
#include <vector>

#include "core/enums.h"
#include "message_keys.h"
#include "query_rows.h"
#include "setup/terrain.h"
#include "setup_texts.h"

namespace velmora::app {

namespace {

namespace keys = localisation::keys;
using localisation::Localiser;

// Standard leaves the switch and shares the final return, so the function has a result on every
// path.
keys::MessageKey map_label(sim::MapSize size) {
  switch (size) {
    case sim::MapSize::Small:
      return keys::WIZARD_MAP_SMALL;
    case sim::MapSize::Medium:
      return keys::WIZARD_MAP_MEDIUM;
    case sim::MapSize::Standard:
      break;
  }
  return keys::WIZARD_MAP_STANDARD;
}

// Takes a real landscape, with no case for one left to the seed; the caller settles that first.
keys::MessageKey biome_label(sim::Landscape landscape) {
  switch (landscape) {
    case sim::Landscape::Meadow:
      return keys::WIZARD_BIOME_MEADOW;
    case sim::Landscape::WoodlandEdge:
      return keys::WIZARD_BIOME_WOODLAND;
    case sim::Landscape::SandyHeath:
      return keys::WIZARD_BIOME_HEATH;
    case sim::Landscape::Wetland:
      break;
  }
  return keys::WIZARD_BIOME_WETLAND;
}

// Joins the rivals in list order, which is the order the rival indexes count in. The separator
// goes before every item but the first, so one rival shows none and three show two. An empty list
// gives the text for none. Positions are printed as stored, and all rivals carry the one species
// name passed in.
std::string rivals_text(const Localiser& loc, const sim::WorldSetup& setup,
                        std::string_view species) {
  if (setup.rivals.empty()) return std::string(loc.translate(keys::WIZARD_SUMMARY_NONE.key));
  const std::string_view separator = loc.translate(keys::COMMON_LIST_SEPARATOR.key);
  std::string rivals;
  for (size_t i = 0; i < setup.rivals.size(); ++i) {
    if (i > 0) rivals += separator;
    const sim::ColonySetup& rival = setup.rivals[i];
    rivals += loc.translate_with(
        keys::WIZARD_SUMMARY_RIVAL_ITEM.key,
        {{"species", species}, {"x", plain(rival.nest_x)}, {"y", plain(rival.nest_y)}});
  }
  return rivals;
}

}  // namespace

// Every setup yields the same ten lines in the same order, whatever its mode, so a line's position
// tells its subject. A new line should also raise the reserved size below.
std::vector<std::string> wizard_summary_text(const Localiser& loc, const sim::WorldSetup& setup) {
  const bool sandbox = setup.mode == sim::WorldMode::Sandbox;
  const std::string species =
      localisation::species_display_name(loc, sim::fmt_name(sim::Species::LasiusNiger));
  std::vector<std::string> lines;
  lines.reserve(10);

  lines.push_back(
      loc.translate_with(keys::WIZARD_SUMMARY_MODE.key,
                         {{"mode", loc.translate(sandbox ? keys::WIZARD_SUMMARY_MODE_SANDBOX.key
                                                         : keys::WIZARD_SUMMARY_MODE_REAL.key)}}));

  lines.push_back(
      loc.translate_with(keys::WIZARD_SUMMARY_SEED.key, {{"seed", plain(setup.world_seed)}}));

  // (0, 0) asks the world for its default site, so the summary names the site it will get.
  sim::TilePos site{setup.primary.nest_x, setup.primary.nest_y};
  // Both coordinates must be 0 for this to apply; (0, 5) is printed as it stands. The site depends
  // on the seed and the map size, so changing either can change the coordinates shown while the
  // stored ones remain (0, 0).
  if (site.x == 0 && site.y == 0)
    site = sim::default_primary_site(setup.world_seed, setup.map_size);
  lines.push_back(
      loc.translate_with(keys::WIZARD_SUMMARY_PRIMARY.key,
                         {{"species", species}, {"x", plain(site.x)}, {"y", plain(site.y)}}));

  const bool established = setup.primary.founding == sim::FoundingMode::Established;
  lines.push_back(loc.translate_with(
      keys::WIZARD_SUMMARY_FOUNDING.key,
      {{"founding", loc.translate(established ? keys::WIZARD_SUMMARY_FOUNDING_ESTABLISHED.key
                                              : keys::WIZARD_SUMMARY_FOUNDING_CLAUSTRAL.key)}}));

  lines.push_back(loc.translate_with(keys::WIZARD_SUMMARY_RIVALS.key,
                                     {{"rivals", rivals_text(loc, setup, species)}}));

  const bool quickened = setup.brood_pacing == sim::BroodPacing::Quickened;
  lines.push_back(loc.translate_with(
      keys::WIZARD_SUMMARY_BROOD.key,
      {{"pace", loc.translate(quickened ? keys::WIZARD_SUMMARY_BROOD_QUICK.key
                                        : keys::WIZARD_SUMMARY_BROOD_REAL.key)}}));

  // Tick 0 is the invented start and has its own wording without a number. Any other value counts
  // as recorded and is shown in the localiser's integer format, unlike the seed and coordinates,
  // which are printed plain.
  const std::string start =
      setup.start_tick != 0 ? loc.translate_with(keys::WIZARD_SUMMARY_START_RECORDED.key,
                                                 {{"tick", loc.format_integer(setup.start_tick)}})
                            : std::string(loc.translate(keys::WIZARD_SUMMARY_START_INVENTED.key));
  lines.push_back(loc.translate_with(keys::WIZARD_SUMMARY_START.key, {{"start", start}}));

  // A landscape left to the seed is named by the one the world's construction will draw.
  const sim::Landscape landscape =
      setup.landscape.value_or(sim::landscape_from_seed(setup.world_seed));
  const std::string_view biome = loc.translate(biome_label(landscape).key);
  // Tests the setup's own field, not the resolved landscape, because both cases now hold a biome
  // name and only the wording tells a chosen one from a drawn one.
  const keys::MessageKey landscape_key = setup.landscape ? keys::WIZARD_SUMMARY_LANDSCAPE_SELECTED
                                                         : keys::WIZARD_SUMMARY_LANDSCAPE_SEED;
  lines.push_back(loc.translate_with(
      keys::WIZARD_SUMMARY_LANDSCAPE.key,
      {{"landscape", loc.translate_with(landscape_key.key, {{"biome", biome}})}}));

  const sim::MapDims dims = sim::map_dims(setup.map_size);
  lines.push_back(loc.translate_with(keys::WIZARD_SUMMARY_MAP.key,
                                     {{"label", loc.translate(map_label(setup.map_size).key)},
                                      {"width", loc.format_integer(dims.width)},
                                      {"height", loc.format_integer(dims.height)}}));

  // The weather line follows from the mode alone; the setup is not asked for a weather choice.
  lines.emplace_back(loc.translate(sandbox ? keys::WIZARD_SUMMARY_WEATHER_SANDBOX.key
                                           : keys::WIZARD_SUMMARY_WEATHER_REAL.key));
  return lines;
}

}  // namespace velmora::app
