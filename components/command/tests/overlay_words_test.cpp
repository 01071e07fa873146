/*
 * Checks that typed overlay words map to an index from 0 to 13, with 255 for an unknown word, and
 * that each index has a canonical name which maps back to it.
 */
#include "overlay_words.h"

#include <gtest/gtest.h>

namespace velmora::command {
namespace {

// Hyphens and underscores are interchangeable, but spaces are not folded and a doubled hyphen is
// not collapsed. Close words can differ: `trail` is 7, while `trails` and `pheromone` are 10.
TEST(OverlayWords, LookupFoldsCaseAndHyphens) {
  const struct {
    const char* typed;
    uint8_t index;
  } cases[] = {
      {"moisture", 0},        {"TEMP", 1},          {"oxygen", 2},          {"co2", 3},
      {"Carbon-Dioxide", 3},  {"SOIL-STRESS", 4},   {"soil_stress", 4},     {"stress", 4},
      {"organic", 5},         {"microbes", 6},      {"pheromone-trail", 7}, {"trail", 7},
      {"alarm", 8},           {"nest", 9},          {"PHEROMONE_NEST", 9},  {"trails", 10},
      {"pheromone", 10},      {"paths", 11},        {"depth", 12},          {"topology-depth", 12},
      {"none", 13},           {"off", 13},          {"Clear", 13},          {"", 255},
      {"contamination", 255}, {"soil stress", 255}, {"soil--stress", 255},  {"carbon", 255},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(overlay_field_index(c.typed), c.index);
  }
}

TEST(OverlayWords, CanonicalNamesReadBack) {
  // The bound must follow the highest index: a choice added after 13 would go unchecked here.
  for (uint8_t v = 0; v <= 13; ++v) {
    const std::string_view name = overlay_name(static_cast<OverlayChoice>(v));
    SCOPED_TRACE(std::string(name));
    EXPECT_EQ(overlay_field_index(name), v);
  }
  EXPECT_EQ(overlay_name(OverlayChoice::Trails), "trails");
  EXPECT_EQ(overlay_name(OverlayChoice::TopologyDepth), "depth");
}

}  // namespace
}  // namespace velmora::command
