#pragma once
// The health of a frame's ants in one pass: the one rule behind the terminal's status line and
// the server's status record. Sums and comparisons are in single precision, so the figures are
// the ones the simulation itself would compute.

#include <cstdint>
#include <span>

#include "frame_snapshot.h"

namespace velmora::records {

// Health below this impairs an ant; bioburden above this is high. As floats, 0.6f lies above the
// double 0.6, and an ant at exactly 0.6f counts as neither.
inline constexpr float IMPAIRED_HEALTH_BELOW = 0.6f;
inline constexpr float HIGH_BIOBURDEN_ABOVE = 0.6f;

struct AntHealthTally {
  uint64_t ants = 0;
  float health_sum = 0.0f;
  float bioburden_sum = 0.0f;
  // The lowest health, starting from 1: an ant above 1 never raises it, and NaN, which compares
  // false, never becomes it.
  float minimum = 1.0f;
  uint64_t impaired = 0;
  uint64_t high_bioburden = 0;

  // The means, in single precision; only meaningful with ants.
  float mean_health() const { return health_sum / static_cast<float>(ants); }
  float mean_bioburden() const { return bioburden_sum / static_cast<float>(ants); }
};

inline AntHealthTally tally_ant_health(std::span<const AntView> ants) {
  AntHealthTally tally;
  tally.ants = ants.size();
  for (const AntView& ant : ants) {
    tally.health_sum += ant.health;
    tally.bioburden_sum += ant.bioburden;
    if (ant.health < tally.minimum) tally.minimum = ant.health;
    if (ant.health < IMPAIRED_HEALTH_BELOW) ++tally.impaired;
    if (ant.bioburden > HIGH_BIOBURDEN_ABOVE) ++tally.high_bioburden;
  }
  return tally;
}

}  // namespace velmora::records
