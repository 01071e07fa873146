/*
 * Checks that a world's colonies can share one map, picks a column for a primary colony that names
 * no site, and turns setup errors into display text. validate copies the primary and the rivals
 * into one short list, resolving the default site on the copy, and tests the entries one by one
 * before comparing distances. The first failure is returned, so the order of the tests decides
 * which error a caller sees. The right-edge and pond tests are shared with the default draw.
 */
#include "setup/world_setup.h"

#include <cstdlib>
#include <initializer_list>
#include <string_view>

#include "core/rng.h"
#include "numeric.h"
#include "setup/terrain.h"

namespace velmora::sim {
namespace {

// The eight ASCII bytes "nest_sit" read as one big-endian number.
constexpr uint64_t NEST_SITE_KEY = 0x6E6573745F736974ull;
constexpr int DEFAULT_SITE_DRAWS = 16;

// Columns a starter nest keeps from either edge of the live map.
constexpr uint16_t NEST_EDGE_MARGIN = 13;

// No starter nest is placed in the band from one column left of the pond to one column left of
// its last column.
constexpr bool in_pond_columns(uint16_t x) {
  // The shaft rises in column x + 1, so the refused x from 253 to 264 are those whose shaft would
  // come up in the pond's columns, 254 to 265.
  return x >= POND_FIRST_COLUMN - 1 && x <= POND_LAST_COLUMN - 1;
}

bool clear_of_right_edge(uint16_t x, uint16_t w) {
  // A sum cut to 16 bits would turn 65530 + 13 into 7 and pass as clear of the edge.
  return sat_add<uint16_t>(x, NEST_EDGE_MARGIN) < w;
}

// Replaces each {} with the next argument, left to right. Once the arguments run out, further
// braces are copied as they stand; inserted text is not searched again.
std::string format(std::string_view pattern, std::initializer_list<std::string> args) {
  std::string out;
  auto next = args.begin();
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '{' && i + 1 < pattern.size() && pattern[i + 1] == '}' &&
        next != args.end()) {
      out += *next++;
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

std::string num(uint64_t v) { return std::to_string(v); }

// std::visit needs an overload for every alternative of SetupError::Detail, so a new kind of error
// does not compile until it has its text here.
struct Describe {
  std::string operator()(const SetupError::UnavailableSpecies& e) const {
    return format("species {} is not selectable", {std::string(fmt_name(e.species))});
  }
  std::string operator()(const SetupError::DuplicateColonyId& e) const {
    return format("duplicate colony id {}", {num(e.id)});
  }
  std::string operator()(const SetupError::DuplicateColonySeed& e) const {
    return format("duplicate colony seed {}", {num(e.seed)});
  }
  std::string operator()(const SetupError::TooManyRivals& e) const {
    return format("{} rivals exceeds the maximum of {}; remove a rival before adding another",
                  {num(e.count), num(e.maximum)});
  }
  std::string operator()(const SetupError::NestSiteOutOfBounds& e) const {
    const MapDims d = map_dims(e.map_size);
    return format(
        "nest site ({},{}) is outside the {} map ({}x{})",
        {num(e.x), num(e.y), std::string(map_size_name(e.map_size)), num(d.width), num(d.height)});
  }
  std::string operator()(const SetupError::DuplicateNestSite& e) const {
    return format("duplicate colony nest site {},{}", {num(e.x), num(e.y)});
  }
  std::string operator()(const SetupError::UnsupportedNestSite& e) const {
    return format(
        "nest site ({},{}) cannot fit an accessible starter nest; choose a clear site at depth {} "
        "away from the pond and map edge",
        {num(e.x), num(e.y), num(NEST_DEPTH)});
  }
  std::string operator()(const SetupError::NestSitesTooClose& e) const {
    return format(
        "nest sites ({},{}) and ({},{}) are too close; keep at least {} horizontal tiles between "
        "colony centres",
        {num(e.first_x), num(e.first_y), num(e.second_x), num(e.second_y), num(e.minimum)});
  }
};

}  // namespace

std::string SetupError::fmt() const { return std::visit(Describe{}, detail); }

bool is_supported_nest_site(uint16_t x, uint16_t y, uint16_t w) {
  return x >= NEST_EDGE_MARGIN && clear_of_right_edge(x, w) && !in_pond_columns(x) &&
         y == NEST_DEPTH;
}

TilePos default_primary_site(uint64_t world_seed, MapSize map_size) {
  const uint16_t w = map_dims(map_size).width;
  // 13108 / 65536 is just over a fifth: the draw spans about two fifths of the width, centred.
  const uint32_t scaled = uint32_t{w} * 13108u;
  // For a width of 512, scaled >> 15 is 204, made odd as 205, and back is 102, so x runs from 256
  // - 102 = 154 to 358, evenly around the centre.
  const uint16_t span = static_cast<uint16_t>((scaled >> 15) | 1u);
  const uint16_t back = static_cast<uint16_t>(scaled >> 16);
  const uint16_t centre = static_cast<uint16_t>(w / 2);
  uint64_t state = world_seed ^ NEST_SITE_KEY;
  for (int i = 0; i < DEFAULT_SITE_DRAWS; ++i) {
    const uint64_t z = splitmix_next(state);
    const auto x = static_cast<uint16_t>(static_cast<uint16_t>(z % span) - back + centre);
    if (clear_of_right_edge(x, w) && !in_pond_columns(x)) return {x, NEST_DEPTH};
  }
  return {centre, NEST_DEPTH};
}

Result<Unit, SetupError> WorldSetup::validate() const {
  // This must come first: the fixed entries array below has room for the primary and MAX_RIVALS
  // rivals only.
  if (rivals.size() > MAX_RIVALS) {
    return Fail{SetupError{SetupError::TooManyRivals{rivals.size(), MAX_RIVALS}}};
  }
  const MapDims dims = map_dims(map_size);

  // The primary first, then the rivals in list order; at most five entries.
  struct Entry {
    uint32_t id;
    uint64_t seed;
    uint16_t x, y;
  };
  Entry entries[1 + MAX_RIVALS];
  size_t n = 0;
  {
    TilePos site{primary.nest_x, primary.nest_y};
    // Only the primary has a default. A rival at (0, 0) is taken literally and cannot pass the
    // edge margin.
    if (site.x == 0 && site.y == 0) site = default_primary_site(world_seed, map_size);
    entries[n++] = {primary.colony_id, primary.colony_seed, site.x, site.y};
  }
  for (const ColonySetup& r : rivals)
    entries[n++] = {r.colony_id, r.colony_seed, r.nest_x, r.nest_y};

  for (size_t i = 0; i < n; ++i) {
    const Entry& e = entries[i];
    // Each entry is compared with those before it, so a clash is reported at the later of the two.
    for (size_t j = 0; j < i; ++j) {
      if (entries[j].id == e.id) return Fail{SetupError{SetupError::DuplicateColonyId{e.id}}};
    }
    for (size_t j = 0; j < i; ++j) {
      if (entries[j].seed == e.seed) {
        return Fail{SetupError{SetupError::DuplicateColonySeed{e.seed}}};
      }
    }
    if (e.x >= dims.width || e.y >= dims.height) {
      return Fail{SetupError{SetupError::NestSiteOutOfBounds{map_size, e.x, e.y}}};
    }
    for (size_t j = 0; j < i; ++j) {
      if (entries[j].x == e.x && entries[j].y == e.y) {
        return Fail{SetupError{SetupError::DuplicateNestSite{e.x, e.y}}};
      }
    }
    // Passing this fixes every y at NEST_DEPTH, so the spacing test below can look at columns
    // alone.
    if (!is_supported_nest_site(e.x, e.y, dims.width)) {
      return Fail{SetupError{SetupError::UnsupportedNestSite{e.x, e.y}}};
    }
  }
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = i + 1; j < n; ++j) {
      // Galleries reach from x - 11 to x + 13, so centres 27 apart leave two free columns between
      // nests. Columns 100 and 127 pass; 100 and 126 are refused.
      const int dx = std::abs(int{entries[i].x} - int{entries[j].x});
      if (dx < MIN_NEST_SPACING) {
        return Fail{SetupError{SetupError::NestSitesTooClose{
            MIN_NEST_SPACING, entries[i].x, entries[i].y, entries[j].x, entries[j].y}}};
      }
    }
  }
  return Unit{};
}

}  // namespace velmora::sim
