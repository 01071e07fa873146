/*
 * Plans a nest as an ordered list of cell writes, then applies that list to a tile grid. Planner
 * digs the chamber, then the shaft, then the galleries, which start from cells recorded along the
 * shaft. The parts share one stream of random draws, so adding, dropping or reordering a draw can
 * change whatever is dug after it. Planning ignores the grid's right and lower bounds; they are
 * checked when the cells are carved.
 */
#include "setup/starter_nest.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "core/rng.h"
#include "core/tiles.h"

namespace velmora::sim {
namespace {

// "Velmora" and a zero byte: keeps the nest draws apart from the site's other SplitMix users.
constexpr uint64_t NEST_SALT = 0x56656C6D6F726100ull;
// The shaft ends here, right under the surface air.
constexpr int64_t SHAFT_TOP_ROW = 8;
// Below this row the shaft may wander; above it, it heads back to its column.
constexpr int64_t SHAFT_WANDER_ROW = 29;
constexpr int64_t SHAFT_MAX_OFFSET = 3;
constexpr int64_t GALLERY_MAX_OFFSET = 12;
constexpr int64_t GALLERY_TOP_ROW = 26;
constexpr int DEPTH_ATTEMPTS = 12;

class NestDraws {
 public:
  explicit NestDraws(uint64_t state) : state_(state) {}
  uint64_t next() { return splitmix_next(state_); }
  uint64_t percent() { return next() % 100; }

 private:
  uint64_t state_;
};

class Planner {
 public:
  // The coordinates are shifted into separate bits, so under one seed each site has its own
  // starting state. The shaft's home column is x + 1, the right-hand column of the chamber.
  Planner(uint16_t x, uint16_t y, uint64_t seed)
      : x_(x),
        y_(y),
        centre_(int64_t{x} + 1),
        draws_(seed ^ (uint64_t{y} << 16) ^ (uint64_t{x} << 32) ^ NEST_SALT) {}

  StarterNestPlan run() {
    for (int64_t r = y_ - 1; r <= y_ + 1; ++r)
      for (int64_t c = x_ - 1; c <= x_ + 1; ++c) write(c, r, TileMaterial::Chamber);
    dig_shaft();
    // Galleries need y to be at least 29, which also keeps the divisor y - 27 in the depth draw
    // positive.
    if (y_ >= SHAFT_WANDER_ROW) dig_galleries();
    return std::move(plan_);
  }

 private:
  void write(int64_t c, int64_t r, TileMaterial m) { plan_.writes.push_back({c, r, m}); }

  void dig_shaft() {
    int64_t c = centre_;
    for (int64_t r = y_ - 1; r >= SHAFT_TOP_ROW + 1; --r) {
      const int64_t up = r - 1;
      tunnel_on_path(c, up);
      if (up < SHAFT_WANDER_ROW || y_ - r < 2) continue;
      std::optional<int64_t> next;
      // Deep down the shaft may drift sideways; the drift budget shrinks with the rows left,
      // so it is back on its column by the time it reaches the wander row.
      if (std::abs(c - centre_) + 1 < r - SHAFT_WANDER_ROW) {
        if (draws_.percent() < 28) {
          const int64_t side = draws_.percent() < 50 ? c + 1 : std::max<int64_t>(c - 1, 0);
          if (side != c) next = side;
        }
      } else if (c != centre_) {
        next = c < centre_ ? c + 1 : c - 1;
      }
      if (next && std::abs(*next - centre_) <= SHAFT_MAX_OFFSET) {
        // The sideways cell goes in the same row as the cell just dug, so the path stays joined
        // edge to edge.
        tunnel_on_path(*next, up);
        c = *next;
      }
    }
  }

  void tunnel_on_path(int64_t c, int64_t r) {
    write(c, r, TileMaterial::Tunnel);
    plan_.shaft.push_back({c, r, TileMaterial::Tunnel});
  }

  void dig_galleries() {
    plan_.galleries_attempted = static_cast<int>(draws_.next() % 3) + 2;
    for (int g = 0; g < plan_.galleries_attempted; ++g) {
      std::optional<int64_t> depth;
      for (int attempt = 0; attempt < DEPTH_ATTEMPTS && !depth; ++attempt) {
        // For y = 40 the draw is 26 plus 0 to 12, so depths run from 26 to 38, all rows the shaft
        // passes through.
        const int64_t d =
            GALLERY_TOP_ROW + static_cast<int64_t>(draws_.next() % static_cast<uint64_t>(y_ - 27));
        const bool crowded = std::any_of(plan_.gallery_depths.begin(), plan_.gallery_depths.end(),
                                         [&](int64_t e) { return std::abs(d - e) <= 2; });
        // Accepted depths are at least three rows apart. After twelve crowded draws the gallery is
        // dropped, though it still counts as attempted.
        if (!crowded) depth = d;
      }
      if (!depth) continue;
      plan_.gallery_depths.push_back(*depth);
      // A row where the shaft sidestepped holds two shaft cells; the first one, dug before the
      // step, becomes the origin.
      const auto start = std::find_if(plan_.shaft.begin(), plan_.shaft.end(),
                                      [&](const NestCell& cell) { return cell.y == *depth; });
      if (start == plan_.shaft.end()) continue;
      const NestCell origin = *start;
      if (draws_.percent() < 30) {
        dig_arm(origin, true);
        dig_arm(origin, false);
      } else {
        dig_arm(origin, draws_.percent() < 50);
      }
    }
  }

  static int64_t step(int64_t c, bool right) { return right ? c + 1 : std::max<int64_t>(c - 1, 0); }

  void gallery_write(int64_t c, int64_t r, TileMaterial m) {
    write(c, r, m);
    plan_.gallery_cells.push_back({c, r, m});
  }

  void dig_arm(const NestCell& origin, bool right) {
    int64_t cc = origin.x, rr = origin.y;
    const int64_t length = static_cast<int64_t>(draws_.next() & 7) + 5;
    int drops = 0;
    for (int64_t s = 0; s < length; ++s) {
      const int64_t nc = step(cc, right);
      // step returns the same column at the left edge, which ends the arm. Otherwise arms reach at
      // most 12 columns from the shaft's home, that is from x - 11 to x + 13.
      if (nc == cc || std::abs(nc - centre_) > GALLERY_MAX_OFFSET) break;
      gallery_write(nc, rr, TileMaterial::Tunnel);
      if (drops < 2 && rr + 1 <= y_) {
        if (draws_.percent() < 18) {
          ++rr;
          gallery_write(nc, rr, TileMaterial::Tunnel);
          ++drops;
        }
      }
      cc = nc;
    }
    // The end chamber is always drawn for, so the draws that follow do not depend on the walk.
    const int64_t nc2 = step(cc, right);
    if (draws_.percent() < 40 && nc2 != cc && std::abs(nc2 - centre_) <= GALLERY_MAX_OFFSET &&
        rr + 1 <= y_) {
      gallery_write(cc, rr, TileMaterial::Chamber);
      gallery_write(nc2, rr, TileMaterial::Chamber);
      gallery_write(cc, rr + 1, TileMaterial::Chamber);
      gallery_write(nc2, rr + 1, TileMaterial::Chamber);
    }
  }

  int64_t x_, y_, centre_;
  NestDraws draws_;
  StarterNestPlan plan_;
};

}  // namespace

StarterNestPlan plan_starter_nest(uint16_t x, uint16_t y, uint64_t seed) {
  return Planner(x, y, seed).run();
}

void carve_starter_nest(std::span<TileMaterial> tiles, uint16_t x, uint16_t y, uint64_t seed) {
  // Binding the loop to a member of the temporary plan keeps the whole plan alive until the loop
  // ends.
  for (const NestCell& cell : plan_starter_nest(x, y, seed).writes) {
    if (!in_grid(cell.x, cell.y)) continue;
    const size_t i = tile_index(static_cast<uint32_t>(cell.x), static_cast<uint32_t>(cell.y));
    if (i < tiles.size()) tiles[i] = cell.material;
  }
}

}  // namespace velmora::sim
