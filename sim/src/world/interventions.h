#pragma once
// What the player's world commands may be refused with. A refusal changes nothing in the World;
// the caller words its receipt with the text describe() gives.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/tiles.h"

namespace velmora::sim {

// Why a relocation was refused. The byte values are the codes callers record; success is not
// one of them (a relocation returns Result<Unit, RelocationError>). Codes 3, 4, 5 and 9 exist
// for the callers' own checks and are never returned by the World's relocations: water already
// fails the open-tile test with NotOpenTile.
enum class RelocationError : uint8_t {
  OutsideWorld = 0,
  NotOpenTile = 1,
  EntityGone = 2,
  InvalidHandle = 3,
  UpgradeFixed = 4,
  NotMovable = 5,
  Carried = 6,
  AtCapacity = 7,
  PredatorNotExposed = 8,
  PredatorInWater = 9,
};
inline constexpr uint8_t RELOCATION_ERROR_CODES = 10;

std::string_view describe(RelocationError e);

// Why infecting an ant, introducing a predator or painting tiles was refused.
enum class InterventionRefusal : uint8_t {
  AntNotLive,
  AntAlreadyInfected,
  PredatorOutsideWorld,
  PredatorNotExposed,
  PredatorNotReachable,
  PredatorLimit,
  BrushOutsideWorld,
  BrushTooLarge,
  BrushOverUpgrade,
  BrushOverEntity,
};

std::string_view describe(InterventionRefusal r);

// The index of the first point at or after `from` that lies inside the inclusive rectangle
// (x0, y0)-(x1, y1) (corners in any order), or none. Walk a list with it by passing the
// previous answer + 1.
std::optional<size_t> filter_points_in_rect(std::span<const TilePos> points, size_t from,
                                            uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1);

// Stop the program on an enumeration byte outside its range: the command boundary refuses
// such bytes, so one that reaches a World operation is a fault of the caller.
void require_known(TileMaterial m);
void require_known(PredatorKind k);
void require_known(Weather w);

}  // namespace velmora::sim
