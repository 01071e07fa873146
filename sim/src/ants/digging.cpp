#include "ants/digging.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <limits>
#include <utility>

#include "ants/movement.h"
#include "numeric.h"

namespace velmora::sim {

namespace {

// Rows 0..23 are the surface band: never dug, and where spoil is dropped.
constexpr uint32_t FIRST_DIGGABLE_ROW = UNDERGROUND_FIRST_ROW;
// The guard asks whether every tile still reaches the rows where ants come and go.
constexpr uint32_t EXPOSED_END = EXPOSED_ROWS;
// Dug Sand falls back after a day.
constexpr uint64_t SAND_SETTLES_AFTER = 14'400;
// Ants within this many tiles count as company; ten make a full crowd.
constexpr int32_t CROWD_REACH = 6;
constexpr float CROWD_FULL = 10.0f;
constexpr float DEMAND_WEIGHT = 0.7f;
constexpr float HIGH_DEMAND = 0.5f;
constexpr float MARK_BONUS = 3.0f;
constexpr float FLOOD_PENALTY = 1.0f;
// Without high demand a candidate must score above this.
constexpr float WORTH_DIGGING = 0.5f;
constexpr float DEPTH_PENALTY = 0.1f;
constexpr uint32_t MAX_EVALUATED = 320;
// Without marks the search looks this many levels past the first acceptable target.
constexpr int32_t HORIZON_AFTER_FIND = 6;
constexpr int32_t NO_HORIZON = std::numeric_limits<int32_t>::max();

// Shape scores: one ulp above 0.7, so a straight shaft beats every turn.
const float STRAIGHT_ON = std::bit_cast<float>(0x3F333334u);
constexpr float UPWARD = 0.3f;
constexpr float TURN = 0.6f;
constexpr float LUCKY_TURN_DOWN = 0.8f;
constexpr float WIDENING = -0.4f;
constexpr float UNLUCKY = -0.3f;
constexpr int32_t OPEN_IN_WINDOW_MAX = 3;

// The orthogonal steps in the order the shape rules take them: up, down, left, right.
constexpr int32_t SIDE_STEPS[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};

bool open_tile_at(Tiles tiles, int64_t x, int64_t y) {
  if (!in_grid(x, y)) return false;
  const size_t i = tile_index(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
  return i < tiles.size() && is_open(tiles[i]);
}

// The open orthogonal neighbours of (x, y) inside the grid: how many, and the first of them up,
// down, left, right. The shape rules need no more of the list.
struct OpenSides {
  uint32_t count = 0;
  TilePos first{};
};

OpenSides open_sides(Tiles tiles, uint32_t x, uint32_t y) {
  OpenSides sides;
  for (const auto& st : SIDE_STEPS) {
    const int64_t nx = int64_t{x} + st[0], ny = int64_t{y} + st[1];
    if (!open_tile_at(tiles, nx, ny)) continue;
    if (sides.count++ == 0) sides.first = TilePos{uint16_t(nx), uint16_t(ny)};
  }
  return sides;
}

bool has_open_side(Tiles tiles, uint32_t x, uint32_t y) {
  for (const auto& st : SIDE_STEPS) {
    if (open_tile_at(tiles, int64_t{x} + st[0], int64_t{y} + st[1])) return true;
  }
  return false;
}

// A fixed property of a tile, the same whenever asked.
bool is_lucky(uint32_t px, uint32_t py) {
  uint32_t h = (px * 0x9E3779B1u) ^ (py * 0x85EBCA77u);
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return h % 7 == 0;
}

float jitter(TilePos p) { return is_lucky(p.x, p.y) ? 0.0f : UNLUCKY; }

int32_t open_in_window(Tiles tiles, uint32_t x, uint32_t y) {
  int32_t n = 0;
  for (uint32_t yy = y >= 2 ? y - 2 : 0; yy <= y + 2; ++yy) {
    for (uint32_t xx = x >= 2 ? x - 2 : 0; xx <= x + 2; ++xx) n += open_tile_at(tiles, xx, yy);
  }
  return n;
}

void clear_dig(AntStore& ants, size_t row) {
  ants.dig_target[row] = std::nullopt;
  ants.dig_countdown[row] = 0;
}

// Runs `fn` with a search over the ant's world. The tile counts are kept through the ant update;
// a search outside it counts the ants for itself.
template <typename Fn>
auto with_dig_search(World& w, size_t row, Fn fn) {
  AntCrowds& crowds = w.tick_scratch.crowds;
  const bool own_counts = !crowds.active();
  if (own_counts) crowds.build(w.ants);
  const DigSearch search{w.site.tiles,
                         w.tick_scratch.ground,
                         w.map_width,
                         w.map_height,
                         w.site.moisture,
                         w.site.flood_flags,
                         w.dig_marks,
                         w.dig_demand,
                         w.dig_mark_count != 0,
                         w.ants,
                         crowds,
                         row};
  auto result = fn(search);
  if (own_counts) crowds.close();
  return result;
}

}  // namespace

uint32_t dig_time(TileMaterial m) {
  switch (m) {
    case TileMaterial::Grass:
    case TileMaterial::Topsoil:
      return 30;
    case TileMaterial::Subsoil:
      return 120;
    case TileMaterial::Clay:
      return 90;
    case TileMaterial::Sand:
      return 15;
    case TileMaterial::Stone:
      return 180;
    default:
      return 0;
  }
}

bool is_diggable(Tiles tiles, uint32_t x, uint32_t y) {
  const auto m = tile_at(tiles, x, y);
  if (!m || !is_soil(*m)) return false;
  return has_open_side(tiles, x, y);
}

float dig_direction_score(Tiles tiles, uint32_t x, uint32_t y) {
  const OpenSides around_c = open_sides(tiles, x, y);
  if (around_c.count == 0) return 0.0f;
  if (around_c.count >= 2) return WIDENING;
  const TilePos p = around_c.first;
  const OpenSides around_p = open_sides(tiles, p.x, p.y);
  if (around_p.count == 3) return 0.0f;
  if (around_p.count != 1) return jitter(p);
  const TilePos q = around_p.first;
  if (open_in_window(tiles, x, y) > OPEN_IN_WINDOW_MAX) return jitter(p);
  if (y < p.y) return UPWARD;
  if (uint32_t{q.x} + x == 2u * p.x && uint32_t{q.y} + y == 2u * p.y) return STRAIGHT_ON;
  return y > p.y && is_lucky(p.x, p.y) ? LUCKY_TURN_DOWN : TURN;
}

namespace {

// dig_target_score of a tile already known to be diggable.
float diggable_tile_score(const DigSearch& s, uint32_t x, uint32_t y) {
  const size_t i = tile_index(x, y);
  const uint32_t count =
      s.crowds.count_near(s.ants, s.acting_row, int32_t(x), int32_t(y), CROWD_REACH);
  const float crowd = std::fmin(static_cast<float>(count) / CROWD_FULL, 1.0f);
  const float m = i < s.moisture.size() ? s.moisture[i] : 0.0f;
  const float moist = std::fmax(1.0f - std::fabs(m - 0.5f), 0.0f) * 0.5f;
  const float mark = i < s.dig_marks.size() && s.dig_marks[i] != 0 ? MARK_BONUS : 0.0f;
  const float flood = i < s.flood_flags.size() && s.flood_flags[i] == 1 ? FLOOD_PENALTY : 0.0f;
  return s.dig_demand * DEMAND_WEIGHT + ((crowd + moist) + mark) - flood;
}

}  // namespace

float dig_target_score(const DigSearch& s, uint32_t x, uint32_t y) {
  if (!is_diggable(s.tiles, x, y)) return 0.0f;
  return diggable_tile_score(s, x, y);
}

std::optional<DigChoice> choose_dig_neighbour(const DigSearch& s, uint32_t x, uint32_t y,
                                              uint32_t depth) {
  const float penalty = static_cast<float>(depth) * DEPTH_PENALTY;
  const bool high_demand = s.dig_demand * DEMAND_WEIGHT > HIGH_DEMAND;
  std::optional<DigChoice> best;
  for (const auto& st : SIDE_STEPS) {
    const int64_t cx = int64_t{x} + st[0], cy = int64_t{y} + st[1];
    if (cx < 0 || cy < 0 || cx >= s.map_width || cy >= s.map_height) continue;
    if (cy < FIRST_DIGGABLE_ROW) continue;
    const auto ux = static_cast<uint32_t>(cx), uy = static_cast<uint32_t>(cy);
    if (!is_diggable(s.tiles, ux, uy)) continue;
    float base = 0.0f;
    if (high_demand) {
      const size_t i = tile_index(ux, uy);
      base = i < s.dig_marks.size() && s.dig_marks[i] != 0 ? MARK_BONUS : 0.0f;
    } else {
      base = diggable_tile_score(s, ux, uy);
      if (base <= WORTH_DIGGING) continue;
    }
    const float score = (base - penalty) + dig_direction_score(s.tiles, ux, uy);
    if (!best || score > best->score) best = DigChoice{TilePos{uint16_t(ux), uint16_t(uy)}, score};
  }
  return best;
}

std::optional<DigSite> choose_dig_site(const DigSearch& s, TilePos start,
                                       AntSearchScratch& scratch) {
  scratch.begin();
  scratch.visited.insert(start.x, start.y);
  std::optional<DigChoice> best;
  TilePos best_first = start;
  int32_t horizon = NO_HORIZON;

  if (const auto r = choose_dig_neighbour(s, start.x, start.y, 0)) {
    best = r;
    if (!s.marks_exist) {
      horizon = HORIZON_AFTER_FIND;
      // A well-shaped target right here: dig it.
      if (dig_direction_score(s.tiles, r->target.x, r->target.y) > 0.0f) {
        return DigSite{r->target, start};
      }
    }
  }
  auto& queue = scratch.queue;
  for (const TilePos& n : s.ground.walkable_neighbours(start.x, start.y)) {
    if (scratch.visited.insert(n.x, n.y)) queue.push_back(PathNode{n, n, 1});
  }
  uint32_t evaluated = 0;
  for (size_t head = 0; head < queue.size(); ++head) {
    const PathNode node = queue[head];
    const auto d = static_cast<int32_t>(node.depth);
    if (d > horizon) break;
    if (++evaluated > MAX_EVALUATED) break;
    const auto r = choose_dig_neighbour(s, node.tile.x, node.tile.y, node.depth);
    if (r) {
      if (!best || r->score > best->score) {
        best = r;
        best_first = node.first;
      }
      if (!s.marks_exist) {
        const bool well_shaped = dig_direction_score(s.tiles, r->target.x, r->target.y) > 0.0f;
        horizon = std::min(horizon, well_shaped ? d : d + HORIZON_AFTER_FIND);
      }
    }
    // A tile queued past the last evaluation is never looked at, so expanding stops once the
    // queue holds them all.
    if (d < horizon && queue.size() < MAX_EVALUATED) {
      s.ground.for_each_step(node.tile.x, node.tile.y, [&](TilePos n, size_t i) {
        if (scratch.visited.insert_at(i)) queue.push_back(PathNode{n, node.first, node.depth + 1});
      });
    }
  }
  if (!best) return std::nullopt;
  return DigSite{best->target, best_first};
}

BehaviourState find_dig_site_step(AntTurn& turn, size_t row) {
  World& w = turn.world;
  AntStore& ants = w.ants;
  const TilePos start = ant_tile(ants, row);
  const auto site = with_dig_search(w, row, [&](const DigSearch& s) {
    return choose_dig_site(s, start, w.tick_scratch.ant_search);
  });
  if (!site) {
    ants.dig_target[row] = std::nullopt;
    return BehaviourState::Wander;
  }
  ants.dig_target[row] = site->target;
  if (site->first_step != start) {
    move_ant_to(ants, row, site->first_step);
    return BehaviourState::FindDigSite;
  }
  const auto m = tile_at(w.site.tiles, site->target.x, site->target.y);
  if (!m || !is_soil(*m)) {
    ants.dig_target[row] = std::nullopt;
    return BehaviourState::Wander;
  }
  ants.dig_countdown[row] = dig_time(*m);
  return BehaviourState::Dig;
}

bool find_dig_site_near(AntTurn& turn, size_t row) {
  World& w = turn.world;
  const TilePos start = ant_tile(w.ants, row);
  return with_dig_search(w, row, [&](const DigSearch& s) {
    return choose_dig_site(s, start, w.tick_scratch.ant_search).has_value();
  });
}

BehaviourState dig_step(AntTurn& turn, size_t row) {
  World& w = turn.world;
  AntStore& ants = w.ants;
  const auto target = ants.dig_target[row];
  if (!target) return BehaviourState::Wander;
  if (target->x >= w.map_width || target->y >= w.map_height || !in_grid(target->x, target->y)) {
    clear_dig(ants, row);
    return BehaviourState::Wander;
  }
  uint32_t& countdown = ants.dig_countdown[row];
  if (countdown != 0 && --countdown != 0) return BehaviourState::Dig;

  auto& tiles = w.site.tiles;
  const size_t i = tile_index(target->x, target->y);
  const TileMaterial before = tiles[i];
  if (!is_soil(before)) {
    clear_dig(ants, row);
    return BehaviourState::Wander;
  }
  // Refuse a dig that would leave some tile unable to reach the exposed rows, as removing the
  // last solid tile an ant could cling to would. The fills read the ground mask, so every tile
  // written here goes through it.
  TickScratch& scratch = w.tick_scratch;
  GroundMask& ground = w.tick_scratch.ground;
  auto refuse = [&] {
    // The tiles are back as they were, and so the fill before is still theirs.
    scratch.guard_before_generation = ground.generation();
    clear_dig(ants, row);
    return BehaviourState::Wander;
  };
  auto dug = [&] {
    scratch.guard_before_generation = ground.generation();
#ifndef NDEBUG
    fill_distance_grid_filtered(scratch.guard_check, ground, 0, EXPOSED_END, w.nav_queue);
    assert(scratch.guard_check.values == scratch.guard_before.values);
#endif
    if (before == TileMaterial::Sand) {
      w.sand_collapse_queue.push_back(
          SandCollapse{target->x, target->y, sat_add(w.site.clock.tick, SAND_SETTLES_AFTER)});
    }
    clear_dig(ants, row);
    return BehaviourState::CarrySpoil;
  };
  if (scratch.guard_before_generation == ground.generation()) {
#ifndef NDEBUG
    fill_distance_grid_filtered(scratch.guard_check, ground, 0, EXPOSED_END, w.nav_queue);
    assert(scratch.guard_check.values == scratch.guard_before.values);
#endif
    // Most digs move the counts of a few tiles near the dug one: the kept fill is repaired there.
    ground.set_tile(tiles, i, TileMaterial::Tunnel);
    switch (repair_filtered_fill(scratch.guard_before, ground, 0, EXPOSED_END, *target,
                                 scratch.fill_repair)) {
      case FillRepair::Kept:
        return dug();
      case FillRepair::LostReach:
        undo_fill_repair(scratch.guard_before, scratch.fill_repair);
        ground.set_tile(tiles, i, before);
        return refuse();
      case FillRepair::Undecided:
        ground.set_tile(tiles, i, before);
        scratch.guard_before_generation = ground.generation();
        break;
    }
  } else {
    fill_distance_grid_filtered(scratch.guard_before, ground, 0, EXPOSED_END, w.nav_queue);
  }
  ground.set_tile(tiles, i, TileMaterial::Tunnel);
  fill_distance_grid_filtered(scratch.guard_after, ground, 0, EXPOSED_END, w.nav_queue);
  ground.set_tile(tiles, i, before);
  const auto& a = scratch.guard_before.values;
  const auto& b = scratch.guard_after.values;
  for (size_t c = 0; c < GRID_CELLS; ++c) {
    if (a[c] != DistanceGrid::UNREACHED && b[c] == DistanceGrid::UNREACHED) return refuse();
  }
  ground.set_tile(tiles, i, TileMaterial::Tunnel);
  // The fill with the target open is now the fill of the tiles as they stand.
  std::swap(scratch.guard_before, scratch.guard_after);
  return dug();
}

BehaviourState carry_spoil_step(AntTurn& turn, size_t row) {
  World& w = turn.world;
  AntStore& ants = w.ants;
  const TilePos t = ant_tile(ants, row);
  if (t.y < FIRST_DIGGABLE_ROW) {
    w.spoil_loads = sat_inc(w.spoil_loads);
    return BehaviourState::Wander;
  }
  if (step_via_distance_grid(w.tick_scratch.ground, ants, w.surface_grid, row))
    return BehaviourState::CarrySpoil;
  // No grid step: climb greedily, not back the way it came unless there is no other way.
  const NeighbourList list = w.tick_scratch.ground.walkable_neighbours(t.x, t.y);
  if (list.empty()) return BehaviourState::CarrySpoil;
  const Heading h = ants.heading[row];
  const int32_t back_x = int32_t{t.x} - h.dx, back_y = int32_t{t.y} - h.dy;
  auto is_back = [&](const TilePos& n) { return n.x == back_x && n.y == back_y; };
  const TilePos* choice = nullptr;
  for (const TilePos& n : list) {
    if (is_back(n)) continue;
    if (choice == nullptr || n.y < choice->y) choice = &n;
  }
  move_ant_to(ants, row, choice != nullptr ? *choice : list[0]);
  return BehaviourState::CarrySpoil;
}

}  // namespace velmora::sim
