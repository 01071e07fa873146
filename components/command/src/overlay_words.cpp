/*
 * Maps the words accepted for an overlay to an OverlayChoice, and a choice back to one canonical
 * word. The lookup folds the text to the spelling of OVERLAY_WORDS, where several words can lead
 * to one choice; overlay_name goes the other way by indexing CHOICE_NAMES with the enum value. The
 * tables are separate, so a new choice needs a row in both of these, and one in EXPECTED_WORDS
 * only if the errors should list it.
 */
#include "overlay_words.h"

#include <string>

#include "ascii_text.h"
#include "fatal.h"

namespace velmora::command {
namespace {

struct OverlayWord {
  std::string_view word;  // lower case, "_" for "-"
  OverlayChoice choice;
};

// The folded text is compared as it is, so a row spelled with "-" or a capital could never match.
constexpr OverlayWord OVERLAY_WORDS[] = {
    {"moisture", OverlayChoice::Moisture},
    {"temperature", OverlayChoice::Temperature},
    {"temp", OverlayChoice::Temperature},
    {"oxygen", OverlayChoice::Oxygen},
    {"carbon_dioxide", OverlayChoice::CarbonDioxide},
    {"co2", OverlayChoice::CarbonDioxide},
    {"soil_stress", OverlayChoice::SoilStress},
    {"stress", OverlayChoice::SoilStress},
    {"organic_load", OverlayChoice::OrganicLoad},
    {"organic", OverlayChoice::OrganicLoad},
    {"microbial_pressure", OverlayChoice::MicrobialPressure},
    {"microbes", OverlayChoice::MicrobialPressure},
    {"pheromone_trail", OverlayChoice::PheromoneTrail},
    {"trail", OverlayChoice::PheromoneTrail},
    {"pheromone_alarm", OverlayChoice::PheromoneAlarm},
    {"alarm", OverlayChoice::PheromoneAlarm},
    {"pheromone_nest", OverlayChoice::PheromoneNest},
    {"nest", OverlayChoice::PheromoneNest},
    {"trails", OverlayChoice::Trails},
    {"pheromone", OverlayChoice::Trails},
    {"activity", OverlayChoice::Activity},
    {"paths", OverlayChoice::Activity},
    {"topology_depth", OverlayChoice::TopologyDepth},
    {"depth", OverlayChoice::TopologyDepth},
    {"none", OverlayChoice::None},
    {"off", OverlayChoice::None},
    {"clear", OverlayChoice::None},
};

constexpr std::string_view EXPECTED_WORDS[] = {
    "none",           "moisture",        "temperature",     "oxygen",
    "carbon-dioxide", "soil-stress",     "organic-load",    "microbial-pressure",
    "pheromone",      "pheromone-trail", "pheromone-alarm", "pheromone-nest",
    "activity",       "depth",
};

// Indexed by the enum value, so the order must follow OverlayChoice. Each name also reads back:
// "carbon-dioxide" folds to "carbon_dioxide", which is a row above.
constexpr std::string_view CHOICE_NAMES[] = {
    "moisture",
    "temperature",
    "oxygen",
    "carbon-dioxide",
    "soil-stress",
    "organic-load",
    "microbial-pressure",
    "pheromone-trail",
    "pheromone-alarm",
    "pheromone-nest",
    "trails",
    "activity",
    "depth",
    "none",
};

}  // namespace

uint8_t overlay_field_index(std::string_view text) {
  if (text.empty()) return 255;
  std::string folded = ascii_lower(text);
  for (char& c : folded)
    if (c == '-') c = '_';
  for (const OverlayWord& w : OVERLAY_WORDS)
    if (folded == w.word) return static_cast<uint8_t>(w.choice);
  // 255 means no match, so no choice may have that value.
  return 255;
}

std::span<const std::string_view> overlay_expected_words() { return EXPECTED_WORDS; }

std::string_view overlay_name(OverlayChoice choice) {
  const auto i = static_cast<size_t>(choice);
  if (i >= std::size(CHOICE_NAMES)) fatal("overlay choice out of range");
  return CHOICE_NAMES[i];
}

}  // namespace velmora::command
