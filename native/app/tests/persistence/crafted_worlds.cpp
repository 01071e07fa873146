/*
 * Crafts save files in which one store of rows is stretched to a requested length, starting from a
 * small save of a real session. Each craft decodes one field of that base envelope, records the
 * addresses of the chosen store's vectors in a RowRun, then walks the record's field list again
 * and swaps in the long run wherever a field's address matches. Because matching is by address,
 * the decoded record must stay in place from the moment the run is filled until the last byte is
 * streamed. The rest of the envelope is copied byte for byte around the new field. The bases must
 * hold at least one row in each store to be stretched, since every run is modelled on a store's
 * last row.
 */
#include "crafted_worlds.h"

#include <algorithm>
#include <type_traits>
#include <utility>
#include <vector>

#include "crafted_body.h"
#include "envelope_walk.h"
#include "save_container.h"
#include "setup/world_setup.h"
#include "snapshot/dormant_colony_record.h"
#include "snapshot/session_codec.h"
#include "snapshot/snapshot.h"
#include "snapshot/snapshot_load.h"

namespace velmora::app::test {

namespace {

using sim::CompactWriter;

constexpr uint64_t WORLD_SEED = 1;
constexpr uint32_t RIVAL_ID = 2;

// ---- the bases ----

// Two alates below the nest entrance and a heater beside it.
void add_colony_rows(sim::Colony& c) {
  // The sum is an int after promotion, so the cast is needed for the braces to accept it. An
  // entrance at row 20 gives row 24.
  const sim::TilePos at{c.nest_entrance.x, static_cast<uint16_t>(c.nest_entrance.y + 4)};
  const sim::Vec2f centre = sim::tile_centre(at.x, at.y);
  // These rows give the alate and upgrade stores a model row. Without one, the `size() - 1` that
  // picks the model would wrap around.
  c.alates.add(centre.x, centre.y, sim::AlateCaste::Queen, 0.5f, 1);
  c.alates.add(centre.x, centre.y, sim::AlateCaste::Male, 0.5f, 1);
  c.placed_upgrades.push_back(sim::PlacedUpgrade{at.x, at.y, sim::PlacedUpgradeKind::Heater});
}

// A food item, a corpse and a predator a few tiles from the nest, on the surface, and the
// colony's rows.
void add_site_rows(sim::World& w) {
  const auto x = static_cast<uint16_t>(w.nest_entrance.x + 6);
  // A column with no surface row falls back to the entrance's own row, so the three items below
  // always get a tile.
  const auto y = sim::surface_row(w.site.tiles, x).value_or(w.nest_entrance.y);
  w.site.food.add(x, y, sim::ItemKind::FoodSeed);
  w.site.corpses.add(x, y, w.colony_id);
  w.site.predators.add(x, y, sim::PredatorKind::GroundBeetle);
  add_colony_rows(w);
}

// The rows go in after the session is set up and before it is saved, so the envelope already
// carries a model row for each store they fill.
Result<BaseSave, std::string> sandbox_base() {
  Runner r = Runner::new_default(WORLD_SEED, crafted_clocks());
  add_site_rows(r.world);
  return BaseSave::from_runner(r);
}

Result<BaseSave, std::string> real_base() {
  sim::WorldSetup setup;
  setup.world_seed = WORLD_SEED;
  setup.primary = sim::ColonySetup{1, 1, WORLD_SEED, 0, 0, sim::FoundingMode::Established};
  setup.rivals = {sim::ColonySetup{RIVAL_ID, 1, 7, 100, 40, sim::FoundingMode::Established}};
  setup.mode = sim::WorldMode::Real;
  auto r = Runner::from_setup(setup, crafted_clocks());
  if (!r) return Fail{std::string("the Real base session cannot be set up")};
  // Dormant shapes take the first dormant colony with front(), which is undefined on an empty
  // list, so a session without one is refused here.
  if (!r->ecosystem || r->ecosystem->dormant_colonies.empty()) {
    return Fail{std::string("the Real base session has no dormant colony")};
  }
  add_site_rows(r->world);
  // Only the first dormant colony needs the extra rows, because it is the one write_session
  // stretches; the others are written as they stand.
  add_colony_rows(r->ecosystem->dormant_colonies.front());
  return BaseSave::from_runner(*r);
}

// ---- streaming runs of rows ----

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

// The forms of a list that carry an element form of their own.
template <class F>
struct StoreColumnForm : std::false_type {};
// Inner exposes the wrapped form's type, so write_element can decide at compile time whether a
// single element is written with it.
template <class G>
struct StoreColumnForm<sim::StoreColumn<G>> : std::true_type {
  using Inner = G;
};
template <class G>
struct StoreColumnForm<sim::WeighedRows<G>> : std::true_type {
  using Inner = G;
};

// One element of a column as the column's form writes it; an id of an id column as it is.
template <class E, class Form>
void write_element(CompactWriter& w, const E& e, const Form& form) {
  if constexpr (StoreColumnForm<Form>::value) {
    using Inner = typename StoreColumnForm<Form>::Inner;
    // Under these two inner forms an element is written with its plain codec. For any other inner
    // form, the wrapped instance is handed on with the element.
    if constexpr (std::is_same_v<Inner, sim::ByType> || std::is_same_v<Inner, sim::OwnIds>) {
      sim::compact_write(w, e);
    } else {
      sim::compact_write(w, e, form.form);
    }
  } else {
    sim::compact_write(w, e);
  }
}

// The store a shape replaces: its columns, the row every new row copies, and, with own ids, the
// id and handle columns that are counted instead.
struct RowRun {
  // The row count written in place of the store's own. It may be far larger than any vector in
  // memory, since rows are streamed and not built.
  uint64_t rows = 0;
  // Index of the copied row in the base's columns, the last one the store holds. The same index is
  // used for every column, so the copied row stays consistent with itself.
  size_t model = 0;
  bool own_ids = false;
  // Columns have different element types, so they are kept as untyped addresses. They are only
  // compared, never read through.
  std::vector<const void*> columns;
  // Lists of two floats per ant (a dormant colony's position copies), repeated pair by pair.
  std::vector<const std::vector<float>*> pairs;
  // Null for a store without such a column. A real column's address is never null, so the
  // comparison in write_run then simply fails.
  const void* id = nullptr;
  const void* handle = nullptr;
  // The store's id counter, which own ids move past the last of them.
  const uint32_t* next_id = nullptr;

  bool holds(const void* field) const {
    return std::find(columns.begin(), columns.end(), field) != columns.end();
  }
};

// Stands for "listed without a form", so that both call operators can share one visit.
struct NoForm {};

// Walks a record's field list writing each field with its codec, except the columns of the run,
// each written as `rows` rows.
template <class Body>
class RunStreamer {
 public:
  // Both arguments are kept by reference and must outlive the walk.
  RunStreamer(Body& out, const RowRun& run) : out_(out), run_(run) {}
  template <class T>
  void operator()(T& field) {
    visit(field, NoForm{});
  }
  template <class T, class Form>
  void operator()(T& field, const Form& form) {
    visit(field, form);
  }

 private:
  template <class T, class Form>
  void visit(T& field, const Form& form) {
    // A store's columns are its leading column, in its own form, held to a count or of ids, and
    // the columns read against it.
    constexpr bool store_column =
        IsVector<T>::value &&
        (StoreColumnForm<Form>::value || std::is_same_v<Form, NoForm> ||
         std::is_same_v<Form, sim::CountAtMost> || std::is_same_v<Form, sim::OwnIds>);
    if constexpr (std::is_same_v<T, std::vector<float>> && std::is_same_v<Form, NoForm>) {
      // These lists are not among the run's columns, so without this branch they would keep the
      // base's length while the ants beside them grew.
      if (std::find(run_.pairs.begin(), run_.pairs.end(), &field) != run_.pairs.end()) {
        write_pairs(field);
        out_.settle();
        return;
      }
    }
    if constexpr (std::is_same_v<T, uint32_t> && std::is_same_v<Form, NoForm>) {
      // With copies the counter is written unchanged, because no new ids are handed out.
      if (run_.own_ids && &field == run_.next_id) {
        // New ids run from 1 to `rows`, so the counter must be at least `rows + 1`. With 4,000
        // rows, a base counter of 12 becomes 4,001; with 3 rows it stays 12, as the counter never
        // moves back.
        out_.w().write_unsigned(std::max<uint32_t>(field, static_cast<uint32_t>(run_.rows + 1)));
        out_.settle();
        return;
      }
    }
    // The compile-time test keeps write_run from being instantiated for fields that are not
    // vectors. The address test inside is still needed, since other fields may share a column's
    // type and form.
    if constexpr (store_column) {
      if (run_.holds(&field)) {
        write_run(field, form);
        out_.settle();
        return;
      }
    }
    // NoForm is only a tag of this walker, so it is not passed on to the codec.
    if constexpr (std::is_same_v<Form, NoForm>) {
      sim::compact_write(out_.w(), field);
    } else {
      sim::compact_write(out_.w(), field, form);
    }
    out_.settle();
  }

  void write_pairs(const std::vector<float>& list) {
    // Row `model` owns the floats at twice its index and the one after: model 4 reads entries 8
    // and 9. A list too short for that throws from at().
    const std::vector<float> pair = {list.at(2 * run_.model), list.at(2 * run_.model + 1)};
    CompactWriter one;
    sim::compact_write(one, pair);
    // The sample pair is encoded as a list, so it starts with its own count. That byte is cut off,
    // because the full list's length is written once ahead of all pairs: 1,000 rows give a length
    // of 2,000.
    const size_t count_bytes = 1;  // the count 2
    out_.w().write_length(2 * run_.rows);
    out_.repeat(std::span<const uint8_t>(one.bytes()).subspan(count_bytes), run_.rows);
  }

  template <class E, class Form>
  void write_run(const std::vector<E>& column, const Form& form) {
    out_.w().write_length(run_.rows);
    // Under copies this is false even for the id column, so every row repeats the model's id as
    // well.
    const bool counted = run_.own_ids && (&column == run_.id || &column == run_.handle);
    if (!counted) {
      // The model element is encoded once and its bytes repeated, so the encoding work does not
      // grow with the row count.
      CompactWriter one;
      write_element(one, column.at(run_.model), form);
      out_.repeat(one.bytes(), run_.rows);
      return;
    }
    // Row 0 gets id 1 and the last row gets id `rows`, which is why the store's counter is moved
    // past `rows`.
    for (uint64_t i = 0; i < run_.rows; ++i) {
      const auto row = static_cast<uint32_t>(i);
      const auto id = static_cast<uint32_t>(i + 1);
      // A plain integer column takes the id itself. The handle column's type is built from row and
      // id, so the first row gives {0, 1} and handles agree with the id column row by row.
      if constexpr (std::is_same_v<E, uint32_t>) {
        write_element(out_.w(), id, form);
      } else if constexpr (requires { E{row, id}; }) {
        write_element(out_.w(), E{row, id}, form);
      }
      out_.settle();
    }
  }

  Body& out_;
  const RowRun& run_;
};

// The snapshot's columns of a store, from the store's own column list.
template <class S>
void add_snapshot_columns(S& s, WorldStore store, RowRun& run) {
// Inside a template, the failed `requires` discards the push, so a store column the snapshot does
// not keep under this name is skipped instead of breaking the build. That is why this function
// takes the record's type as a parameter.
#define VELMORA_CRAFT_COLUMN(prefix, name) \
  if constexpr (requires { s.prefix##_##name; }) run.columns.push_back(&s.prefix##_##name);
#define VELMORA_CRAFT_ANT(type, name, ...) VELMORA_CRAFT_COLUMN(ant, name)
#define VELMORA_CRAFT_BROOD(type, name, ...) VELMORA_CRAFT_COLUMN(brood, name)
#define VELMORA_CRAFT_FOOD(type, name, ...) VELMORA_CRAFT_COLUMN(food, name)
#define VELMORA_CRAFT_CORPSE(type, name, ...) VELMORA_CRAFT_COLUMN(corpse, name)
#define VELMORA_CRAFT_PREDATOR(type, name, ...) VELMORA_CRAFT_COLUMN(predator, name)
#define VELMORA_CRAFT_ALATE(type, name, ...) VELMORA_CRAFT_COLUMN(alate, name)
  switch (store) {
    case WorldStore::Ants:
      VELMORA_ANT_COLUMNS(VELMORA_CRAFT_ANT)
      run.model = s.ant_position.size() - 1;
      // Ants are the one snapshot store here with a handle column to count alongside the ids.
      run.id = &s.ant_id;
      run.handle = &s.ant_handle;
      run.next_id = &s.ant_next_id;
      break;
    case WorldStore::Brood:
      VELMORA_BROOD_COLUMNS(VELMORA_CRAFT_BROOD)
      run.model = s.brood_id.size() - 1;
      run.id = &s.brood_id;
      run.next_id = &s.brood_next_id;
      break;
    case WorldStore::Food:
      VELMORA_FOOD_COLUMNS(VELMORA_CRAFT_FOOD)
      run.model = s.food_id.size() - 1;
      run.id = &s.food_id;
      run.next_id = &s.food_next_id;
      break;
    case WorldStore::Corpses:
      VELMORA_CORPSE_COLUMNS(VELMORA_CRAFT_CORPSE)
      run.model = s.corpse_id.size() - 1;
      run.id = &s.corpse_id;
      run.next_id = &s.corpse_next_id;
      break;
    case WorldStore::Predators:
      VELMORA_PREDATOR_COLUMNS(VELMORA_CRAFT_PREDATOR)
      run.model = s.predator_tile.size() - 1;
      run.id = &s.predator_id;
      run.next_id = &s.predator_next_id;
      break;
    case WorldStore::Alates:
      VELMORA_ALATE_COLUMNS(VELMORA_CRAFT_ALATE)
      run.model = s.alate_position.size() - 1;
      run.id = &s.alate_id;
      run.next_id = &s.alate_next_id;
      break;
    case WorldStore::Upgrades:
      // Upgrades are a single list of whole records, with no id column or counter named, so asking
      // for own ids would change nothing. The table pairs them with copies only.
      run.columns.push_back(&s.placed_upgrades);
      run.model = s.placed_upgrades.size() - 1;
      break;
    // A store this function does not handle leaves the run without columns, and the record would
    // be written with its own rows.
    default:
      break;
  }
#undef VELMORA_CRAFT_ALATE
#undef VELMORA_CRAFT_PREDATOR
#undef VELMORA_CRAFT_CORPSE
#undef VELMORA_CRAFT_FOOD
#undef VELMORA_CRAFT_BROOD
#undef VELMORA_CRAFT_ANT
}

void add_colony_columns(sim::Colony& c, WorldStore store, RowRun& run) {
// The colony's stores hold these columns directly, so no `requires` test is needed and the
// function can be an ordinary one.
#define VELMORA_CRAFT_ANT(type, name, ...) run.columns.push_back(&c.ants.name);
#define VELMORA_CRAFT_BROOD(type, name, ...) run.columns.push_back(&c.brood.name);
#define VELMORA_CRAFT_ALATE(type, name, ...) run.columns.push_back(&c.alates.name);
  switch (store) {
    case WorldStore::DormantAnts:
      VELMORA_ANT_COLUMNS(VELMORA_CRAFT_ANT)
      run.model = c.ants.size() - 1;
      run.id = &c.ants.id;
      run.handle = &c.ants.handle;
      run.next_id = &c.ants.next_id;
      // Both position copies lie outside the ant store yet hold two floats per ant, so they have
      // to grow with it.
      run.pairs = {&c.previous_positions, &c.current_positions};
      break;
    case WorldStore::DormantBrood:
      VELMORA_BROOD_COLUMNS(VELMORA_CRAFT_BROOD)
      run.model = c.brood.size() - 1;
      run.id = &c.brood.id;
      run.next_id = &c.brood.next_id;
      break;
    case WorldStore::DormantAlates:
      VELMORA_ALATE_COLUMNS(VELMORA_CRAFT_ALATE)
      run.model = c.alates.size() - 1;
      run.id = &c.alates.id;
      run.next_id = &c.alates.next_id;
      break;
    case WorldStore::DormantUpgrades:
      run.columns.push_back(&c.placed_upgrades);
      run.model = c.placed_upgrades.size() - 1;
      break;
    default:
      break;
  }
#undef VELMORA_CRAFT_ALATE
#undef VELMORA_CRAFT_BROOD
#undef VELMORA_CRAFT_ANT
#undef VELMORA_CRAFT_COLUMN
}

// A byte string whose bytes `write` streams, led by their count.
template <class Body, class Write>
void write_byte_string(Body& out, Write write) {
  // The length comes before the bytes but is known only after writing them, so `write` runs twice:
  // first into a counter, then into the real body. It must therefore produce identical bytes both
  // times and leave its source unchanged.
  CountingBody counted;
  write(counted);
  out.w().write_length(counted.size());
  write(out);
}

template <class Body>
void write_snapshot(Body& out, sim::DecodedSnapshot& base, const RowRun& run) {
  // The run names the record's own columns; the visit only reads them.
  sim::SaveSnapshot& record = base.record;
  CompactWriter header;
  header.write_raw(sim::SNAPSHOT_MAGIC);
  // The version goes out as four bytes, lowest first: 258 becomes 2, 1, 0, 0.
  for (size_t i = 0; i < 4; ++i) header.write_byte(static_cast<uint8_t>(base.version >> (8 * i)));
  out.put(header.bytes());
  RunStreamer<Body> v(out, run);
  record.visit(v);
}

template <class Body>
void write_session(Body& out, sim::EcosystemSession& base, const RowRun& run) {
  // Marker, colony count, colonies and contact count must keep this order, since the session is
  // read back in sequence.
  out.w().write_byte(base.marker);
  out.w().write_length(base.dormant_colonies.size());
  for (size_t i = 0; i < base.dormant_colonies.size(); ++i) {
    sim::Colony& colony = base.dormant_colonies[i];
    // The run's addresses belong to the first colony, so only that one needs the streaming walk.
    // The others go through the regular serializer.
    if (i == 0) {
      RunStreamer<Body> v(out, run);
      sim::visit_colony(v, colony);
    } else {
      sim::serialize_colonies(out.w(), std::span<const sim::Colony>(&colony, 1));
      out.settle();
    }
  }
  out.w().write_unsigned(base.contact_count);
}

// The result is a view into the base's envelope and is valid only as long as that base is.
std::span<const uint8_t> field_of(const BaseSave& base, BodyField f) {
  const ByteRange r = base.walk.fields[index_of(f)];
  return std::span<const uint8_t>(base.envelope).subspan(r.begin, r.size());
}

bool is_dormant(WorldStore store) {
  return store == WorldStore::DormantAnts || store == WorldStore::DormantBrood ||
         store == WorldStore::DormantAlates || store == WorldStore::DormantUpgrades;
}

// The base envelope with the shape's field written in place of its own.
Result<Unit, std::string> write_world(const BaseSave& base, const CraftedWorldShape& shape,
                                      uint64_t rows, CraftedBody& out) {
  // Dormant colonies are stored in the ecosystem field and everything else in the world snapshot,
  // so the store alone decides which field is rewritten.
  const BodyField field = is_dormant(shape.store) ? BodyField::Ecosystem : BodyField::WorldSnapshot;
  sim::CompactReader r(field_of(base, field));
  // The ecosystem field starts with a presence flag, which has to be consumed before its byte
  // string can be read. For the snapshot field the first test fails and nothing is consumed.
  if (field == BodyField::Ecosystem && !r.read_presence()) {
    return Fail{std::string("the base save has no dormant colony")};
  }
  const std::vector<uint8_t> bytes = r.read_byte_string();
  // One check covers both reads above.
  if (r.failed()) return Fail{std::string("the base save's field does not read")};

  RowRun run;
  run.rows = rows;
  run.own_ids = shape.rows == WorldRows::OwnIds;
  const auto env = std::span<const uint8_t>(base.envelope);
  const ByteRange range = base.walk.fields[index_of(field)];
  // Everything ahead of the field is copied untouched. For a field spanning bytes 100 to 250, this
  // copies the first 100, and the final put resumes at byte 250.
  out.put(env.first(range.begin));
  if (field == BodyField::WorldSnapshot) {
    auto snapshot = sim::read_save_snapshot(bytes);
    if (!snapshot) return Fail{"the base snapshot does not read: " + snapshot.error()};
    // This must follow the decoding, as the run points into this very record, which stays alive in
    // this scope while it is streamed.
    add_snapshot_columns(snapshot->record, shape.store, run);
    // The lambda is generic because it is called with two body types, the counter and then the
    // output.
    write_byte_string(out, [&](auto& o) { write_snapshot(o, *snapshot, run); });
  } else {
    auto session = sim::EcosystemSession::decode(bytes);
    if (!session) return Fail{"the base session does not read: " + session.error()};
    add_colony_columns(session->dormant_colonies.front(), shape.store, run);
    // Puts back the flag consumed when the field was read, ahead of the byte string and outside
    // its length.
    out.w().write_presence(true);
    write_byte_string(out, [&](auto& o) { write_session(o, *session, run); });
  }
  out.put(env.subspan(range.end));
  return Unit{};
}

// ---- the table ----

using enum WorldStore;
constexpr WorldBase SANDBOX = WorldBase::Sandbox;
constexpr WorldBase REAL = WorldBase::Real;
// Rows repeat the model entirely, ids included, so they can be produced in very large numbers from
// one encoded element per column.
constexpr WorldRows COPIES = WorldRows::Copies;
// Each row gets its own id, so the id and handle columns are written row by row while the
// remaining columns still repeat the model.
constexpr WorldRows OWN_IDS = WorldRows::OwnIds;

// Copies fill most of the 1 GiB an envelope may have; rows with ids of their own come as many as
// a file of about a megabyte holds, or as many as a colony may hold (the bounds of
// world_rules_check.h), at both scales: a full brood, or as many ants as a full brood leaves room
// for. Placed upgrades are also crafted at about the most a load takes (6 million are over the
// load's budget), where a load or a colony switch builds the most frame rows and baselines.
// clang-format off
constexpr CraftedWorldShape WORLD_SHAPES[] = {
    // name                            base     store         rows        full        test
    {"world-ant-copies",               SANDBOX, Ants,         COPIES,    10'000'000,  1'000},
    {"world-ants-own-ids",             SANDBOX, Ants,         OWN_IDS,      280'000,  1'000},
    {"world-brood-copies",             SANDBOX, Brood,        COPIES,    50'000'000,  1'000},
    {"world-brood-own-ids",            SANDBOX, Brood,        OWN_IDS,      450'000,  1'000},
    {"world-food-copies",              SANDBOX, Food,         COPIES,   140'000'000,  1'000},
    {"world-food-own-ids",             SANDBOX, Food,         OWN_IDS,      450'000,  1'000},
    {"world-corpse-copies",            SANDBOX, Corpses,      COPIES,   120'000'000,  1'000},
    {"world-corpses-own-ids",          SANDBOX, Corpses,      OWN_IDS,      450'000,  1'000},
    {"world-predator-copies",          SANDBOX, Predators,    COPIES,   140'000'000,  1'000},
    {"world-predators-own-ids",        SANDBOX, Predators,    OWN_IDS,      450'000,  1'000},
    {"world-ants-at-bound",            SANDBOX, Ants,         OWN_IDS,        4'000,  4'000},
    {"world-brood-at-bound",           SANDBOX, Brood,        OWN_IDS,        4'000,  4'000},
    {"real-ant-copies",                REAL,    Ants,         COPIES,    10'000'000,  1'000},
    {"real-ants-own-ids",              REAL,    Ants,         OWN_IDS,      280'000,  1'000},
    {"real-food-own-ids",              REAL,    Food,         OWN_IDS,      450'000,  1'000},
    {"real-ants-at-bound",             REAL,    Ants,         OWN_IDS,        4'000,  4'000},
    {"dormant-ant-copies",             REAL,    DormantAnts,  COPIES,     8'000'000,  1'000},
    {"dormant-ants-own-ids",           REAL,    DormantAnts,  OWN_IDS,      280'000,  1'000},
    {"dormant-brood-copies",           REAL,    DormantBrood, COPIES,    50'000'000,  1'000},
    {"dormant-brood-own-ids",          REAL,    DormantBrood, OWN_IDS,      450'000,  1'000},
    {"dormant-ants-at-bound",          REAL,    DormantAnts,  OWN_IDS,        4'000,  4'000},
    {"dormant-brood-at-bound",         REAL,    DormantBrood, OWN_IDS,        4'000,  4'000},
    {"world-alate-copies",             SANDBOX, Alates,       COPIES,    50'000'000,  1'000},
    {"world-alates-own-ids",           SANDBOX, Alates,       OWN_IDS,      450'000,  1'000},
    {"world-upgrade-copies",           SANDBOX, Upgrades,     COPIES,    10'000'000,  1'000},
    {"world-upgrade-million",          SANDBOX, Upgrades,     COPIES,     1'000'000,  1'000},
    {"dormant-alate-copies",           REAL,    DormantAlates, COPIES,   50'000'000,  1'000},
    {"dormant-alates-own-ids",         REAL,    DormantAlates, OWN_IDS,     450'000,  1'000},
    {"dormant-upgrade-copies",         REAL,    DormantUpgrades, COPIES, 10'000'000,  1'000},
    {"dormant-upgrade-million",        REAL,    DormantUpgrades, COPIES,  1'000'000,  1'000},
    {"world-upgrades-most",            SANDBOX, Upgrades,     COPIES,     5'500'000,  1'000},
    {"dormant-upgrades-most",          REAL,    DormantUpgrades, COPIES,  5'500'000,  1'000},
};
// clang-format on

}  // namespace

// Sets up both sessions in advance. The first failure ends the work, and its message is prefixed
// with the base it came from.
Result<WorldBases, std::string> WorldBases::make() {
  auto sandbox = sandbox_base();
  if (!sandbox) return Fail{"Sandbox base: " + sandbox.error()};
  auto real = real_base();
  if (!real) return Fail{"Real base: " + real.error()};
  return WorldBases{std::move(*sandbox), std::move(*real)};
}

// The view covers a table with static lifetime, so callers may keep it.
std::span<const CraftedWorldShape> crafted_world_shapes() { return WORLD_SHAPES; }

// Names must match exactly. The pointer leads into the static table and is not to be freed; an
// unknown name gives null.
const CraftedWorldShape* find_crafted_world_shape(std::string_view name) {
  for (const CraftedWorldShape& shape : WORLD_SHAPES) {
    if (shape.name == name) return &shape;
  }
  return nullptr;
}

// The bases are only read, and each call decodes its field afresh, so one pair of bases can serve
// many shapes in any order.
Result<CraftedSave, std::string> craft_world_save(const WorldBases& bases,
                                                  const CraftedWorldShape& shape,
                                                  CraftScale scale) {
  auto body = CraftedBody::open();
  if (!body) return Fail{std::string(shape.name) + ": " + body.error()};
  // A failure part-way returns before the body is finished, so a partly written envelope is never
  // handed out as a save.
  if (auto written = write_world(bases.of(shape.base), shape, shape.size(scale), *body); !written) {
    return Fail{std::string(shape.name) + ": " + written.error()};
  }
  return finish_crafted_save(shape.name, std::move(*body));
}

}  // namespace velmora::app::test
