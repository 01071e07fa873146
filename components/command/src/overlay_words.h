#pragma once
// The words of the overlay verb. Lookup folds ASCII case and reads "-" as "_", so
// "soil-stress" and "SOIL_STRESS" are one word.

#include <cstdint>
#include <span>
#include <string_view>

#include "terminal_command.h"

namespace velmora::command {

// The OverlayChoice value of an overlay word, or 255 when none matches (the empty text too).
uint8_t overlay_field_index(std::string_view text);

// The words both overlay errors list, in order.
std::span<const std::string_view> overlay_expected_words();

// The canonical word of a choice ("pheromone-trail", "none", ...).
std::string_view overlay_name(OverlayChoice choice);

}  // namespace velmora::command
