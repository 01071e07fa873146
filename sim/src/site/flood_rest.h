#pragma once
// Which rows of a site's flood flags and counters are known to hold nothing but zeros.

#include <cstdint>
#include <vector>

namespace velmora::sim {

// Most rows of the map hold no tunnel that water can reach, and the flood update clears such a
// row whole every hour; a row it cleared stays clear until something writes into it, so the
// update need not clear it again. Derived from the two grids, never saved, and equal in every
// comparison. The update trusts a row only while its flags read clear as well, so code that
// writes a flood counter other than through the update calls forget().
struct FloodRest {
  // Per row: 1 when the row's counters (and flags) were left all zero by the last update;
  // empty when nothing is known.
  std::vector<uint8_t> clear;

  void forget() { clear.clear(); }
  friend bool operator==(const FloodRest&, const FloodRest&) { return true; }
};

}  // namespace velmora::sim
