/*
 * Decodes a save, builds a runner from it, encodes that session again and inflates the result, so
 * both byte vectors describe the rebuilt session, not the input file.
 */
#include "loaded_session.h"

#include <utility>

#include "save_container.h"
#include "session_load.h"
#include "session_save.h"
#include "zlib_stream.h"

namespace velmora::bench {

std::optional<LoadedSession> loaded_session(std::span<const uint8_t> file) {
  using namespace velmora::app;
  auto decoded = decode_save(file);
  if (!decoded) return std::nullopt;
  LoadedSession s;
  // Taken out first, because the next line moves the whole decoded save away.
  s.notebook = std::move(decoded->notebook);
  s.runner = runner_from_save(std::move(*decoded), Runner{});
  s.runner.clocks.unix_time_ms = [] { return uint64_t{1'700'000'000'000}; };
  auto container = encode_session(s.runner, s.notebook, ENVELOPE_BYTES_MAX);
  if (!container) return std::nullopt;
  size_t declared = 0;
  // Reads the body length from header bytes 8 to 15, lowest byte first: 0, 1, then zeros gives
  // 256.
  for (size_t i = 0; i < 8; ++i) declared |= size_t{(*container)[8 + i]} << (8 * i);
  const auto stream = std::span<const uint8_t>(*container).subspan(CONTAINER_HEADER_BYTES);
  auto envelope = causality::inflate_bytes(stream, declared, declared);
  if (!envelope) return std::nullopt;
  s.container = std::move(*container);
  s.envelope = std::move(*envelope);
  return s;
}

}  // namespace velmora::bench
