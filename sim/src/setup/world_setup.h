#pragma once
// The description of a world to be built, and its validation as a whole: the colonies must be
// able to share one site. Field orders are binding: the replay prologue encodes the setup in
// declaration order.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/enums.h"
#include "core/tiles.h"
#include "result.h"

namespace velmora::sim {

enum class WorldMode : uint8_t { Real = 0, Sandbox = 1 };
// Site ticks per calendar step. A Real world's calendar moves one 6-second step per 60 ticks, a
// tick being a tenth of a second; a Sandbox world's moves every tick.
constexpr uint64_t pace_of(WorldMode mode) { return mode == WorldMode::Real ? 60 : 1; }
enum class BroodPacing : uint8_t { Real = 0, Quickened = 1 };
// Established colonies start with brood and workers; a claustral queen starts alone.
enum class FoundingMode : uint8_t { Claustral = 0, Established = 1 };

inline constexpr size_t MAX_RIVALS = 4;
// Every starter nest is centred on this row.
inline constexpr uint16_t NEST_DEPTH = 40;
// Colony centres closer than this many columns cannot share a site.
inline constexpr uint16_t MIN_NEST_SPACING = 27;

struct ColonySetup {
  uint32_t colony_id = 0;
  // The species marker: 1 for the one admitted species in every entry the system writes.
  uint8_t flag = 1;
  uint64_t colony_seed = 0;
  // The nest entrance tile; (0, 0) in the primary entry asks for the default site.
  uint16_t nest_x = 0;
  uint16_t nest_y = 0;
  FoundingMode founding = FoundingMode::Established;

  friend bool operator==(const ColonySetup&, const ColonySetup&) = default;
};

// The first problem validation finds. The alternative's index is the error's code (0..7).
struct SetupError {
  struct UnavailableSpecies {
    Species species;
    friend bool operator==(const UnavailableSpecies&, const UnavailableSpecies&) = default;
  };
  struct DuplicateColonyId {
    uint32_t id;
    friend bool operator==(const DuplicateColonyId&, const DuplicateColonyId&) = default;
  };
  struct DuplicateColonySeed {
    uint64_t seed;
    friend bool operator==(const DuplicateColonySeed&, const DuplicateColonySeed&) = default;
  };
  struct TooManyRivals {
    uint64_t count;
    uint64_t maximum;
    friend bool operator==(const TooManyRivals&, const TooManyRivals&) = default;
  };
  struct NestSiteOutOfBounds {
    MapSize map_size;
    uint16_t x, y;
    friend bool operator==(const NestSiteOutOfBounds&, const NestSiteOutOfBounds&) = default;
  };
  struct DuplicateNestSite {
    uint16_t x, y;
    friend bool operator==(const DuplicateNestSite&, const DuplicateNestSite&) = default;
  };
  struct UnsupportedNestSite {
    uint16_t x, y;
    friend bool operator==(const UnsupportedNestSite&, const UnsupportedNestSite&) = default;
  };
  struct NestSitesTooClose {
    uint16_t minimum;
    uint16_t first_x, first_y;
    uint16_t second_x, second_y;
    friend bool operator==(const NestSitesTooClose&, const NestSitesTooClose&) = default;
  };
  using Detail =
      std::variant<UnavailableSpecies, DuplicateColonyId, DuplicateColonySeed, TooManyRivals,
                   NestSiteOutOfBounds, DuplicateNestSite, UnsupportedNestSite, NestSitesTooClose>;

  Detail detail;

  uint8_t code() const { return static_cast<uint8_t>(detail.index()); }
  // The fixed English display text.
  std::string fmt() const;

  friend bool operator==(const SetupError&, const SetupError&) = default;
};

struct WorldSetup {
  uint64_t world_seed = 0;
  // 0 is the invented first dawn of spring.
  uint64_t start_tick = 0;
  ColonySetup primary;
  std::vector<ColonySetup> rivals;  // in the order they were added
  BroodPacing brood_pacing = BroodPacing::Real;
  std::optional<Landscape> landscape;  // none: derived from world_seed
  MapSize map_size = MapSize::Standard;
  WorldMode mode = WorldMode::Real;

  // Nothing when the colonies can share the site, else the first problem found. Never changes
  // the setup: a primary at (0, 0) is checked at its default site.
  Result<Unit, SetupError> validate() const;

  friend bool operator==(const WorldSetup&, const WorldSetup&) = default;
};

// The site of a primary colony that names none: a column in roughly the middle two fifths of the
// map, drawn from the world seed, clear of the right edge and the pond, at the nest depth.
TilePos default_primary_site(uint64_t world_seed, MapSize map_size);

// Whether a starter nest centred at (x, y) fits the map width w: clear of both edges and of the
// pond columns, at the nest depth.
bool is_supported_nest_site(uint16_t x, uint16_t y, uint16_t w);

}  // namespace velmora::sim
