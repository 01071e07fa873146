#pragma once
// The floor of writing a save: compressing its envelope's bytes once into one zlib stream at the
// level saves use, through one zlib state and one output buffer that every call reuses. What a
// save spends beyond this is the price of encoding the session. The same for an archive block,
// whose stream is a kept one: the deflate data alone.

#include <cstdint>
#include <memory>
#include <span>

namespace velmora::bench {

class DeflateFloor {
 public:
  enum class Framing : uint8_t { Zlib, Kept };

  explicit DeflateFloor(int level, Framing framing = Framing::Zlib);
  ~DeflateFloor();
  DeflateFloor(const DeflateFloor&) = delete;
  DeflateFloor& operator=(const DeflateFloor&) = delete;

  // The length of the stream of `input`; 0 when zlib refuses it.
  uint64_t deflate(std::span<const uint8_t> input);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace velmora::bench
