#pragma once
// The floor of loading a save: inflating its container's stream once, through one zlib stream
// and one output window that every call reuses, keeping none of the output. What a load spends
// beyond this is the price of what it checks and builds.

#include <cstdint>
#include <memory>
#include <span>

namespace velmora::bench {

class InflateFloor {
 public:
  InflateFloor();
  ~InflateFloor();
  InflateFloor(const InflateFloor&) = delete;
  InflateFloor& operator=(const InflateFloor&) = delete;

  // The number of bytes the zlib stream at the start of `stream` inflates to; 0 when zlib
  // refuses it.
  uint64_t inflate(std::span<const uint8_t> stream);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace velmora::bench
