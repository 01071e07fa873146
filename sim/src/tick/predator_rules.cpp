#include "tick/predator_rules.h"

#include <cmath>

#include "numeric.h"
#include "site/clock.h"

namespace velmora::sim {
namespace {

// A wolf spider stays up to this many ticks longer on the richest ground, and by this share more
// on a moonless night.
constexpr float SPIDER_RICH_GROUND_TICKS = 1'200.0f;
constexpr float SPIDER_DARK_BONUS = 0.25f;

}  // namespace

std::optional<TilePos> predator_landing(Tiles tiles, uint32_t x, uint32_t width) {
  const auto landing = [&](int64_t column) -> std::optional<TilePos> {
    if (column < 0 || column >= int64_t{width}) return std::nullopt;
    const auto c = static_cast<uint32_t>(column);
    if (const auto y = surface_row(tiles, c)) return TilePos{static_cast<uint16_t>(c), *y};
    return std::nullopt;
  };
  if (const auto at = landing(x)) return at;
  for (uint32_t d = 1; d < width; ++d) {
    if (const auto at = landing(int64_t{x} - d)) return at;
    if (const auto at = landing(int64_t{x} + d)) return at;
  }
  return std::nullopt;
}

uint32_t predator_lifespan(const SharedSite& site, PredatorKind kind, TilePos at) {
  if (kind != PredatorKind::WolfSpider) return PREDATOR_LIFESPAN_TICKS;
  float organic = 0.0f;
  if (in_grid(at.x, at.y)) {
    const size_t c = tile_index(at.x, at.y);
    const std::vector<float>& grid = site.fields.organic_load;
    if (c < grid.size()) organic = grid[c];
  }
  // fmin and fmax take a NaN load or light as the bound.
  const float rich = std::fmin(std::fmax(organic, 0.0f), 1.0f);
  const uint32_t base =
      sat_add(PREDATOR_LIFESPAN_TICKS, sat_cast<uint32_t>(SPIDER_RICH_GROUND_TICKS * rich));
  const float light = site.clock.ambient_light();
  const float dark = std::fmin(std::fmax(1.0f - light / FULL_MOON_LIGHT, 0.0f), 1.0f);
  return sat_cast<uint32_t>(static_cast<float>(base) * (1.0f + SPIDER_DARK_BONUS * dark));
}

EventPayload predator_event_payload(uint32_t id, PredatorKind kind, DeathCause cause) {
  EventPayload e;
  e.predator_id = id;
  e.predator_kind = to_byte(kind);
  e.cause = cause;
  return e;
}

}  // namespace velmora::sim
