#pragma once
// The one record of the running server, built at start-up and handed to every request.

#include <cstdint>
#include <filesystem>

namespace velmora::mcp {

// The seed of the start-up world ("VELMORA" and 1).
inline constexpr uint64_t DEFAULT_SERVER_SEED = 0x56454C4D4F524101ull;

struct ServerState {
  // Where named saves go; always set and never changed while the process runs. It is not
  // tested or created at start-up: a folder that cannot be used shows when a save is written.
  std::filesystem::path save_dir;
  uint64_t seed = DEFAULT_SERVER_SEED;
};

}  // namespace velmora::mcp
