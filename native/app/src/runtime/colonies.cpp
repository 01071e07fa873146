/*
 * Lists the colonies of a site, adds new ones and changes which one is active. The active colony
 * lives in the runner's World and the others in the ecosystem's dormant list, so adding or
 * switching lends the World out and takes one back, whether the ecosystem accepts or refuses. Only
 * after acceptance are the runner's own per-colony records updated and a frame published. The
 * scenario remembers how each rival was founded, and the summaries derive a colony's origin from
 * it.
 */
#include "colonies.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

#include "change_records.h"
#include "message_keys.h"
#include "numeric.h"

namespace velmora::app {

using causality::AuditSeverity;
using causality::AuditStage;

namespace {

// Nest columns keep clear of both map edges by a starter nest's half width, and out of the
// pond's columns.
constexpr uint32_t NEST_EDGE_MARGIN = 13;
// Both ends are shut out, twelve columns in all.
constexpr uint32_t POND_FIRST_COLUMN = 253;
constexpr uint32_t POND_LAST_COLUMN = 264;
constexpr uint32_t NEST_MIN_GAP = 26;  // more than this many columns between two nests
constexpr uint16_t NEST_ROW = 40;
// Rows 0 to 41, so the nest row 40 has one more row after it.
constexpr uint16_t NEST_MIN_MAP_HEIGHT = 42;
// A staged queen stands within the top 24 rows: above 192 eighths of a tile.
constexpr float STAGED_QUEEN_MAX_Y = 192.0f;

ColonyError colony_error(ColonyErrorKind kind) { return {kind, {}, 0}; }

// The pointer reaches into the ecosystem's dormant list, so it must not be kept across a change to
// that list. Null means there is no ecosystem or no dormant colony with the id.
const sim::Colony* dormant_record(const Runner& r, uint32_t id) {
  if (!r.ecosystem) return nullptr;
  for (const sim::Colony& c : r.ecosystem->dormant_colonies) {
    if (c.colony_id == id) return &c;
  }
  return nullptr;
}

// The defaults describe a colony from outside with no known lineage, which is what the bare
// returns in colony_origin stand for.
struct Origin {
  std::optional<uint32_t> lineage;
  bool introduced = true;
};

// Whether a colony came from outside the site's own lineages, and the lineage of a daughter,
// as the scenario records them. Without a scenario every colony counts as introduced.
Origin colony_origin(const Runner& r, uint32_t id) {
  // Without a scenario the active colony takes the runner's own lineage and flag; any other id
  // gets the introduced default.
  if (!r.scenario) {
    if (id == r.active_colony_id) return {r.active_lineage, r.active_introduced};
    return {};
  }
  if (id == r.scenario->primary.colony_id) return {std::nullopt, false};
  for (const sim::ColonySetup& rival : r.scenario->rivals) {
    if (rival.colony_id != id) continue;
    // The founding mode is the only mark of a daughter: create_colony records Claustral for one
    // and Established for a colony from outside.
    if (rival.founding != sim::FoundingMode::Claustral) return {};
    // A daughter's lineage is kept with her queen's laying state, in the World while she is active
    // and in the dormant record otherwise. With no record the lineage is empty, but she still
    // counts as a daughter.
    if (id == r.active_colony_id) return {r.world.queen_laying.lineage, false};
    const sim::Colony* c = dormant_record(r, id);
    return {c ? std::optional<uint32_t>(c->queen_laying.lineage) : std::nullopt, false};
  }
  return {};
}

std::optional<ColonySummary> summary_of(const std::vector<ColonySummary>& rows, uint32_t id) {
  for (const ColonySummary& row : rows) {
    if (row.id == id) return row;
  }
  return std::nullopt;
}

Result<ColonySummary, ColonyError> row_or_missing(const Runner& r, uint32_t id) {
  if (auto row = summary_of(r.colony_summaries(), id)) return *row;
  return Fail{ColonyError{ColonyErrorKind::RecordMissing, {}, 0}};
}

// The size class whose dimensions the map has; any other map counts as Standard.
sim::MapSize map_size_class(uint16_t width, uint16_t height) {
  for (const sim::MapSize size : {sim::MapSize::Small, sim::MapSize::Medium}) {
    const sim::MapDims dims = sim::map_dims(size);
    if (dims.width == width && dims.height == height) return size;
  }
  return sim::MapSize::Standard;
}

// Moves the value out and erases its entry, so a colony's state is not left behind in the dormant
// map once it becomes active. Value is deduced from the fallback, which therefore has to have the
// type the caller wants back.
template <class Map, class Value>
Value take_or(Map& map, uint32_t key, Value fallback) {
  auto it = map.find(key);
  if (it == map.end()) return fallback;
  Value v = std::move(it->second);
  map.erase(it);
  return v;
}

}  // namespace

std::vector<ColonySummary> Runner::colony_summaries() const {
  const auto row = [&](uint32_t id) {
    ColonySummary s;
    s.label = "Colony " + std::to_string(id);
    s.id = id;
    s.active = id == active_colony_id;
    const auto seed = colony_seeds.find(id);
    // A colony without a recorded seed shows the site's seed.
    s.seed = seed != colony_seeds.end() ? seed->second : world.site.seed;
    // These starting values remain if the id is neither active nor dormant: the row then shows the
    // active nest and a population of 0.
    sim::TilePos nest = world.nest_entrance;
    uint64_t population = 0;
    if (s.active) {
      population = world.ants.size();
    } else if (const sim::Colony* c = dormant_record(*this, id)) {
      nest = c->nest_entrance;
      population = c->ants.size();
    }
    s.nest_x = nest.x;
    s.nest_y = nest.y;
    s.population = static_cast<uint32_t>(std::min<uint64_t>(population, UINT32_MAX));
    return s;
  };

  std::vector<ColonySummary> rows;
  // Without an ecosystem there is one row, and its origin comes from the runner's fields even if a
  // scenario exists.
  if (!ecosystem) {
    ColonySummary s = row(active_colony_id);
    s.seed = world.site.seed;
    s.founder_lineage = active_lineage;
    s.introduced = active_introduced;
    rows.push_back(std::move(s));
    return rows;
  }
  for (uint32_t id : sim::Ecosystem::colony_ids(ecosystem->dormant_colonies, active_colony_id)) {
    ColonySummary s = row(id);
    const Origin origin = colony_origin(*this, id);
    s.founder_lineage = origin.lineage;
    s.introduced = origin.introduced;
    rows.push_back(std::move(s));
  }
  return rows;
}

std::string_view colony_error_key(ColonyErrorKind kind) {
  namespace keys = localisation::keys;
  // In the order of ColonyErrorKind's values.
  static constexpr std::array<keys::MessageKey, 10> KEYS = {
      keys::TERMINAL_COLONY_ERROR_NO_ACTIVE_FLIGHT,
      keys::TERMINAL_COLONY_ERROR_NO_STAGED_QUEEN,
      keys::TERMINAL_COLONY_ERROR_CAPACITY_REACHED,
      keys::TERMINAL_COLONY_ERROR_NO_NEST_SPACE,
      keys::TERMINAL_COLONY_ERROR_IDENTITY_EXHAUSTED,
      keys::TERMINAL_COLONY_ERROR_SHARED_SESSION_UNAVAILABLE,
      keys::TERMINAL_COLONY_ERROR_SIMULATION_REJECTED,
      keys::TERMINAL_COLONY_ERROR_RECORD_MISSING,
      keys::TERMINAL_COLONY_ERROR_SHARED_SESSION_REQUIRED,
      keys::TERMINAL_COLONY_ERROR_UNKNOWN_COLONY,
  };
  // The enum value is the index, so a kind that is added or renumbered needs the same change in
  // KEYS. A value past the end gives an empty view.
  const auto i = static_cast<size_t>(kind);
  return i < KEYS.size() ? KEYS[i].key : std::string_view{};
}

std::optional<uint16_t> choose_nest_column(const Runner& r) {
  const uint32_t width = r.world.map_width;
  if (width == 0 || r.world.map_height < NEST_MIN_MAP_HEIGHT) return std::nullopt;
  // The active nest is always in the list, so every candidate column below has a real nearest gap.
  std::vector<sim::TilePos> nests = {r.world.nest_entrance};
  if (r.ecosystem) {
    for (const sim::Colony& c : r.ecosystem->dormant_colonies) nests.push_back(c.nest_entrance);
  }
  // A nest off the nest row leaves no room anywhere.
  for (const sim::TilePos& n : nests) {
    if (n.y != NEST_ROW) return std::nullopt;
  }
  std::optional<uint16_t> best;
  uint32_t best_gap = 0;
  for (uint32_t x = 0; x < width; ++x) {
    // On a map 554 columns wide this leaves columns 13 to 540. The margin is added to x rather
    // than taken from the width, which would wrap on a map narrower than 13.
    if (x < NEST_EDGE_MARGIN || x + NEST_EDGE_MARGIN >= width) continue;
    if (x >= POND_FIRST_COLUMN && x <= POND_LAST_COLUMN) continue;
    uint32_t nearest = std::numeric_limits<uint32_t>::max();
    for (const sim::TilePos& n : nests) {
      const uint32_t gap = x > n.x ? x - n.x : n.x - x;
      nearest = std::min(nearest, gap);
    }
    // Beside a nest at column 100, the closest columns that pass are 73 and 127, each 27 away.
    if (nearest <= NEST_MIN_GAP) continue;
    // Strictly larger only: a tie keeps the smaller column found first.
    if (!best || nearest > best_gap) {
      best = static_cast<uint16_t>(x);
      best_gap = nearest;
    }
  }
  // With a single nest at column 100 on a map 554 wide, the result is 540, at a gap of 440.
  return best;
}

Result<ColonySummary, ColonyError> create_colony(Runner& r, uint64_t seed, bool introduced) {
  std::optional<sim::Foundress> foundress;
  uint32_t foundress_id = 0;
  // A daughter needs a queen from the current flight. She is only looked up here and leaves the
  // flight once the colony exists, so a later refusal does not cost the active colony its queen.
  if (!introduced) {
    if (r.world.flight_countdown == 0) return Fail{colony_error(ColonyErrorKind::NoActiveFlight)};
    const sim::AlateStore& alates = r.world.alates;
    for (size_t row = 0; row < alates.size(); ++row) {
      if (alates.caste[row] == sim::AlateCaste::Queen &&
          alates.position[row].y < STAGED_QUEEN_MAX_Y) {
        // The id is kept, not the row, because the queen is removed by id after the World has been
        // lent out and returned.
        foundress_id = alates.id[row];
        foundress = sim::Foundress{alates.boldness[row], alates.lineage[row]};
        break;
      }
    }
    if (!foundress) return Fail{colony_error(ColonyErrorKind::NoStagedQueen)};
  }

  const std::vector<ColonySummary> listed = r.colony_summaries();
  if (listed.size() >= sim::MAX_COLONIES) {
    return Fail{colony_error(ColonyErrorKind::CapacityReached)};
  }
  const std::optional<uint16_t> nest_x = choose_nest_column(r);
  if (!nest_x) return Fail{colony_error(ColonyErrorKind::NoNestSpace)};

  // Id 0 is not handed out. The search starts at the runner's counter and steps over ids already
  // listed: with the counter at 2 and colonies 1, 2 and 3 present, the new id is 4.
  uint32_t id = r.next_colony_id == 0 ? 1 : r.next_colony_id;
  while (summary_of(listed, id)) {
    // Stops before the increment would wrap to 0.
    if (id == std::numeric_limits<uint32_t>::max()) {
      return Fail{colony_error(ColonyErrorKind::IdentityExhausted)};
    }
    ++id;
  }

  // Done only after the checks above, so a refusal from them leaves a session without an ecosystem
  // as it was.
  if (!r.ecosystem) {
    r.ecosystem.emplace();
    r.spare_world = placeholder_world(r.world.site.seed);
  }
  std::optional<std::string> refusal;
  // The callback owns the active World and has to return one on both paths. A refusal carries the
  // World back inside the error, and its text is moved out first for use after the loan ends.
  r.lend_active_world("create_colony", [&](sim::World active) {
    auto added = sim::Ecosystem::add_colony(*r.ecosystem, std::move(active), id, seed, *nest_x,
                                            NEST_ROW, introduced, foundress);
    if (added) return std::move(*added);
    refusal = std::move(added.error().message);
    return std::move(added.error().world);
  });
  if (refusal) {
    return Fail{ColonyError{ColonyErrorKind::SimulationRejected, std::move(*refusal), 0}};
  }

  // If the queen can no longer be found, the colony is already founded and stays; the mismatch is
  // only logged.
  if (!introduced && !r.world.alates.take_queen(foundress_id)) {
    r.log_backend(
        "backend.colony.foundress_missing_after_commit", AuditStage::Failed, AuditSeverity::Error,
        {{"created_colony_id", uint64_t{id}}, {"foundress_alate_id", uint64_t{foundress_id}}});
  }
  r.colony_seeds[id] = seed;
  r.next_colony_id = sat_inc(id);

  if (!r.scenario) {
    // The world so far becomes a scenario of its own. It keeps every Sandbox permission it had:
    // recorded as Real, a load would put the old sandbox under the Real-mode gates and clock.
    sim::WorldSetup made;
    // The same fallback as in colony_summaries, so the scenario records the seed the list shows.
    // As the primary, this colony is from now on reported as not introduced and without a lineage.
    const auto own_seed = r.colony_seeds.find(r.active_colony_id);
    made.primary = sim::ColonySetup{
        .colony_id = r.active_colony_id,
        .colony_seed = own_seed != r.colony_seeds.end() ? own_seed->second : r.world.site.seed,
        .nest_x = r.world.nest_entrance.x,
        .nest_y = r.world.nest_entrance.y,
        .founding = sim::FoundingMode::Established};
    made.world_seed = r.world.site.seed;
    made.start_tick = 0;
    made.brood_pacing = sim::BroodPacing::Real;
    made.mode = sim::WorldMode::Sandbox;
    made.map_size = map_size_class(r.world.map_width, r.world.map_height);
    made.landscape = r.world.site.landscape;
    r.scenario = std::move(made);
  }
  // colony_origin later reads the founding mode stored here to tell a daughter from an introduced
  // colony.
  r.scenario->rivals.push_back(sim::ColonySetup{
      .colony_id = id,
      .colony_seed = seed,
      .nest_x = *nest_x,
      .nest_y = NEST_ROW,
      .founding = introduced ? sim::FoundingMode::Established : sim::FoundingMode::Claustral});
  // Keeps the rivals in ascending id order even when the new id is lower than an existing rival's.
  std::stable_sort(r.scenario->rivals.begin(), r.scenario->rivals.end(),
                   [](const sim::ColonySetup& a, const sim::ColonySetup& b) {
                     return a.colony_id < b.colony_id;
                   });

  publish_fresh_frame(r, FrameBaselines::Reset, true);
  return row_or_missing(r, id);
}

Result<ColonySummary, ColonyError> switch_colony(Runner& r, uint32_t id) {
  // Comes before the ecosystem check, so asking for the active colony also works in a session that
  // has no ecosystem.
  if (id == r.active_colony_id) return row_or_missing(r, id);
  if (!r.ecosystem) return Fail{colony_error(ColonyErrorKind::SharedSessionRequired)};
  bool known = true;
  r.lend_active_world("switch_colony", [&](sim::World active) {
    auto switched = sim::Ecosystem::switch_active(*r.ecosystem, std::move(active), id);
    if (switched) return std::move(*switched);
    // Here the error is the World itself, handed back unchanged in role; the flag carries the
    // refusal out of the callback.
    known = false;
    return std::move(switched.error());
  });
  // Nothing per colony has moved yet, so an unknown id leaves the charts and causal state with the
  // colony they belong to.
  if (!known) return Fail{ColonyError{ColonyErrorKind::UnknownColony, {}, id}};

  // The old colony's history is parked under its id; the new one's is fetched, or starts
  // afresh from its newest event so that its older events never turn into records.
  const uint32_t old_id = r.active_colony_id;
  causality::CausalState& c = r.causal;
  // Each pair below parks the old value before fetching the new one; the other way round, the
  // fetched value would overwrite history not yet stored.
  r.dormant_chart_histories[old_id] = std::move(r.chart_history);
  r.chart_history = take_or(r.dormant_chart_histories, id, Charts{});
  c.dormant_stores[old_id] = std::move(c.active_store);
  c.active_store = take_or(c.dormant_stores, id, causality::CausalStore{});
  r.dormant_causal_flags[old_id] = r.causal_store_intact;
  // A colony with no parked flag starts with an empty store, which counts as intact.
  r.causal_store_intact = take_or(r.dormant_causal_flags, id, true);
  c.dormant_watermarks[old_id] = c.active_watermark;
  // The World is already the new colony's here. If its last event has seq 812 and no watermark was
  // parked, the watermark starts at 812; with no events it starts at 0.
  const uint64_t newest = r.world.events.empty() ? 0 : r.world.events.back().seq;
  c.active_watermark = take_or(c.dormant_watermarks, id, newest);

  // Both copies of the active id change together, and before colony_origin runs: it compares
  // against this id to know that a daughter's lineage is now in the World and not in a dormant
  // record.
  r.active_colony_id = id;
  c.active_colony_id = id;
  if (r.scenario) {
    const Origin origin = colony_origin(r, id);
    r.active_lineage = origin.lineage;
    r.active_introduced = origin.introduced;
  }
  // The overlay is not parked per colony, so a switch starts with none shown.
  r.active_overlay = records::OverlayField::None;

  publish_fresh_frame(r, FrameBaselines::Fill, true);
  return row_or_missing(r, id);
}

}  // namespace velmora::app
