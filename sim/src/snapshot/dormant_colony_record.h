#pragma once
// The field list of a dormant colony's record (session_codec.h has its layout): one list that both
// the session codec and anything else writing or reading the record in its wire order walk with a
// visitor, so the order is written once.

#include <cstdint>

#include "encoding/compact_codec.h"
#include "snapshot/compact_world.h"
#include "snapshot/world_rules_check.h"
#include "world/colony_fields.h"

namespace velmora::sim {

// The year of the last nuptial flight, present only while the colony's flight flag is set; the
// world keeps the flag beside the year.
struct FlightYear {
  uint32_t* flown;
};
// The last extreme event reported: none is absent, heat and cold present as indices 0 and 1.
struct ExtremeEventIndex {};

template <>
struct CompactFormCodec<uint32_t, FlightYear> {
  static void write(CompactWriter& w, uint32_t year, FlightYear form) {
    w.write_presence(*form.flown != 0);
    if (*form.flown != 0) w.write_unsigned(year);
  }
  static void read(CompactReader& r, uint32_t& year, FlightYear form) {
    const bool present = r.read_presence();
    *form.flown = present ? 1 : 0;
    year = present ? r.read_unsigned<uint32_t>() : 0;
  }
};

template <>
struct CompactFormCodec<ExtremeEvent, ExtremeEventIndex> {
  static void write(CompactWriter& w, ExtremeEvent e, ExtremeEventIndex) {
    w.write_presence(e != ExtremeEvent::None);
    if (e != ExtremeEvent::None) w.write_variant_index(static_cast<uint32_t>(e));
  }
  static void read(CompactReader& r, ExtremeEvent& e, ExtremeEventIndex) {
    e = ExtremeEvent::None;
    if (!r.read_presence()) return;
    const uint32_t index = r.read_variant_index(2);
    if (!r.failed()) e = static_cast<ExtremeEvent>(index);
  }
};

// The ant store's 49 values: the columns in store order with the next id after column 26.
template <class V>
void visit_ants(V& v, AntStore& a) {
  v(a.position, CountAtMost{max_colony_ants()});
  const size_t n = a.position.size();
  v(a.previous_position, StoreColumn{n});
  v(a.distance_walked, StoreColumn{n});
  v(a.distance_remainder, StoreColumn{n});
  v(a.food_delivered, StoreColumn{n});
  v(a.soil_moved, StoreColumn{n});
  v(a.brood_moved, StoreColumn{n});
  v(a.corpses_removed, StoreColumn{n});
  v(a.grooming_sessions, StoreColumn{n});
  v(a.infections_caught, StoreColumn{n});
  v(a.infections_survived, StoreColumn{n});
  v(a.drinking_visits, StoreColumn{n});
  v(a.age, StoreColumn{n});
  v(a.behaviour_state, StoreColumn{n, IndexBelow{19}});
  v(a.role, StoreColumn{n, IndexBelow{4}});
  v(a.crop, StoreColumn{n});
  v(a.handle, StoreColumn{n});
  v(a.heading, StoreColumn{n});
  v(a.id, StoreColumn{n});
  v(a.carrying_brood, StoreColumn{n});
  v(a.dig_target, StoreColumn{n});
  v(a.dig_countdown, StoreColumn{n});
  v(a.lifespan, StoreColumn{n});
  v(a.starving_ticks, StoreColumn{n});
  v(a.carrying_corpse, StoreColumn{n});
  v(a.groom_target, StoreColumn{n});
  v(a.groom_clock, StoreColumn{n});
  v(a.next_id);
  v(a.boldness, StoreColumn{n});
  v(a.lineage, StoreColumn{n, AsBits{}});
  v(a.colony, StoreColumn{n});
  v(a.energy, StoreColumn{n});
  v(a.health, StoreColumn{n});
  v(a.immune_reserve, StoreColumn{n});
  v(a.infection_ticks, StoreColumn{n});
  v(a.infected, StoreColumn{n, AsBool{}});
  v(a.bioburden, StoreColumn{n});
  v(a.rest_ticks, StoreColumn{n});
  v(a.food_memory, StoreColumn{n});
  v(a.food_memory_ticks, StoreColumn{n});
  v(a.water_memory, StoreColumn{n});
  v(a.water_memory_ticks, StoreColumn{n});
  v(a.hydration, StoreColumn{n});
  v(a.dehydrated_ticks, StoreColumn{n});
  v(a.recent_events, StoreColumn{n});
  v(a.recent_events_next, StoreColumn{n});
  v(a.trail_deposits, StoreColumn{n});
  v(a.alarm_deposits, StoreColumn{n});
  v(a.predator_assists, StoreColumn{n});
}

// The brood store's 14 values, led by the brood pace that lives beside it.
template <class V>
void visit_brood(V& v, uint8_t& brood_pacing, BroodStore& b) {
  v(brood_pacing, IndexBelow{2});
  v(b.id, CountAtMost{max_colony_brood()});
  const size_t n = b.id.size();
  v(b.next_id);
  v(b.tile, StoreColumn{n});
  v(b.stage, StoreColumn{n, IndexBelow{3}});
  v(b.development, StoreColumn{n});
  v(b.fed, StoreColumn{n, AsBool{}});
  v(b.condition, StoreColumn{n});
  v(b.care_debt, StoreColumn{n});
  v(b.alate, StoreColumn{n, AsBool{}});
  v(b.caste, StoreColumn{n, AsBool{}});
  v(b.boldness, StoreColumn{n});
  v(b.lineage, StoreColumn{n, AsBits{}});
  v(b.colony, StoreColumn{n});
}

// The alate store's 6 values; ids lead here, unlike the snapshot.
template <class V>
void visit_alates(V& v, AlateStore& al) {
  v(al.id, WeighedRows{ITEM_LOAD_BYTES, OwnIds{}});
  const size_t n = al.id.size();
  v(al.next_id);
  v(al.position, StoreColumn{n});
  v(al.caste, StoreColumn{n, IndexBelow{2}});
  v(al.boldness, StoreColumn{n});
  v(al.lineage, StoreColumn{n, AsBits{}});
}

// The colony record's 85 values in wire order. Writing walks the same list with a visitor that
// only reads.
template <class V>
void visit_colony(V& v, Colony& c) {
  Species species = Species::LasiusNiger;  // one species: written as index 0, read back checked
  v(species, IndexBelow{1});
  v(c.colony_id);
  visit_ants(v, c.ants);
  v(c.trail);
  v(c.alarm);
  v(c.nest);
  v(c.foreign_trail);
  v(c.rng);
  v(c.nest_entrance);
  v(c.surface_entrance_x);
  v(c.granary);
  visit_brood(v, c.brood_pacing, c.brood);
  v(c.queen_laying);
  v(c.queen);
  v(c.dig_marks, AsBool{});
  v(c.dig_mark_count);
  v(c.spoil_loads);
  // No queue is longer than the grid: a tile is queued at most once.
  v(c.sand_collapse_queue, StoreColumn{GRID_CELLS});
  v(c.dig_demand);
  v(c.granary_last_hour);
  v(c.midden_anchor);
  v(c.previous_positions);
  v(c.current_positions);
  v(c.changed_tiles);
  v(c.eclosion_sites);
  v(c.pending_tile_commands, WeighedRows{ITEM_LOAD_BYTES});
  v(c.observation_points);
  for (uint8_t* flag :
       {&c.earns_points, &c.first_egg_reached, &c.first_worker_reached, &c.first_trail_reached,
        &c.first_chamber_reached, &c.first_midden_reached, &c.first_dig_reached,
        &c.first_predator_reached, &c.structural_collapse_reported, &c.winter_survived_reached,
        &c.laying_pause_logged, &c.laying_resume_logged, &c.laying_paused}) {
    v(*flag, AsBool{});
  }
  v(c.first_worker_tile);
  v(c.first_trail_tile);
  v(c.first_midden_tile);
  v(c.population_hundreds);
  v(c.was_winter, AsBool{});
  v(c.last_dig);
  v(c.owned_upgrades);
  v(c.placed_upgrades, WeighedRows{ITEM_LOAD_BYTES});
  visit_alates(v, c.alates);
  v(c.reproductive_accumulator);
  v(c.winters_survived);
  v(c.colony_traits);
  v(c.last_flight_year, FlightYear{&c.flown_this_year});
  v(c.flight_countdown);
  for (uint64_t* counter : {&c.eggs_laid_total,
                            &c.soil_moved_total,
                            &c.most_open_regions,
                            &c.eggs_hatched,
                            &c.larvae_pupated,
                            &c.worker_distance,
                            &c.queen_distance,
                            &c.largest_midden,
                            &c.grooming_sessions_total,
                            &c.infections_caught_total,
                            &c.infections_survived_total,
                            &c.alates_reared,
                            &c.nuptial_flights,
                            &c.predators_seen,
                            &c.ants_killed_by_predators,
                            &c.trail_deposits_total,
                            &c.predator_attacks,
                            &c.predators_killed,
                            &c.drinking_visits_total,
                            &c.food_spoiled_total}) {
    v(*counter);
  }
  v(c.last_predator_count);
  v(c.workers_eclosed);
  v(c.deaths);
  v(c.oldest_death_age);
  v(c.largest_population);
  v(c.deepest_row);
  v(c.worker_distance_remainder);
  v(c.queen_distance_remainder);
  v(c.food_delivered_total);
  v(c.storm_seen, AsBool{});
  v(c.extreme_event_seen, ExtremeEventIndex{});
  v(c.flood_risk_reported, AsBool{});
  v(c.map_width);
  v(c.map_height);
}

}  // namespace velmora::sim
