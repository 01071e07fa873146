/*
 * Runs an ant's food cycle as a chain of states, each step moving the ant at most one tile and
 * returning the state to go on with. Searching hands over to feeding once an item is within reach,
 * a harvest turns the ant homeward laden, and arrival near the nest entrance leads to unloading,
 * after which foragers search again and other roles wander. The steps share the world's food
 * store, trail layer and granary as well as the ant's own crop and food memory. Laden ants
 * strengthen the trail that searchers fall back on when no food or remembered place draws them
 * closer.
 */
#include "ants/foraging.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "ants/food_search.h"
#include "ants/movement.h"
#include "ants/physiology.h"
#include "numeric.h"
#include "world/granary_capacity.h"
#include "world/pheromone.h"

namespace velmora::sim {

namespace {

// A forager with less in its crop than this needs food in sight to keep searching.
constexpr uint8_t SEARCH_CROP = 4;
// How far a searcher sees food, and how close it must be to feed.
constexpr int32_t SIGHT = 4;
// Alarm at this level sends foragers home.
constexpr float ALARM_RETREAT = 0.5f;
// Below this the trail is too faint to follow.
constexpr float TRAIL_NOTICED = 0.05f;
// Other colonies' trails lure a little less than the colony's own; flooded tiles repel.
constexpr float FOREIGN_TRAIL_WEIGHT = 0.75f;
// With no foreign trail, a flooded tile with 0.2 of trail scores -0.3 and loses to a dry tile with
// none.
constexpr float FLOODED_PENALTY = 0.5f;
// The crop holds this much when full.
constexpr uint8_t CROP_FILL = 10;
// Set anew by each harvest. Ants other than foragers keep searching only while their count is
// above zero.
constexpr uint32_t FOOD_MEMORY_TICKS = 600;
constexpr float TRAIL_DEPOSIT = 1.0f;
// Within this many tiles of the nest entrance on both axes an ant has arrived.
constexpr int32_t ARRIVAL_RANGE = 4;
// An unladen ant tops its crop up to this from the granary; an unloading ant takes this back.
constexpr uint8_t RATION = 5;

bool is_bad_weather(Weather w) {
  return w == Weather::Rain || w == Weather::Wind || w == Weather::ColdSnap;
}

// The loop stops at the shorter column, so columns of unequal length are never read past their
// end. An item with no units left does not count.
bool food_in_sight(const FoodStore& food, TilePos t) {
  const size_t n = std::min(food.tile.size(), food.units.size());
  for (size_t i = 0; i < n; ++i) {
    if (food.units[i] != 0 && tile_distance(food.tile[i], t) <= SIGHT) return true;
  }
  return false;
}

// The most wanted item in sight: highest rank, then nearest, then smallest id.
std::optional<TilePos> best_item_in_sight(const FoodStore& food, TilePos t, bool protein_first) {
  std::optional<size_t> best;
  uint8_t best_rank = 0;
  int32_t best_distance = 0;
  const size_t n =
      std::min({food.tile.size(), food.units.size(), food.kind.size(), food.id.size()});
  for (size_t i = 0; i < n; ++i) {
    if (food.units[i] == 0) continue;
    const int32_t d = tile_distance(food.tile[i], t);
    if (d > SIGHT) continue;
    const uint8_t rank = kind_rank(food.kind[i], protein_first);
    // Rank outweighs distance: an item of higher rank 4 tiles away beats a lower one 1 tile away.
    // The id settles full ties, so the result does not depend on row order.
    const bool better =
        !best || rank > best_rank ||
        (rank == best_rank &&
         (d < best_distance || (d == best_distance && food.id[i] < food.id[*best])));
    if (better) {
      best = i;
      best_rank = rank;
      best_distance = d;
    }
  }
  if (!best) return std::nullopt;
  return food.tile[*best];
}

// Coordinates past the map edge count as the last column or row, so the index always names a tile
// of the map.
size_t layer_index(TilePos t) {
  return tile_index(std::min<uint32_t>(t.x, MAP_WIDTH - 1),
                    std::min<uint32_t>(t.y, MAP_HEIGHT - 1));
}

void lay_trail(World& w, TilePos t) {
  const size_t i = layer_index(t);
  if (i < w.trail.values.size()) w.trail.values.deposit_capped(i, TRAIL_DEPOSIT);
}

// The range is a square, not a circle: 4 tiles off on both axes has arrived, 5 off on either has
// not.
bool arrived(TilePos t, TilePos nest) {
  return std::abs(int32_t{t.x} - int32_t{nest.x}) <= ARRIVAL_RANGE &&
         std::abs(int32_t{t.y} - int32_t{nest.y}) <= ARRIVAL_RANGE;
}

// Along the trail: the strongest neighbour other than the tile the ant came from.
TilePos trail_choice(const World& w, const AntStore& ants, size_t row, TilePos t,
                     const NeighbourList& list) {
  // The heading is the last step taken, so subtracting it from the tile gives the tile the ant
  // came from.
  const Heading h = ants.heading[row];
  const int32_t back_x = int32_t{t.x} - h.dx, back_y = int32_t{t.y} - h.dy;
  const auto& foreign = w.foreign_trail;
  const auto& floods = w.site.flood_flags;
  // Starts below any real score, since a penalised tile can score under zero and must still be
  // eligible when nothing better is open.
  float best = std::numeric_limits<float>::lowest();
  const TilePos* choice = nullptr;
  for (const TilePos& n : list) {
    if (n.x == back_x && n.y == back_y) continue;
    float score = sample_pheromone(w.trail, n.x, n.y);
    if (foreign) {
      const size_t i = tile_index(n.x, n.y);
      if (i < foreign->size()) score = score + FOREIGN_TRAIL_WEIGHT * (*foreign)[i];
    }
    const size_t i = tile_index(n.x, n.y);
    if (i < floods.size() && floods[i] == 1) score = score - FLOODED_PENALTY;
    // The strict comparison keeps the first of equally scored neighbours, so the list order
    // decides ties.
    if (score > best) {
      best = score;
      choice = &n;
    }
  }
  if (choice != nullptr) return *choice;
  // Only the way back is open: the strongest trail, the first among equals.
  choice = &list[0];
  best = sample_pheromone(w.trail, list[0].x, list[0].y);
  for (const TilePos& n : list) {
    const float v = sample_pheromone(w.trail, n.x, n.y);
    if (v > best) {
      best = v;
      choice = &n;
    }
  }
  return *choice;
}

}  // namespace

// Up through the surface grid, or clambering toward the surface entrance's column.
void climb(World& w, size_t row) {
  if (step_via_distance_grid(w.tick_scratch.ground, w.ants, w.surface_grid, row)) return;
  move_to_neighbour(w.tick_scratch.ground, w.ants, w.surface_entrance_x, row);
}

BehaviourState surface_search_step(AntTurn& turn, size_t row) {
  World& w = turn.world;
  AntStore& ants = w.ants;
  const TilePos t = ant_tile(ants, row);
  const float h = ants.hydration[row];
  // A thirsty ant or one still below the exposed rows counts no food as near, so a forager in that
  // condition with a crop under 4 turns home.
  const bool food_near = t.y < EXPOSED_ROWS && h > THIRSTY_AT && food_in_sight(w.site.food, t);

  if (ants.role[row] == AntRole::Forager) {
    const bool unwell = is_unwell(ants, row);
    if (unwell || (ants.crop[row] < SEARCH_CROP && !food_near)) return BehaviourState::ReturnHome;
    if (turn.winter || is_bad_weather(w.site.current_weather()) ||
        sample_pheromone(w.alarm, t.x, t.y) >= ALARM_RETREAT) {
      return BehaviourState::ReturnHome;
    }
  }
  // Rows count downward, so a large y is still underground. The ant spends this turn climbing and
  // looks for food only once it is out.
  if (t.y >= EXPOSED_ROWS) {
    climb(w, row);
    return BehaviourState::SurfaceSearch;
  }
  const BehaviourState next = follow_pheromone_step(turn, row, h <= THIRSTY_AT);
  if (ants.role[row] == AntRole::Forager || ants.food_memory_ticks[row] > 0) return next;
  // A helper whose memory has run out stops searching.
  return next == BehaviourState::SurfaceSearch ? BehaviourState::Wander : next;
}

BehaviourState follow_pheromone_step(AntTurn& turn, size_t row, bool thirsty) {
  World& w = turn.world;
  AntStore& ants = w.ants;
  const TilePos t = ant_tile(ants, row);
  if (t.y >= EXPOSED_ROWS) return BehaviourState::Wander;

  const bool protein_first = turn.inputs.protein_first;
  std::optional<TilePos> target;
  if (!thirsty) {
    // Checked before the neighbours, so an ant with nowhere to walk can still feed. Nothing is
    // eaten here; feed_step looks the item up again.
    if (food_item_at(w.site.food, t, protein_first)) return BehaviourState::Feed;
  }
  const NeighbourList list = w.tick_scratch.ground.walkable_neighbours(t.x, t.y);
  if (list.empty()) return BehaviourState::SurfaceSearch;
  if (!thirsty) {
    target = best_item_in_sight(w.site.food, t, protein_first);
    // Food in sight comes before memory, and either may be absent, which leaves the ant to the
    // trail or chance.
    if (!target) target = ants.food_memory[row];
  } else {
    target = ants.water_memory[row];
  }

  if (target) {
    const TilePos* closest = &list[0];
    for (const TilePos& n : list) {
      if (tile_distance(n, *target) < tile_distance(*closest, *target)) closest = &n;
    }
    // Only a strictly closer tile is taken. When an obstacle leaves none, the ant falls through to
    // the trail or a random step instead of shuffling back and forth before it.
    if (tile_distance(*closest, *target) < tile_distance(t, *target)) {
      move_ant_to(ants, row, *closest);
      return BehaviourState::SurfaceSearch;
    }
  }

  const float boldness = ants.boldness[row];
  if (sample_pheromone(w.trail, t.x, t.y) < TRAIL_NOTICED) {
    // The turn probability grows with boldness: at boldness 1 it is twice WANDER_TURN, at 0 just
    // WANDER_TURN.
    random_neighbour(ants, row, w.rng, list, t, (boldness + 1.0f) * WANDER_TURN);
  } else if (w.rng.next_unit_f32() > boldness * 0.5f) {
    move_ant_to(ants, row, trail_choice(w, ants, row, t, list));
  } else {
    // A bold ant strays from the trail: mostly straight on, now and then anywhere.
    random_neighbour(ants, row, w.rng, list, t, WANDER_TURN);
  }
  return BehaviourState::SurfaceSearch;
}

FeedResult feed_step(World& w, bool protein_first, size_t row) {
  AntStore& ants = w.ants;
  FoodStore& food = w.site.food;
  const TilePos t = ant_tile(ants, row);
  const auto found = food_item_at(food, t, protein_first);
  if (!found) return {};
  const size_t i = *found;
  const uint8_t crop = ants.crop[row];
  // A crop of 3 wants 7 units. The test keeps a crop above the fill level from giving a negative
  // difference that would wrap to a huge request.
  const auto want = static_cast<uint16_t>(crop <= CROP_FILL ? CROP_FILL - crop : 0);
  const uint32_t id = food.id[i];
  const TilePos item_tile = food.tile[i];
  // Read before take_units lowers the count, because the units left are worked out from it: 20
  // before and 7 taken leaves 13.
  const uint16_t before = food.units[i];
  food.sync_columns();

  uint16_t taken = 0;
  auto& claim = food.claimant[i];
  // The claim is made before any units are taken, so even an ant with no room in its crop claims
  // the item for its colony.
  if (!claim) claim = w.colony_id;
  if (*claim == w.colony_id) taken = food.take_units(i, want);

  ants.crop[row] = static_cast<uint8_t>(std::min<uint32_t>(255, uint32_t{crop} + taken));
  if (taken == 0) return {};
  // The ant remembers the tile it stood on while feeding, which may be a neighbour of the item's
  // tile; the harvest carries the item's own tile.
  ants.food_memory[row] = t;
  ants.food_memory_ticks[row] = FOOD_MEMORY_TICKS;
  const auto left = static_cast<uint16_t>(before > taken ? before - taken : 0);
  return {BehaviourState::ReturnHomeLaden, Harvest{id, taken, left, item_tile}};
}

BehaviourState feed_turn_step(AntTurn& turn, size_t row) {
  World& w = turn.world;
  const FeedResult r = feed_step(w, turn.inputs.protein_first, row);
  // An attempt that took nothing has no harvest and logs no event. The event is placed at the
  // item's tile, not the ant's.
  if (r.harvest) {
    const AntStore& ants = w.ants;
    EventPayload e;
    e.colony = w.colony_id;
    e.item = r.harvest->item_id;
    e.ant = ants.handle[row];
    e.ant_colony = ants.colony[row];
    e.ant_role = to_byte(ants.role[row]);
    e.value = r.harvest->taken;
    e.value2 = r.harvest->left;
    push_event(w.events, w.site.tick, WorldEventKind::FoodHarvested, r.harvest->tile.x,
               r.harvest->tile.y, e);
  }
  return r.next;
}

BehaviourState return_home_step(World& w, size_t row, bool laden) {
  AntStore& ants = w.ants;
  const TilePos t = ant_tile(ants, row);
  // Laying comes before the arrival test, so the trail reaches into the arrival range and its last
  // tile is marked too.
  if (laden) {
    lay_trail(w, t);
    w.trail_deposits_total = sat_inc(w.trail_deposits_total);
    ants.trail_deposits[row] = sat_inc(ants.trail_deposits[row]);
  }
  if (arrived(t, w.nest_entrance)) {
    if (laden) return BehaviourState::Unload;
    const uint8_t crop = ants.crop[row];
    // A crop of 2 with 10 in the granary takes 3 and leaves 7. The crop test also keeps the
    // subtraction from going negative, which would turn into a huge amount once unsigned.
    if (crop < RATION && w.granary > 0) {
      const uint32_t top_up = std::min<uint32_t>(w.granary, RATION - crop);
      w.granary -= top_up;
      ants.crop[row] = static_cast<uint8_t>(crop + top_up);
    }
    return w.site.clock.is_winter() ? BehaviourState::Wander : BehaviourState::SurfaceSearch;
  }
  if (step_via_distance_grid(w.tick_scratch.ground, ants, w.home_grid, row)) {
    return laden ? BehaviourState::ReturnHomeLaden : BehaviourState::ReturnHome;
  }
  return return_home_trail_step(w, row);
}

BehaviourState return_home_trail_step(World& w, size_t row) {
  AntStore& ants = w.ants;
  const TilePos t = ant_tile(ants, row);
  const bool laden = ants.behaviour_state[row] == BehaviourState::ReturnHomeLaden;
  // Where the grid fails the ant still marks its way, but the deposit is not counted again.
  if (laden) lay_trail(w, t);
  // return_home_step has already ruled out arrival before it comes here, so this test matters only
  // when the step is called directly.
  if (arrived(t, w.nest_entrance)) {
    return laden ? BehaviourState::Unload : BehaviourState::SurfaceSearch;
  }
  // The result is not needed: when the search finds no closer tile the ant stays put, keeps its
  // state and can try again.
  step_toward_target(w.tick_scratch.ground, ants, row, w.nest_entrance, w.tick_scratch.ant_search);
  return laden ? BehaviourState::ReturnHomeLaden : BehaviourState::ReturnHome;
}

BehaviourState unload_step(AntTurn& turn, size_t row) {
  World& w = turn.world;
  AntStore& ants = w.ants;
  const uint8_t c = ants.crop[row];
  const uint32_t g = w.granary;
  // With 95 stored, a capacity of 100 and a crop of 10, the granary rises to 100 and the ration
  // then brings it to 95. With 120 stored it stays at 120 before the ration.
  const uint32_t cap = granary_capacity(w);
  // Deposits fill up to the capacity; a granary already above it takes nothing more.
  w.granary = std::min(std::max(cap, g), sat_add(g, uint32_t{c}));
  // Counts the whole crop, including what the ant takes back as its ration; the ant's own counter
  // below leaves the ration out.
  w.food_delivered_total = sat_add(w.food_delivered_total, uint64_t{c});
  ants.crop[row] = 0;
  // An ant that came with an empty crop gets no ration here. The ration is drawn after the
  // deposit, so the ant's own load can supply it.
  if (c > 0 && w.granary > 0) {
    const uint32_t k = std::min<uint32_t>(w.granary, RATION);
    w.granary -= k;
    ants.crop[row] = static_cast<uint8_t>(k);
  }
  const uint8_t kept = ants.crop[row];
  // A crop of 10 with 5 kept counts as 5 delivered. A crop of 4 may leave with 5, and the test
  // then skips the record, where the unsigned difference would wrap.
  if (kept < c) {
    ants.food_delivered[row] = sat_add(ants.food_delivered[row], uint64_t{c} - kept);
    const TilePos t = ant_tile(ants, row);
    EventPayload e;
    e.colony = w.colony_id;
    e.ant = ants.handle[row];
    e.ant_colony = ants.colony[row];
    e.ant_role = to_byte(ants.role[row]);
    e.value = uint32_t{c} - kept;
    // The granary's level after the ration has been taken out.
    e.value2 = w.granary;
    push_event(w.events, w.site.tick, WorldEventKind::FoodDelivered, t.x, t.y, e);
  }
  return ants.role[row] == AntRole::Forager ? BehaviourState::SurfaceSearch
                                            : BehaviourState::Wander;
}

}  // namespace velmora::sim
