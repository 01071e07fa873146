#pragma once
// Building a world from nothing: from a validated setup, as a shared site with one founded
// colony per setup entry, or as the default world the program starts with.

#include <cstdint>
#include <optional>
#include <span>
#include <variant>

#include "ecosystem/ecosystem.h"
#include "result.h"
#include "setup/world_setup.h"

namespace velmora::sim {

// The code a refused construction re-check reports, after the setup validation's 0 to 7.
inline constexpr uint8_t NEST_SITE_RECHECK_CODE = 9;

// The default world's one colony nests here, in the middle of the standard map.
inline constexpr TilePos DEFAULT_NEST_SITE{277, NEST_DEPTH};

// Why a setup could not be built: its validation's error as validation gave it, or the nest
// site that the construction's own re-check refused.
struct BuildError {
  struct NestSiteRefused {
    TilePos site;
    friend bool operator==(const NestSiteRefused&, const NestSiteRefused&) = default;
  };
  std::variant<SetupError, NestSiteRefused> detail;

  uint8_t code() const;
  friend bool operator==(const BuildError&, const BuildError&) = default;
};

// The sites of a construction, sorted by row and then column, checked once more against the
// nest rules for a map `width` wide: each site alone, then each pair. The first site that fails
// (of a pair, the earlier one), or none. A setup that passed validation always passes.
std::optional<TilePos> recheck_nest_sites(std::span<const TilePos> sorted_sites, uint16_t width);

// One terrain with a starter nest at every colony's site, one shared site, and one founded
// colony per setup entry, listed in the order of their columns. The site's calendar and tick
// stand at the setup's start tick, its pace at 1 for a Sandbox world and 60 for a Real one.
Result<Ecosystem, BuildError> build_ecosystem_from_setup(const WorldSetup& setup);

// The standard map with one established colony at DEFAULT_NEST_SITE, the seed serving as both
// the world seed and the colony seed; tick 0, pace 1.
World default_world(uint64_t seed, uint32_t colony_id);

}  // namespace velmora::sim
