#include "long_world.h"

#include <optional>
#include <utility>

#include "archive_floor.h"
#include "save_container.h"
#include "session_save.h"
#include "session_tick.h"
#include "zlib_stream.h"

namespace velmora::bench {

namespace {

constexpr uint64_t TICKS_PER_STEP = 10'000;

std::optional<LongWorld> make_long_world() {
  // Start at login stays off and untouched: the benchmark must not write the user's autostart.
  mcp::ServerState server = mcp::ServerState::start(
      {}, app::AutostartBackend{[] { return Result<bool, platform::AutostartError>(false); },
                                [] { return Result<Unit, platform::AutostartError>(Unit{}); },
                                [] { return Result<Unit, platform::AutostartError>(Unit{}); }});
  for (uint64_t done = 0; done < LONG_WORLD_TICKS; done += TICKS_PER_STEP) {
    for (uint64_t i = 1; i <= TICKS_PER_STEP; ++i) {
      app::tick_active(server.runner, /*full_frame=*/i == TICKS_PER_STEP, /*ignore_rate=*/false,
                       /*advance=*/true);
    }
  }
  // A wall clock that stands still, so every save of the session is the same bytes.
  server.runner.clocks.unix_time_ms = [] { return uint64_t{1'700'000'000'000}; };
  auto container =
      app::encode_session(server.runner, server.terminal.notebook, app::ENVELOPE_BYTES_MAX);
  if (!container || container->size() < app::CONTAINER_HEADER_BYTES) return std::nullopt;
  size_t declared = 0;
  for (size_t i = 0; i < 8; ++i) declared |= size_t{(*container)[8 + i]} << (8 * i);
  const auto stream = std::span<const uint8_t>(*container).subspan(app::CONTAINER_HEADER_BYTES);
  auto envelope = causality::inflate_bytes(stream, declared, declared);
  auto blocks = restored_archive_blocks(*container);
  if (!envelope || !blocks) return std::nullopt;
  return LongWorld{std::move(server), std::move(*container), std::move(*envelope),
                   std::move(*blocks)};
}

}  // namespace

const LongWorld* long_world() {
  static const std::optional<LongWorld> world = make_long_world();
  return world ? &*world : nullptr;
}

}  // namespace velmora::bench
