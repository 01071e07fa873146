#pragma once
// Hostile saves of world shapes: the save of a real session whose world snapshot, or whose first
// dormant colony, has one store replaced by rows no play makes: many copies of one row, or rows
// each with an id of its own, all on the one tile of the row they copy. Every byte goes through
// the system's own encoders (the snapshot's and the colony record's field lists, the compact
// writer, the deflater), streamed as the crafted saves of crafted_saves.h are.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "crafted_saves.h"
#include "result.h"

namespace velmora::app::test {

// The session a world shape starts from. Both hold a food item, a corpse and a predator on the
// surface, and two alates and a placed heater in the colony (the Real one in its dormant rival
// too), so that every store and list has a row to copy.
enum class WorldBase : uint8_t {
  Sandbox,  // the default Sandbox world, a colony alone on its site
  Real,     // a Real world whose site the colony shares with a rival, saved dormant
};

enum class WorldStore : uint8_t {
  Ants,
  Brood,
  Food,
  Corpses,
  Predators,
  Alates,
  Upgrades,  // the colony's placed upgrades, which have no ids
  DormantAnts,
  DormantBrood,
  DormantAlates,
  DormantUpgrades
};

enum class WorldRows : uint8_t {
  Copies,  // every row the same, id included
  OwnIds,  // ids 1, 2, 3, ...; an ant's handle names its row and id; the rest as copied
};

struct CraftedWorldShape {
  std::string_view name;  // the file is <name>.velmora-save
  WorldBase base;
  WorldStore store;
  WorldRows rows;
  uint64_t full = 0;  // rows, in a file of at most about a megabyte
  uint64_t test = 0;  // rows, in a body of a few megabytes at most

  uint64_t size(CraftScale scale) const { return scale == CraftScale::Test ? test : full; }
};

std::span<const CraftedWorldShape> crafted_world_shapes();
// The shape of that name, or null.
const CraftedWorldShape* find_crafted_world_shape(std::string_view name);

// The two base sessions, made once.
struct WorldBases {
  BaseSave sandbox;
  BaseSave real;

  static Result<WorldBases, std::string> make();
  const BaseSave& of(WorldBase base) const { return base == WorldBase::Real ? real : sandbox; }
};

// The container of `shape` at `scale`, or why it could not be made.
Result<CraftedSave, std::string> craft_world_save(const WorldBases& bases,
                                                  const CraftedWorldShape& shape, CraftScale scale);

}  // namespace velmora::app::test
