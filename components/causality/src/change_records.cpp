#include "change_records.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "command_subjects.h"
#include "numeric.h"

namespace velmora::causality {

namespace {

using records::AntView;
using records::BroodRow;
using records::FrameSnapshot;
using records::ItemRow;
using sim::TilePos;

AntKey key_of(const AntView& ant) { return {ant.colony_id, ant.id.index, ant.id.generation}; }
BroodKey key_of(const BroodRow& row) { return {row.colony_id, row.id}; }

void forget_unknown_ants(ChangeBaselines& b) {
  std::erase_if(b.ants, [](const auto& entry) {
    const AntBaseline& ant = entry.second;
    return ant.activity_pass == 0 && ant.condition_pass == 0 && ant.state_pass == 0;
  });
}

// Puts a new value into one of an ant's baselines and gives back the value it replaced, or
// nothing when the observer did not know the ant.
template <typename V>
std::optional<V> exchange_known(bool known, V& slot, const V& value) {
  std::optional<V> previous;
  if (known) previous = slot;
  slot = value;
  return previous;
}

// The observer lets go of every ant its pass did not see; an ant no observer knows any more
// leaves the baselines. `stamped` counts the entries the pass stamped, each once: when they are
// all the map holds, there is nothing to let go and the map is not walked.
void drop_unseen_ants(ChangeBaselines& b, uint64_t AntBaseline::*stamp, uint64_t pass,
                      size_t stamped) {
  if (b.ants.size() == stamped) return;
  for (auto it = b.ants.begin(); it != b.ants.end();) {
    AntBaseline& ant = it->second;
    if (ant.*stamp != pass) ant.*stamp = 0;
    if (ant.activity_pass == 0 && ant.condition_pass == 0 && ant.state_pass == 0) {
      it = b.ants.erase(it);
    } else {
      ++it;
    }
  }
}

bool is_simulation_origin(const CauseOrigin& origin) {
  const std::string* text = std::get_if<3>(&origin.value);
  return text != nullptr && *text == SIMULATION_ORIGIN;
}

// Where the observers write their records: the store, through the baselines' draft. The store
// takes the draft's texts and lists in exchange for those of the record slot it fills, and the
// draft's next record is written over what it got back: lists are emptied rather than released,
// each factor label is overwritten in place (a label a record does not need is set aside with its
// buffer), so that a steady stream of changes neither copies its texts into the store nor, once
// the buffers have seen the longest labels, allocates.
class ChangeSink {
 public:
  ChangeSink(CausalStore& store, ChangeBaselines& baselines)
      : store_(store), draft_(baselines.draft), spare_(baselines.spare_factors) {}

  // Starts a record with no factors and no related subjects.
  void begin() {
    used_ = 0;
    draft_.related.clear();
  }
  void relate(SubjectRef subject) { draft_.related.push_back(subject); }
  // A factor whose label is the pieces one after another.
  void factor(std::initializer_list<std::string_view> label, float value,
              std::optional<float> threshold, float weight) {
    CausalFactor& f = next_factor();
    f.label.clear();
    for (const std::string_view piece : label) f.label += piece;
    f.value = value;
    f.threshold = threshold;
    f.weight = weight;
  }
  // "prefix Old->New", the names exactly as the enumerations print them.
  template <typename E>
  void transition(std::string_view prefix, E from, E to, float value,
                  std::optional<float> threshold, float weight) {
    factor({prefix, sim::fmt_name(from), "->", sim::fmt_name(to)}, value, threshold, weight);
  }
  template <typename E>
  void named(std::string_view prefix, E name, float value, std::optional<float> threshold,
             float weight) {
    factor({prefix, sim::fmt_name(name)}, value, threshold, weight);
  }

  // Appends the durable simulation record begun, caused by the subject's latest record when the
  // store has one, and returns its seq.
  uint64_t finish(uint64_t tick, SubjectRef subject, AuditStage stage, CausalOutcome outcome,
                  std::string_view event_name, float confidence) {
    std::vector<CausalFactor>& factors = draft_.factors;
    while (factors.size() > used_) {
      spare_.push_back(std::move(factors.back()));
      factors.pop_back();
    }
    draft_.tick = tick;
    draft_.subject = subject;
    draft_.outcome = outcome;
    draft_.causes.clear();
    if (auto previous = store_.indexed_seq(subject)) draft_.causes.push_back(*previous);
    draft_.confidence = confidence;
    // Every record here names the same origin, so the draft keeps it from one record to the
    // next; it is written again only when something else stands there.
    if (draft_.origins.size() != 1 || !is_simulation_origin(draft_.origins[0])) {
      draft_.origins.resize(1);
      draft_.origins[0] = CauseOrigin::subsystem(std::string(SIMULATION_ORIGIN));
    }
    draft_.source = RecordSource::Simulation;
    draft_.stage = stage;
    draft_.severity = AuditSeverity::Information;
    draft_.tier = RecordTier::Durable;
    draft_.event_name.assign(event_name);
    draft_.facts.clear();
    draft_.wall_clock_ms.reset();
    return store_.append_exchange(draft_);
  }

 private:
  CausalFactor& next_factor() {
    std::vector<CausalFactor>& factors = draft_.factors;
    if (used_ == factors.size()) {
      if (spare_.empty()) {
        factors.emplace_back();
      } else {
        factors.push_back(std::move(spare_.back()));
        spare_.pop_back();
      }
    }
    return factors[used_++];
  }

  CausalStore& store_;
  CausalRecordDraft& draft_;
  std::vector<CausalFactor>& spare_;
  size_t used_ = 0;  // factors of the record begun
};

template <typename E>
float index_value(E value) {
  return static_cast<float>(static_cast<uint8_t>(value));
}

constexpr float u32_value(uint32_t v) { return static_cast<float>(v); }

// What an ant's records are about besides the ant: its colony and the tile it stands on.
struct AntPlace {
  SubjectRef subject;
  SubjectRef colony;
  TilePos tile;
  SubjectRef tile_subject;
};

AntPlace place_of(const AntView& ant, const FrameSnapshot& frame) {
  const TilePos tile = ant_tile(ant.position_px, frame.tile_size_px, frame.width, frame.height);
  return {ant_subject(ant.id.index, ant.id.generation), colony_subject(ant.colony_id), tile,
          tile_subject(tile.x, tile.y)};
}

// The value of a field at a tile, when the grid reaches that far.
std::optional<float> field_value(std::span<const float> grid, size_t row_cells, TilePos tile) {
  const uint64_t index = uint64_t{tile.y} * uint64_t{row_cells} + uint64_t{tile.x};
  if (index >= grid.size()) return std::nullopt;
  return grid[static_cast<size_t>(index)];
}

// Finishes an ant's record begun in `out`, about the ant's colony and tile besides the ant.
uint64_t record_ant_change(ChangeSink& out, const FrameSnapshot& frame, const AntPlace& place,
                           AuditStage stage, CausalOutcome outcome, std::string_view event_name,
                           float confidence = 1.0f) {
  out.relate(place.colony);
  out.relate(place.tile_subject);
  return out.finish(frame.tick, place.subject, stage, outcome, event_name, confidence);
}

void record_activity_change(ChangeSink& out, const FrameSnapshot& frame,
                            const ActivityFields& fields, const AntView& ant, sim::Activity from) {
  const AntPlace place = place_of(ant, frame);
  const bool ventilating = ant.activity == sim::Activity::Ventilate;
  const bool cleaning = ant.activity == sim::Activity::Hygiene;
  const bool weather = frame.raining || frame.temperature_event;
  out.begin();
  out.transition("activity ", from, ant.activity, index_value(ant.activity), std::nullopt, 1.0f);
  out.factor({"energy"}, ant.energy, 0.3f, 0.8f);
  out.factor({"boldness"}, ant.boldness, std::nullopt, 0.35f);
  if (ventilating) {
    if (auto v = field_value(fields.oxygen, fields.row_cells, place.tile))
      out.factor({"oxygen"}, *v, 0.3f, 1.0f);
    if (auto v = field_value(fields.carbon_dioxide, fields.row_cells, place.tile))
      out.factor({"carbon dioxide"}, *v, 0.68f, 0.95f);
  }
  if (cleaning) {
    if (auto v = field_value(fields.organic_load, fields.row_cells, place.tile))
      out.factor({"organic load"}, *v, 0.6f, 1.0f);
    if (auto v = field_value(fields.microbial_pressure, fields.row_cells, place.tile))
      out.factor({"microbial pressure"}, *v, 0.55f, 0.95f);
  }
  if (ant.dig_target) {
    out.factor({"dig target x"}, u32_value(ant.dig_target->x), std::nullopt, 0.8f);
    out.factor({"dig target y"}, u32_value(ant.dig_target->y), std::nullopt, 0.8f);
  }
  if (weather) {
    out.named("weather ", frame.weather, frame.raining ? 1.0f : 0.0f, std::nullopt, 0.9f);
    out.factor({"surface temperature c"}, frame.surface_temperature, std::nullopt, 0.75f);
    out.factor({"wind"}, frame.wind, std::nullopt, 0.65f);
  }
  record_ant_change(out, frame, place, AuditStage::Changed, CausalOutcome::TaskChanged,
                    "simulation.ant.activity_changed", 0.9f);
}

void record_condition_change(ChangeSink& out, const FrameSnapshot& frame, const AntView& ant,
                             sim::Condition from, sim::Condition to) {
  out.begin();
  out.transition("condition ", from, to, index_value(to), std::nullopt, 1.0f);
  out.factor({"health"}, ant.health, 0.6f, 0.95f);
  out.factor({"bioburden"}, ant.bioburden, 0.6f, 0.95f);
  out.factor({"immune reserve"}, ant.immune_reserve, 0.25f, 0.75f);
  out.factor({"hydration"}, ant.hydration, 0.32f, 0.55f);
  out.factor({"energy"}, ant.energy, 0.3f, 0.45f);
  // Impaired and Critical, either way round, are both a condition that has set in.
  const bool recovered = to == sim::Condition::Stable;
  record_ant_change(
      out, frame, place_of(ant, frame), recovered ? AuditStage::Completed : AuditStage::Started,
      recovered ? CausalOutcome::ConditionRecovered : CausalOutcome::ConditionImpaired,
      "simulation.ant.condition_changed");
}

// A state that starts or ends: started when it now holds, completed when it no longer does.
void record_onset(ChangeSink& out, const FrameSnapshot& frame, const AntPlace& place, bool now,
                  CausalOutcome started, CausalOutcome ended, std::string_view event_name) {
  record_ant_change(out, frame, place, now ? AuditStage::Started : AuditStage::Completed,
                    now ? started : ended, event_name);
}

void record_discovery(ChangeSink& out, const FrameSnapshot& frame, const AntPlace& place,
                      TilePos target, uint32_t memory_ticks, bool food) {
  out.begin();
  out.factor({food ? "food target x" : "water target x"}, u32_value(target.x), std::nullopt, 1.0f);
  out.factor({food ? "food target y" : "water target y"}, u32_value(target.y), std::nullopt, 1.0f);
  out.factor({"memory ticks"}, u32_value(memory_ticks), 1.0f, 0.8f);
  out.relate(place.colony);
  out.relate(place.tile_subject);
  out.relate(tile_subject(target.x, target.y));
  out.finish(frame.tick, place.subject, AuditStage::Started,
             food ? CausalOutcome::FoodDiscovered : CausalOutcome::WaterDiscovered,
             food ? "simulation.ant.food_discovered" : "simulation.ant.water_discovered", 1.0f);
}

void observe_ant_activity(AntBaseline& seen, ChangeSink& out, const FrameSnapshot& frame,
                          const ActivityFields& fields, const AntView& ant, uint64_t pass) {
  const auto from = exchange_known(seen.activity_pass != 0, seen.activity, ant.activity);
  seen.activity_pass = pass;
  if (from && *from != ant.activity) record_activity_change(out, frame, fields, ant, *from);
}

// Takes the ant's condition class into its baseline and says whether the observer knew the ant
// with another class, `change` holding the classes then.
bool take_ant_condition(AntBaseline& seen, const AntView& ant, uint64_t pass,
                        PendingConditionChange& change) {
  const sim::Condition now = condition_class(ant.health, ant.bioburden);
  const bool known = seen.condition_pass != 0;
  seen.condition_pass = pass;
  change.from = seen.condition;
  change.to = now;
  seen.condition = now;
  return known && change.from != now;
}

// The brood and item halves of the entity observer, stamped with its pass.
void observe_brood_and_items(ChangeBaselines& b, ChangeSink& out, const FrameSnapshot& frame,
                             uint64_t pass);

// The records an ant's state calls for, one bit each, in the order they are made.
constexpr uint8_t ANT_ROLE_RECORD_DUE = 1 << 0;
constexpr uint8_t ANT_INFECTION_RECORD_DUE = 1 << 1;
constexpr uint8_t ANT_STARVATION_RECORD_DUE = 1 << 2;
constexpr uint8_t ANT_DEHYDRATION_RECORD_DUE = 1 << 3;
constexpr uint8_t ANT_FOOD_HINT_RECORD_DUE = 1 << 4;
constexpr uint8_t ANT_WATER_HINT_RECORD_DUE = 1 << 5;

// Takes the ant's role, conditions and remembered tiles into its baseline and says which records
// they call for. A change of role or condition counts only for an ant the observer knew; a
// remembered tile is worth a record when the ant is new to the baseline, had none, or had
// another, and forgetting one is not.
PendingStateChange take_ant_state(AntBaseline& seen, const AntView& ant, uint64_t pass) {
  PendingStateChange change;
  const bool starving = ant.starving_ticks != 0;
  const bool dehydrated = ant.dehydrated_ticks != 0;
  const bool known = seen.state_pass != 0;
  seen.state_pass = pass;
  uint8_t due = 0;
  if (known) {
    if (seen.role != ant.role) {
      due |= ANT_ROLE_RECORD_DUE;
      change.role_from = seen.role;
    }
    if (seen.infected != ant.infected) due |= ANT_INFECTION_RECORD_DUE;
    if (seen.starving != starving) due |= ANT_STARVATION_RECORD_DUE;
    if (seen.dehydrated != dehydrated) due |= ANT_DEHYDRATION_RECORD_DUE;
  }
  if (ant.food_hint && (!known || seen.food_hint != ant.food_hint)) {
    due |= ANT_FOOD_HINT_RECORD_DUE;
  }
  if (ant.water_hint && (!known || seen.water_hint != ant.water_hint)) {
    due |= ANT_WATER_HINT_RECORD_DUE;
  }
  seen.role = ant.role;
  seen.infected = ant.infected;
  seen.starving = starving;
  seen.dehydrated = dehydrated;
  seen.food_hint = ant.food_hint;
  seen.water_hint = ant.water_hint;
  change.due = due;
  return change;
}

// The records `take_ant_state` found due, from the ant as the frame shows it.
void record_ant_state_changes(ChangeSink& out, const FrameSnapshot& frame, const AntView& ant,
                              const PendingStateChange& change) {
  const uint8_t due = change.due;
  if (due == 0) return;
  const AntPlace place = place_of(ant, frame);
  if (due & ANT_ROLE_RECORD_DUE) {
    out.begin();
    out.transition("role ", change.role_from, ant.role, index_value(ant.role), std::nullopt, 1.0f);
    out.factor({"age ticks"}, u32_value(ant.age_ticks), std::nullopt, 0.75f);
    out.factor({"bioburden"}, ant.bioburden, 0.6f, 0.7f);
    record_ant_change(out, frame, place, AuditStage::Changed, CausalOutcome::RoleChanged,
                      "simulation.ant.role_changed");
  }
  if (due & ANT_INFECTION_RECORD_DUE) {
    out.begin();
    out.factor({"bioburden"}, ant.bioburden, 0.6f, 1.0f);
    out.factor({"immune reserve"}, ant.immune_reserve, 0.25f, 0.9f);
    out.factor({"infection ticks"}, u32_value(ant.infection_ticks), std::nullopt, 0.8f);
    record_onset(out, frame, place, ant.infected, CausalOutcome::InfectionStarted,
                 CausalOutcome::InfectionRecovered, "simulation.ant.infection_changed");
  }
  if (due & ANT_STARVATION_RECORD_DUE) {
    out.begin();
    out.factor({"energy"}, ant.energy, 0.0f, 1.0f);
    out.factor({"crop"}, u32_value(ant.crop), 0.0f, 0.9f);
    out.factor({"starving ticks"}, u32_value(ant.starving_ticks), 1.0f, 0.9f);
    record_onset(out, frame, place, ant.starving_ticks != 0, CausalOutcome::StarvationStarted,
                 CausalOutcome::StarvationRecovered, "simulation.ant.starvation_changed");
  }
  if (due & ANT_DEHYDRATION_RECORD_DUE) {
    out.begin();
    out.factor({"hydration"}, ant.hydration, 0.32f, 1.0f);
    out.factor({"dehydrated ticks"}, u32_value(ant.dehydrated_ticks), 1.0f, 0.9f);
    record_onset(out, frame, place, ant.dehydrated_ticks != 0, CausalOutcome::DehydrationStarted,
                 CausalOutcome::DehydrationRecovered, "simulation.ant.dehydration_changed");
  }
  if (due & ANT_FOOD_HINT_RECORD_DUE) {
    record_discovery(out, frame, place, *ant.food_hint, ant.food_hint_ticks, true);
  }
  if (due & ANT_WATER_HINT_RECORD_DUE) {
    record_discovery(out, frame, place, *ant.water_hint, ant.water_hint_ticks, false);
  }
}

// The factors after a brood record's first: the brood item's condition and care debt.
void brood_factors(ChangeSink& out, const BroodRow& row) {
  out.factor({"condition"}, row.condition, std::nullopt, 0.9f);
  out.factor({"care debt ticks"}, u32_value(row.care_debt_ticks), 0.0f, 0.7f);
}

SubjectRef item_subject(uint32_t id) { return {SubjectKind::Item, id}; }

// The tile, then the claiming colony when there is one.
void relate_item_place(ChangeSink& out, uint16_t x, uint16_t y, std::optional<uint32_t> claimant) {
  out.relate(tile_subject(x, y));
  if (claimant) out.relate(colony_subject(*claimant));
}

float units_value(std::optional<uint16_t> units) { return units ? u32_value(*units) : 0.0f; }

// The baseline entry of a frame's row `row` with `key`: from the last frame's list where the
// row is expected, else from the map; null when the map does not hold the key. A found entry
// goes on the frame's list.
template <typename K, typename V>
Seen<V>* baseline_entry_at_row(BaselineMap<K, V>& map, EntryCache<K, Seen<V>>& cache, size_t row,
                               const K& key) {
  Seen<V>* entry = cache.expected(row, key);
  if (entry == nullptr) {
    entry = map.find(key);
    if (entry == nullptr) return nullptr;
    cache.found_elsewhere(row, key, entry->frame_slot);
  }
  entry->frame_slot = static_cast<uint32_t>(row);
  cache.add(key, entry);
  return entry;
}

// Adds the entry of a frame's row `row` that the map did not hold, and puts it on the frame's
// list.
template <typename K, typename V>
void add_baseline_entry_at_row(BaselineMap<K, V>& map, EntryCache<K, Seen<V>>& cache, size_t row,
                               const K& key, V value, uint64_t pass) {
  Seen<V>& entry = map.add(key, Seen<V>{std::move(value), static_cast<uint32_t>(row), pass});
  cache.add(key, &entry);
}

// Observes the item at `row_at` of the frame; says whether its entry is one more stamped by
// `pass`. The baseline is compared and updated value by value: a whole ItemBaseline built from
// the row and read back at once stalls on its just-written pieces, and most items change nothing.
bool observe_item(ChangeBaselines& b, ChangeSink& out, const FrameSnapshot& frame, size_t row_at,
                  const ItemRow& row, uint64_t pass) {
  Seen<ItemBaseline>* const entry = baseline_entry_at_row(b.item, b.item_entries, row_at, row.id);
  const SubjectRef subject = item_subject(row.id);
  if (entry == nullptr) {
    const ItemBaseline now{row.claimant_colony, row.units, row.tile.x, row.tile.y, row.kind};
    add_baseline_entry_at_row(b.item, b.item_entries, row_at, row.id, now, pass);
    out.begin();
    out.named("item ", row.kind, 1.0f, std::nullopt, 1.0f);
    if (row.units) out.factor({"remaining units"}, units_value(row.units), std::nullopt, 1.0f);
    relate_item_place(out, now.x, now.y, now.claimant);
    out.finish(frame.tick, subject, AuditStage::Started, CausalOutcome::ItemAppeared,
               "simulation.item.appeared", 1.0f);
    return true;
  }
  const bool first_this_pass = entry->pass != pass;
  Seen<ItemBaseline>& seen = *entry;
  seen.pass = pass;
  ItemBaseline& baseline = seen.value;
  // The baseline takes every new value, a changed kind included, whichever record is made.
  baseline.kind = row.kind;
  if (baseline.x == row.tile.x && baseline.y == row.tile.y && baseline.quantity == row.units &&
      baseline.claimant == row.claimant_colony) {
    return first_this_pass;
  }
  const ItemBaseline old = baseline;
  baseline.claimant = row.claimant_colony;
  baseline.quantity = row.units;
  baseline.x = row.tile.x;
  baseline.y = row.tile.y;
  const ItemBaseline& now = baseline;

  if (old.x != now.x || old.y != now.y) {
    out.begin();
    out.factor({"position (", std::to_string(old.x), ",", std::to_string(old.y), ")->(",
                std::to_string(now.x), ",", std::to_string(now.y), ")"},
               1.0f, std::nullopt, 1.0f);
    relate_item_place(out, now.x, now.y, now.claimant);
    out.relate(tile_subject(old.x, old.y));
    out.finish(
        frame.tick, subject, AuditStage::Changed,
        row.kind == sim::ItemKind::Corpse ? CausalOutcome::CorpseMoved : CausalOutcome::ItemMoved,
        "simulation.item.moved", 1.0f);
  } else if (old.quantity != now.quantity) {
    out.begin();
    out.factor({"previous units"}, units_value(old.quantity), std::nullopt, 0.8f);
    out.factor({"remaining units"}, units_value(now.quantity), std::nullopt, 1.0f);
    relate_item_place(out, now.x, now.y, now.claimant);
    out.finish(frame.tick, subject, AuditStage::Changed, CausalOutcome::ItemQuantityChanged,
               "simulation.item.quantity_changed", 1.0f);
  } else if (old.claimant != now.claimant) {
    out.begin();
    relate_item_place(out, now.x, now.y, now.claimant);
    out.finish(frame.tick, subject, AuditStage::Changed, CausalOutcome::ItemClaimChanged,
               "simulation.item.claim_changed", 1.0f);
  }
  return first_this_pass;
}

void record_brood_removals(ChangeBaselines& b, ChangeSink& out, const FrameSnapshot& frame,
                           uint64_t pass) {
  b.vanished_brood.clear();
  b.brood.for_each([&](const BroodKey& key, const Seen<sim::BroodStage>& seen) {
    if (seen.pass != pass) b.vanished_brood.push_back(key);
  });
  // The table's own order is no order at all; removal records go by ascending key.
  std::sort(b.vanished_brood.begin(), b.vanished_brood.end());
  for (const BroodKey& key : b.vanished_brood) {
    const sim::BroodStage last = b.brood.find(key)->value;
    out.begin();
    out.named("last live stage ", last, index_value(last), std::nullopt, 1.0f);
    out.relate(colony_subject(key.colony_id));
    out.finish(frame.tick, {SubjectKind::Brood, key.id}, AuditStage::Completed,
               CausalOutcome::BroodRemoved, "simulation.brood.removed", 1.0f);
    b.brood.erase(key);
  }
}

void record_item_removals(ChangeBaselines& b, ChangeSink& out, const FrameSnapshot& frame,
                          uint64_t pass) {
  b.vanished_items.clear();
  b.item.for_each([&](uint32_t id, const Seen<ItemBaseline>& seen) {
    if (seen.pass != pass) b.vanished_items.push_back(id);
  });
  std::sort(b.vanished_items.begin(), b.vanished_items.end());
  for (uint32_t id : b.vanished_items) {
    const ItemBaseline last = b.item.find(id)->value;
    out.begin();
    out.named("item ", last.kind, 1.0f, std::nullopt, 1.0f);
    out.factor({"last quantity"}, units_value(last.quantity), 0.0f, 0.8f);
    relate_item_place(out, last.x, last.y, last.claimant);
    out.finish(frame.tick, item_subject(id), AuditStage::Completed, CausalOutcome::ItemRemoved,
               "simulation.item.removed", 1.0f);
    b.item.erase(id);
  }
}

template <typename K, typename V>
void fill_from(BaselineMap<K, V>& map, EntryCache<K, Seen<V>>& cache, uint64_t pass,
               const auto& rows, const auto& key_and_value) {
  // The cache first lets go of the entries the reset drops. Then the map's room, once, not
  // doubled again and again while a long frame fills it.
  cache.clear();
  cache.begin_frame();
  map.reset(std::size(rows));
  cache.next_keys.reserve(std::size(rows));
  cache.next_entries.reserve(std::size(rows));
  // Each key lands at a slot of the index far from the last one's: the slot of a key some rows
  // ahead is fetched while this one is placed.
  constexpr size_t FETCH_AHEAD = 16;
  for (size_t row_at = 0; row_at < rows.size(); ++row_at) {
    if (row_at + FETCH_AHEAD < rows.size()) {
      map.prefetch(key_and_value(rows[row_at + FETCH_AHEAD]).first);
    }
    auto [key, value] = key_and_value(rows[row_at]);
    Seen<V>& entry =
        map.assign(key, Seen<V>{std::move(value), static_cast<uint32_t>(row_at), pass});
    cache.add(key, &entry);
  }
  cache.end_frame();
  // The next frame most likely lists as many: its lists take their room now, not while observed.
  cache.next_keys.reserve(cache.keys.size());
  cache.next_entries.reserve(cache.entries.size());
}

}  // namespace

sim::Condition condition_class(float health, float bioburden) {
  if (health <= 0.25f || bioburden >= 0.85f) return sim::Condition::Critical;
  if (health < 0.6f || bioburden > 0.6f) return sim::Condition::Impaired;
  return sim::Condition::Stable;
}

namespace {

uint16_t tile_on_axis(float position, float tile_size, uint16_t extent) {
  const float cell = std::floor(position / tile_size);
  const int64_t last = extent == 0 ? 0 : int64_t{extent} - 1;
  return static_cast<uint16_t>(std::clamp<int64_t>(sat_cast<int64_t>(cell), 0, last));
}

}  // namespace

TilePos ant_tile(sim::Vec2f position_px, uint8_t tile_size_px, uint16_t width, uint16_t height) {
  const float size = tile_size_px == 0 ? 1.0f : static_cast<float>(tile_size_px);
  return {tile_on_axis(position_px.x, size, width), tile_on_axis(position_px.y, size, height)};
}

uint64_t append_linked_record(CausalStore& store, CausalRecordDraft draft) {
  if (draft.causes.empty()) {
    if (auto previous = store.indexed_seq(draft.subject)) draft.causes.push_back(*previous);
  }
  return store.append(std::move(draft));
}

ActivityFields frame_activity_fields(const FrameSnapshot& frame) {
  return {records::rows(frame.oxygen), records::rows(frame.carbon_dioxide),
          records::rows(frame.organic_load), records::rows(frame.microbial_pressure), frame.width};
}

void observe_activity_changes(ChangeBaselines& baselines, CausalStore& store,
                              const FrameSnapshot& frame, const ActivityFields& fields) {
  baselines.ant_entries.clear();
  ChangeSink out(store, baselines);
  const uint64_t pass = ++baselines.pass;
  size_t stamped = 0;
  for (const AntView& ant : records::rows(frame.ants)) {
    AntBaseline& seen = baselines.ants[key_of(ant)];
    stamped += seen.activity_pass != pass;
    observe_ant_activity(seen, out, frame, fields, ant, pass);
  }
  drop_unseen_ants(baselines, &AntBaseline::activity_pass, pass, stamped);
}

void observe_activity_changes(ChangeBaselines& baselines, CausalStore& store,
                              const FrameSnapshot& frame) {
  observe_activity_changes(baselines, store, frame, frame_activity_fields(frame));
}

void observe_condition_changes(ChangeBaselines& baselines, CausalStore& store,
                               const FrameSnapshot& frame) {
  baselines.ant_entries.clear();
  ChangeSink out(store, baselines);
  const uint64_t pass = ++baselines.pass;
  size_t stamped = 0;
  for (const AntView& ant : records::rows(frame.ants)) {
    AntBaseline& seen = baselines.ants[key_of(ant)];
    stamped += seen.condition_pass != pass;
    PendingConditionChange change;
    if (take_ant_condition(seen, ant, pass, change)) {
      record_condition_change(out, frame, ant, change.from, change.to);
    }
  }
  drop_unseen_ants(baselines, &AntBaseline::condition_pass, pass, stamped);
}

void observe_entity_changes(ChangeBaselines& baselines, CausalStore& store,
                            const FrameSnapshot& frame) {
  baselines.ant_entries.clear();
  ChangeBaselines& b = baselines;
  ChangeSink out(store, b);
  const uint64_t pass = ++b.pass;
  size_t stamped = 0;
  for (const AntView& ant : records::rows(frame.ants)) {
    AntBaseline& seen = b.ants[key_of(ant)];
    stamped += seen.state_pass != pass;
    record_ant_state_changes(out, frame, ant, take_ant_state(seen, ant, pass));
  }
  drop_unseen_ants(b, &AntBaseline::state_pass, pass, stamped);
  observe_brood_and_items(b, out, frame, pass);
}

// How many ants ahead the pass asks for the baseline entry it expects to need.
constexpr size_t ANT_ENTRY_PREFETCH_DISTANCE = 4;

void observe_all_changes(ChangeBaselines& baselines, CausalStore& store,
                         const records::FrameSnapshot& frame, const ActivityFields& fields) {
  ChangeBaselines& b = baselines;
  ChangeSink out(store, b);
  AntEntryCache& cache = b.ant_entries;
  const std::span<const AntView> ants = records::rows(frame.ants);
  // Each ant is looked up once for all three observers, in the last frame's list where it is
  // expected, else in the map. An entry of an ant in the frame is stamped by every pass, so it
  // outlives the passes.
  cache.begin_frame();
  const uint64_t activity_pass = ++b.pass;
  const uint64_t condition_pass = ++b.pass;
  const uint64_t state_pass = ++b.pass;
  b.pending_conditions.clear();
  b.pending_states.clear();
  size_t seen_ants = 0;  // distinct entries stamped by this pass
  for (size_t i = 0; i < ants.size(); ++i) {
    const AntView& ant = ants[i];
    const AntKey key = key_of(ant);
    // The entries lie wherever the map put them; asking for one a few ants ahead hides the wait.
    if (const AntBaseline* later = cache.ahead(i, ANT_ENTRY_PREFETCH_DISTANCE)) {
      __builtin_prefetch(later, 1);
    }
    AntBaseline* seen = cache.expected(i, key);
    if (seen == nullptr) {
      seen = &b.ants[key];
      cache.found_elsewhere(i, key, seen->frame_slot);
    }
    seen_ants += seen->activity_pass != activity_pass;
    const auto row = static_cast<uint32_t>(i);
    seen->frame_slot = row;
    cache.add(key, seen);
    observe_ant_activity(*seen, out, frame, fields, ant, activity_pass);
    PendingConditionChange condition{row};
    if (take_ant_condition(*seen, ant, condition_pass, condition)) {
      b.pending_conditions.push_back(condition);
    }
    PendingStateChange state = take_ant_state(*seen, ant, state_pass);
    if (state.due != 0) {
      state.row = row;
      b.pending_states.push_back(state);
    }
  }
  for (const PendingConditionChange& c : b.pending_conditions) {
    record_condition_change(out, frame, ants[c.row], c.from, c.to);
  }
  for (const PendingStateChange& c : b.pending_states) {
    record_ant_state_changes(out, frame, ants[c.row], c);
  }
  // Every entry is an ant of this frame, stamped by all three passes, unless the map holds more
  // entries than the frame had distinct ants: only then is there anything to let go.
  if (b.ants.size() != seen_ants) {
    for (auto it = b.ants.begin(); it != b.ants.end();) {
      AntBaseline& ant = it->second;
      if (ant.activity_pass != activity_pass) ant.activity_pass = 0;
      if (ant.condition_pass != condition_pass) ant.condition_pass = 0;
      if (ant.state_pass != state_pass) ant.state_pass = 0;
      if (ant.activity_pass == 0 && ant.condition_pass == 0 && ant.state_pass == 0) {
        it = b.ants.erase(it);
      } else {
        ++it;
      }
    }
  }
  cache.end_frame();
  observe_brood_and_items(b, out, frame, state_pass);
}

namespace {

void observe_brood_and_items(ChangeBaselines& b, ChangeSink& out, const FrameSnapshot& frame,
                             uint64_t pass) {
  // Entries stamped by this pass, each counted once: when they are all the map holds, nothing
  // left the frame and the map need not be searched for removals.
  size_t stamped = 0;
  const std::span<const BroodRow> brood = records::rows(frame.brood);
  b.brood_entries.begin_frame();
  for (size_t i = 0; i < brood.size(); ++i) {
    const BroodRow& row = brood[i];
    const BroodKey key = key_of(row);
    Seen<sim::BroodStage>* const entry = baseline_entry_at_row(b.brood, b.brood_entries, i, key);
    const SubjectRef subject{SubjectKind::Brood, row.id};
    if (entry == nullptr) {
      add_baseline_entry_at_row(b.brood, b.brood_entries, i, key, row.stage, pass);
      ++stamped;
      out.begin();
      out.named("laid as ", row.stage, index_value(row.stage), std::nullopt, 1.0f);
      brood_factors(out, row);
      out.relate(colony_subject(row.colony_id));
      out.finish(frame.tick, subject, AuditStage::Started, CausalOutcome::BroodLaid,
                 "simulation.brood.laid", 1.0f);
      continue;
    }
    stamped += entry->pass != pass;
    const sim::BroodStage from = entry->value;
    entry->value = row.stage;
    entry->pass = pass;
    if (from != row.stage) {
      out.begin();
      out.transition("stage ", from, row.stage, index_value(row.stage), std::nullopt, 1.0f);
      brood_factors(out, row);
      out.relate(colony_subject(row.colony_id));
      out.finish(frame.tick, subject, AuditStage::Changed, CausalOutcome::BroodStageChanged,
                 "simulation.brood.stage_changed", 1.0f);
    }
  }
  b.brood_entries.end_frame();
  if (b.brood.size() != stamped) record_brood_removals(b, out, frame, pass);

  stamped = 0;
  const std::span<const ItemRow> items = records::rows(frame.items);
  b.item_entries.begin_frame();
  for (size_t i = 0; i < items.size(); ++i) {
    stamped += observe_item(b, out, frame, i, items[i], pass);
  }
  b.item_entries.end_frame();
  if (b.item.size() != stamped) record_item_removals(b, out, frame, pass);
}

}  // namespace

namespace {

// The state baseline of one ant, taken in without a record.
void put_ant_state(AntBaseline& seen, const AntView& a, uint64_t pass) {
  seen.state_pass = pass;
  seen.role = a.role;
  seen.infected = a.infected;
  seen.starving = a.starving_ticks != 0;
  seen.dehydrated = a.dehydrated_ticks != 0;
  seen.food_hint = a.food_hint;
  seen.water_hint = a.water_hint;
}

// The brood and item baselines become the frame's, with the pass `pass`.
void fill_brood_and_items(ChangeBaselines& b, const FrameSnapshot& frame, uint64_t pass) {
  fill_from(b.brood, b.brood_entries, pass, records::rows(frame.brood), [](const BroodRow& r) {
    return std::pair{key_of(r), r.stage};
  });
  fill_from(b.item, b.item_entries, pass, records::rows(frame.items), [](const ItemRow& r) {
    return std::pair{r.id, ItemBaseline{r.claimant_colony, r.units, r.tile.x, r.tile.y, r.kind}};
  });
}

}  // namespace

void reset_change_baselines(ChangeBaselines& baselines, const FrameSnapshot& frame) {
  ChangeBaselines& b = baselines;
  b.ant_entries.clear();
  const uint64_t pass = ++b.pass;
  const std::span<const AntView> ants = records::rows(frame.ants);
  for (auto& [key, ant] : b.ants) ant.state_pass = 0;
  b.ants.reserve(ants.size());
  for (const AntView& a : ants) put_ant_state(b.ants[key_of(a)], a, pass);
  forget_unknown_ants(b);
  fill_brood_and_items(b, frame, pass);
}

// The passes are numbered as a fill followed by a reset numbers them, but each ant is looked up
// once for both: a load fills the baselines of every ant it brings back.
void fill_change_baselines(ChangeBaselines& baselines, const FrameSnapshot& frame) {
  ChangeBaselines& b = baselines;
  b.ant_entries.clear();
  const uint64_t pass = ++b.pass;
  const uint64_t state_pass = ++b.pass;
  const std::span<const AntView> ants = records::rows(frame.ants);
  for (auto& [key, ant] : b.ants) ant.activity_pass = ant.condition_pass = ant.state_pass = 0;
  b.ants.reserve(ants.size());
  for (const AntView& a : ants) {
    AntBaseline& seen = b.ants[key_of(a)];
    seen.activity_pass = pass;
    seen.condition_pass = pass;
    seen.activity = a.activity;
    seen.condition = condition_class(a.health, a.bioburden);
    put_ant_state(seen, a, state_pass);
  }
  forget_unknown_ants(b);
  fill_brood_and_items(b, frame, state_pass);
}

}  // namespace velmora::causality
