// The state digest's walk. Its order is its own and fixed: it does not follow the column lists
// of the stores, so moving a column changes no digest. Every value is one eight-byte word.

#include <bit>
#include <optional>
#include <vector>

#include "fnv1a.h"
#include "world/world.h"

namespace velmora::sim {
namespace {

// Every store column is read through this: a column shorter than its store (a damaged save)
// reads as its default past its end rather than past the vector.
template <typename T>
T cell(const std::vector<T>& column, size_t row) {
  // With 3 cells in a store of 5 rows, rows 3 and 4 read as T{}, 0 for a number and none for an
  // optional.
  return row < column.size() ? column[row] : T{};
}

class Digest {
 public:
  void u(uint64_t v) {
    h_.word(v);
    bytes_ += 8;
  }
  void s(int64_t v) { h_.word(static_cast<uint64_t>(v)); }  // sign-extended
  // Takes the exact bits, not the numeric value: 0.0 and -0.0 compare equal yet feed different
  // words.
  void f(float v) { u(std::bit_cast<uint32_t>(v)); }
  // Any nonzero byte counts as 1, so 1 and 2 digest alike here, while through u they differ.
  void flag(uint8_t v) { u(v != 0 ? 1 : 0); }
  void tile(TilePos t) {
    u(t.x);
    u(t.y);
  }
  template <typename T, typename Fn>
  void opt(const std::optional<T>& v, Fn payload) {
    // The leading word keeps none apart from a present zero: no tile feeds 0, tile (3, 7) feeds 1,
    // 3, 7.
    if (!v) return u(0);
    u(1);
    payload(*v);
  }
  void opt_u(const std::optional<uint64_t>& v) {
    opt(v, [&](uint64_t x) { u(x); });
  }
  void opt_tile(const std::optional<TilePos>& v) {
    opt(v, [&](TilePos t) { tile(t); });
  }
  // A colony id of a food item or corpse: 0 for none, else the id + 1.
  void colony_ref(const std::optional<uint32_t>& v) { u(v ? uint64_t{*v} + 1 : 0); }
  // A grid's cells, each one word; runs of zero cells are fed as one run.
  template <typename T>
  void cells(const std::vector<T>& grid) {
    // A local copy of the state stays in registers through the loop.
    Fnv1a h = h_;
    uint64_t zeros = 0;
    for (const T& v : grid) {
      uint64_t w = 0;
      // A plain cast would drop the fraction and make 0.4 and 0.9 the same. -0.0 has its sign bit
      // set, so it does not join a run of zeros.
      if constexpr (std::is_same_v<T, float>) {
        w = std::bit_cast<uint32_t>(v);
      } else {
        w = static_cast<uint64_t>(v);
      }
      if (w == 0) {
        ++zeros;
        continue;
      }
      // The pending run must go in before the cell that ends it, to keep grid order: cells 0, 0,
      // 5, 0 feed a run of two, the word 5, then a run of one after the loop.
      h.zero_words(zeros);
      zeros = 0;
      h.word(w);
    }
    h.zero_words(zeros);
    // The loop worked on the copy, so without this store the grid would be missing from the
    // digest.
    h_ = h;
    bytes_ += 8 * grid.size();
  }
  uint64_t value() const { return h_.value(); }
  uint64_t bytes() const { return bytes_; }

 private:
  Fnv1a h_;
  uint64_t bytes_ = 0;
};

// An entity's id, or its row when the id column is too short to hold one.
uint64_t id_or_row(const std::vector<uint32_t>& ids, size_t row) {
  // Falling back on the row keeps rows without ids apart: with two ids in a store of four, rows 2
  // and 3 give 2 and 3.
  return row < ids.size() ? ids[row] : row;
}

// Event kinds and extreme-event memories as the digest counts them: none 0, heat 1, cold 2.
uint64_t event_kind_word(ExtremeEvent kind) {
  // The enumerators' own values are not used, so renumbering them changes no digest.
  switch (kind) {
    case ExtremeEvent::Heat:
      return 1;
    case ExtremeEvent::Cold:
      return 2;
    default:
      return 0;
  }
}

// Feeds the row count, then the cells row by row, so the same ants in another row order give
// another digest. The ants' own ids, handles and id counter are not fed, though a groom target's
// row and id are.
void hash_ants(Digest& d, const AntStore& a) {
  const size_t n = a.size();
  d.u(n);
  for (size_t r = 0; r < n; ++r) {
    const Vec2f pos = cell(a.position, r);
    d.f(pos.x);
    d.f(pos.y);
    d.u(cell(a.distance_walked, r));
    d.f(cell(a.distance_remainder, r));
    d.u(cell(a.food_delivered, r));
    d.u(cell(a.soil_moved, r));
    d.u(cell(a.brood_moved, r));
    d.u(cell(a.corpses_removed, r));
    d.u(cell(a.grooming_sessions, r));
    d.u(cell(a.infections_caught, r));
    d.u(cell(a.infections_survived, r));
    d.u(cell(a.drinking_visits, r));
    d.u(cell(a.trail_deposits, r));
    d.u(cell(a.alarm_deposits, r));
    d.u(cell(a.predator_assists, r));
    d.u(cell(a.age, r));
    d.u(to_byte(cell(a.behaviour_state, r)));
    d.u(to_byte(cell(a.role, r)));
    d.opt_u(cell(a.carrying_brood, r));
    const Heading heading = cell(a.heading, r);
    d.s(heading.dx);
    d.s(heading.dy);
    d.opt_tile(cell(a.dig_target, r));
    d.u(cell(a.dig_countdown, r));
    d.u(cell(a.lifespan, r));
    d.u(cell(a.starving_ticks, r));
    d.f(cell(a.hydration, r));
    d.opt(cell(a.groom_target, r), [&](AntHandle h) {
      d.u(h.row);
      d.u(h.id);
    });
    d.u(cell(a.groom_clock, r));
    d.u(cell(a.dehydrated_ticks, r));
    d.opt_u(cell(a.carrying_corpse, r));
    d.f(cell(a.boldness, r));
    d.u(static_cast<uint32_t>(cell(a.lineage, r)));
    d.u(cell(a.colony, r));
    d.f(cell(a.energy, r));
    d.f(cell(a.health, r));
    d.f(cell(a.immune_reserve, r));
    d.f(cell(a.bioburden, r));
    d.u(cell(a.rest_ticks, r));
    d.opt_tile(cell(a.food_memory, r));
    d.u(cell(a.food_memory_ticks, r));
    d.opt_tile(cell(a.water_memory, r));
    d.u(cell(a.water_memory_ticks, r));
    // The ring is fed in slot order, not oldest first, so the same events rotated to other slots
    // give another digest.
    d.u(cell(a.recent_events_next, r));
    for (const RecentEvent& e : cell(a.recent_events, r)) {
      d.u(to_byte(e.kind));
      d.u(e.tick);
    }
  }
}

void hash_food(Digest& d, const FoodStore& food) {
  const size_t n = food.size();
  d.u(n);
  for (size_t r = 0; r < n; ++r) {
    d.u(id_or_row(food.id, r));
    d.tile(food.tile[r]);
    d.u(to_byte(cell(food.kind, r)));
    d.u(cell(food.units, r));
    // The id is widened to 64 bits before the 1 is added, so the largest 32-bit id gives
    // 4,294,967,296 and not the 0 of no claimant.
    d.colony_ref(cell(food.claimant, r));
  }
  // The counter decides the next id handed out, so equal rows with different counters feed
  // different words.
  d.u(food.next_id);
}

void hash_brood(Digest& d, const BroodStore& b) {
  const size_t n = b.size();
  d.u(n);
  for (size_t r = 0; r < n; ++r) {
    d.u(id_or_row(b.id, r));
    d.tile(b.tile[r]);
    d.u(to_byte(cell(b.stage, r)));
    d.u(cell(b.development, r));
    d.flag(cell(b.fed, r));
    d.f(cell(b.condition, r));
    d.u(cell(b.care_debt, r));
    d.flag(cell(b.alate, r));
    d.u(cell(b.caste, r));
    d.f(cell(b.boldness, r));
    d.u(static_cast<uint32_t>(cell(b.lineage, r)));
    d.u(cell(b.colony, r));
  }
  d.u(b.next_id);
}

void hash_corpses(Digest& d, const CorpseStore& c) {
  const size_t n = c.size();
  d.u(n);
  for (size_t r = 0; r < n; ++r) {
    d.u(id_or_row(c.id, r));
    d.tile(c.tile[r]);
    d.u(cell(c.age, r));
    d.flag(cell(c.deposited, r));
    d.colony_ref(cell(c.origin, r));
  }
  d.u(c.next_id);
}

void hash_alates(Digest& d, const AlateStore& a) {
  const size_t n = a.size();
  d.u(n);
  for (size_t r = 0; r < n; ++r) {
    d.u(id_or_row(a.id, r));
    // Needs no bounds check, as the position column's length is the row count.
    const Vec2f pos = a.position[r];
    d.f(pos.x);
    d.f(pos.y);
    d.u(to_byte(cell(a.caste, r)));
    d.f(cell(a.boldness, r));
    // The cast to 32 bits comes before the widening to 64, so lineage -1 feeds 4,294,967,295;
    // widened directly it would set all 64 bits and change the digest.
    d.u(static_cast<uint32_t>(cell(a.lineage, r)));
  }
  d.u(a.next_id);
}

void hash_predators(Digest& d, const PredatorStore& p) {
  const size_t n = p.size();
  d.u(n);
  for (size_t r = 0; r < n; ++r) {
    // A missing id reads as 0 here, not as the row number that id_or_row gives for the other
    // stores.
    d.u(cell(p.id, r));
    d.tile(p.tile[r]);
    d.u(cell(p.age, r));
    d.u(cell(p.hp, r));
    d.u(to_byte(cell(p.kind, r)));
  }
  d.u(p.next_id);
}

}  // namespace

// Feeds the world's fields, grids and stores to a single Digest in the order written, changing
// nothing in the world. bytes_fed may be null when the caller wants only the digest.
uint64_t World::state_hash(uint64_t* bytes_fed) const {
  Digest d;
  d.u(site.seed);
  d.u(site.tick);
  d.u(map_width);
  d.u(map_height);
  hash_ants(d, ants);
  d.cells(site.tiles);
  d.cells(trail.values.vector());
  d.cells(alarm.values.vector());
  d.cells(nest.values.vector());
  d.cells(site.fields.temperature);
  d.cells(site.fields.oxygen);
  d.cells(site.fields.carbon_dioxide);
  d.cells(site.fields.soil_stress);
  d.cells(site.fields.organic_load);
  d.cells(site.fields.microbial_pressure);
  d.tile(nest_entrance);
  // Two fixed words, the same for every world.
  d.u(1);
  d.u(5);
  d.u(colony_id);
  d.u(granary);
  hash_food(d, site.food);
  hash_brood(d, brood);

  const QueenLayingState& q = queen_laying;
  d.u(q.x);
  d.u(q.y);
  d.f(q.reserve);
  d.f(q.queen_boldness);
  d.f(q.blend_boldness);
  d.u(q.blended_eggs_left);
  d.u(q.lineage);
  d.flag(q.alternate_caste);
  d.u(q.egg_counter);
  d.f(q.laying_drive);

  d.cells(dig_marks);
  d.u(spoil_loads);
  // The length goes in first, so queue entries cannot be taken for the fields that follow; an
  // empty queue feeds just 0.
  d.u(sand_collapse_queue.size());
  for (const SandCollapse& s : sand_collapse_queue) {
    d.u(s.x);
    d.u(s.y);
    d.u(s.deadline);
  }
  hash_corpses(d, site.corpses);
  d.opt_tile(midden_anchor);
  d.u(observation_points);

  // The milestone bytes alternate between counted as flags and fed as they are.
  d.flag(earns_points);
  d.u(first_egg_reached);
  d.flag(first_worker_reached);
  d.u(first_trail_reached);
  d.flag(first_chamber_reached);
  d.u(first_midden_reached);
  d.flag(first_dig_reached);
  d.u(first_predator_reached);
  d.flag(structural_collapse_reported);
  d.u(winter_survived_reached);

  d.tile(first_worker_tile);
  d.tile(first_trail_tile);
  d.tile(first_midden_tile);
  d.u(population_hundreds);
  d.flag(was_winter);
  d.u(owned_upgrades);
  d.u(placed_upgrades.size());
  for (const PlacedUpgrade& p : placed_upgrades) {
    d.u(to_byte(p.kind));
    d.u(p.x);
    d.u(p.y);
  }
  hash_alates(d, alates);
  d.s(reproductive_accumulator);
  d.u(winters_survived);
  d.u(colony_traits);
  // The year counts only while the flag is set, so a leftover year changes no digest: flag 0 with
  // year 7 feeds 0, flag 1 with year 7 feeds 1, 7.
  d.opt(flown_this_year != 0 ? std::optional<uint32_t>(last_flight_year) : std::nullopt,
        [&](uint32_t year) { d.u(year); });
  d.u(flight_countdown);
  hash_predators(d, site.predators);

  // A braced list in a range-for needs one element type, so a total of another width has to be fed
  // by its own call, like those after the loop.
  for (uint64_t total : {eggs_laid_total,
                         soil_moved_total,
                         most_open_regions,
                         eggs_hatched,
                         larvae_pupated,
                         worker_distance,
                         queen_distance,
                         largest_midden,
                         grooming_sessions_total,
                         infections_caught_total,
                         infections_survived_total,
                         alates_reared,
                         nuptial_flights,
                         predators_seen,
                         ants_killed_by_predators,
                         trail_deposits_total,
                         predator_attacks,
                         predators_killed,
                         drinking_visits_total,
                         food_spoiled_total}) {
    d.u(total);
  }
  d.u(oldest_death_age);
  d.u(largest_population);
  d.u(deepest_row);
  d.u(workers_eclosed);
  d.u(deaths);
  d.u(food_delivered_total);

  d.cells(site.flood_flags);
  d.cells(site.flood_counters);

  d.u(site.raining);
  d.u(site.rain_ticks_left);
  d.f(site.wind);
  d.f(site.rain_outlook);
  // Adding 1 keeps an override whose byte is 0, fed as 1, apart from no override.
  d.u(site.weather_override ? to_byte(*site.weather_override) + 1 : 0);  // natural counts 0
  d.u(brood_pacing);
  d.flag(site.event_active);
  // The kind goes in even while no event is active, so a leftover kind still counts, unlike the
  // flight year above.
  d.u(event_kind_word(site.event_kind));
  d.u(site.event_ticks_left);

  d.u(surface_entrance_x);
  d.u(granary_last_hour);
  d.f(worker_distance_remainder);
  d.f(queen_distance_remainder);
  d.u(last_predator_count);

  d.u(laying_pause_logged);
  d.u(laying_resume_logged);
  d.u(laying_paused);
  d.u(storm_seen);
  d.u(event_kind_word(extreme_event_seen));
  d.u(flood_risk_reported);

  // Drawing advances a generator, so the draws come from a copy and the world's own sequence stays
  // where it was. The next four outputs represent the generator in the digest.
  ColonyRng copy = rng;
  for (int i = 0; i < 4; ++i) d.u(copy.next_u64());
  if (bytes_fed != nullptr) *bytes_fed = d.bytes();
  return d.value();
}

}  // namespace velmora::sim
