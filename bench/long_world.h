#pragma once
// A world played long, as saves of a long session see one: the default world the server starts
// with, stepped LONG_WORLD_TICKS ticks the way `step` requests of 10,000 ticks step it, then saved
// as the `save` tool encodes it. Stepping takes a few tens of seconds, so the world is built once
// per process, by the first benchmark that asks for it.

#include <cstdint>
#include <vector>

#include "archive_floor.h"
#include "server_state.h"

namespace velmora::bench {

inline constexpr uint64_t LONG_WORLD_TICKS = 400'000;

struct LongWorld {
  mcp::ServerState server;
  std::vector<uint8_t> container;  // the session's save, as `save` writes it
  std::vector<uint8_t> envelope;   // its body
  // The uncompressed bytes of every archive block a load of that save makes, in the order the
  // load makes them: a load must compress each of them again, at the archive's level.
  ArchivedBlocks archived_blocks;
};

// Null when the session could not be saved or its save does not inflate.
const LongWorld* long_world();

}  // namespace velmora::bench
