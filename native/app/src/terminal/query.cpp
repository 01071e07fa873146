/*
 * Answers a query command from one frame snapshot without changing it. `run_query` picks the
 * family's rows, field table and titles; `scan_stages` boils the pipeline down to settings;
 * `working_list` filters and sorts; and `answer_ants` or `answer_entities` turns the result into a
 * count, a grouping, a chart (ants only) or a list. The field tables tie a typed name to the way a
 * row is compared and sorted, so predicates and sorting both depend on them. Picked rows are
 * pointers into the frame, which must therefore stay alive and unchanged until the reply is built.
 */
#include "query.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "fatal.h"
#include "message_keys.h"
#include "overloaded.h"
#include "query_rows.h"

namespace velmora::app {

namespace {

namespace keys = localisation::keys;
using command::CompareOp;
using command::PipelineStage;
using command::QueryPredicate;
using command::QueryValue;
using command::TargetKind;
using localisation::Localiser;
using records::AntView;
using records::BroodRow;
using records::ItemRow;
using records::PredatorRow;
using records::TerminalReply;

// Equality forgives one 32-bit machine epsilon, as an absolute tolerance.
constexpr float EQUALITY_TOLERANCE = std::numeric_limits<float>::epsilon();

// A key whose unsigned order is IEEE 754 totalOrder: negative NaN, -inf, ..., -0, +0, ..., +inf,
// positive NaN. Plain float comparison is no strict weak order once a NaN is present, and a
// sort over it may misplace rows or read out of range.
uint64_t total_order_key(float value) {
  // Setting the top bit lifts the positives above all negatives, and inverting a negative makes
  // the larger magnitude the smaller key. So -2.0 (0xC0000000) becomes 0x3FFFFFFF, -1.0
  // (0xBF800000) becomes 0x407FFFFF and 1.0 (0x3F800000) becomes 0xBF800000, which sort in that
  // order.
  const uint32_t bits = std::bit_cast<uint32_t>(value);
  return (bits & 0x8000'0000u) != 0 ? ~bits : bits | 0x8000'0000u;
}

// How one field of a family reads for a where predicate and, when it is a sort key, for sort.
template <typename Row>
struct FieldAccess {
  // Matched exactly against the name in a predicate or sort stage, so changing it changes what
  // users can type.
  std::string_view name;
  bool percent_divided;                       // "50%" compares with 0.5 rather than 50
  std::optional<float> (*value)(const Row&);  // none: an absent optional field
  uint64_t (*sort_key)(const Row&);           // null: not a sort key of the family
};

// Integers convert to the nearest 32-bit float, 64-bit lifetime counters included.
template <typename Row, auto Member>
std::optional<float> number(const Row& row) {
  return static_cast<float>(row.*Member);
}
// Passes absence on instead of standing in a zero, so a missing field can't satisfy a comparison
// such as `< 5`.
template <typename Row, auto Member>
std::optional<float> optional_number(const Row& row) {
  const auto& field = row.*Member;
  return field ? std::optional<float>(static_cast<float>(*field)) : std::nullopt;
}
// The coordinate sits inside `row.tile`, where a pointer to a member of the row cannot reach, so
// the tile fields have accessors of their own.
template <typename Row>
std::optional<float> tile_x(const Row& row) {
  return static_cast<float>(row.tile.x);
}
template <typename Row>
std::optional<float> tile_y(const Row& row) {
  return static_cast<float>(row.tile.y);
}

// Keeps the whole integer, unlike `number`: 16777216 and 16777217 become the same 32-bit float in
// a predicate but still sort apart.
template <typename Row, auto Member>
uint64_t unsigned_key(const Row& row) {
  return row.*Member;
}
// For float members. Going through the total order gives a NaN a fixed place at one end of the
// sort.
template <typename Row, auto Member>
uint64_t float_key(const Row& row) {
  return total_order_key(row.*Member);
}
template <typename Row>
uint64_t tile_x_key(const Row& row) {
  return row.tile.x;
}
template <typename Row>
uint64_t tile_y_key(const Row& row) {
  return row.tile.y;
}
// Absent sorts before every present value; two absent values are equal.
template <auto Member>
uint64_t absent_first_key(const ItemRow& row) {
  // Present values move up by one to free 0 for absence: absent gives 0, a present 0 gives 1, and
  // 5 gives 6. Widening to 64 bits comes before the addition, so the largest value of a narrower
  // field cannot wrap round to 0.
  const auto& field = row.*Member;
  return field ? uint64_t{*field} + 1 : 0;
}
// An absent boldness takes the key of minus infinity, which puts it before every finite value.
uint64_t item_boldness_key(const ItemRow& row) {
  return total_order_key(row.boldness.value_or(-std::numeric_limits<float>::infinity()));
}

// For integer members: compared as a float, sorted by the exact integer.
template <auto Member>
constexpr FieldAccess<AntView> ant_counter(std::string_view name) {
  return {name, true, number<AntView, Member>, unsigned_key<AntView, Member>};
}
// For float members, which need the total order key; `unsigned_key` would convert the float to an
// integer and lose its fraction.
template <auto Member>
constexpr FieldAccess<AntView> ant_fraction(std::string_view name) {
  return {name, true, number<AntView, Member>, float_key<AntView, Member>};
}

// Every ant field divides a percent by 100, integer fields included.
constexpr FieldAccess<AntView> ANT_FIELDS[] = {
    ant_fraction<&AntView::energy>("energy"),
    ant_fraction<&AntView::health>("health"),
    ant_fraction<&AntView::hydration>("hydration"),
    ant_fraction<&AntView::bioburden>("bioburden"),
    ant_fraction<&AntView::boldness>("boldness"),
    ant_fraction<&AntView::immune_reserve>("immune_reserve"),
    ant_counter<&AntView::crop>("crop"),
    ant_counter<&AntView::starving_ticks>("starving_ticks"),
    ant_counter<&AntView::dehydrated_ticks>("dehydrated_ticks"),
    ant_counter<&AntView::infection_ticks>("infection_ticks"),
    ant_counter<&AntView::rest_ticks_left>("rest_ticks"),
    ant_counter<&AntView::age_ticks>("age"),
    {"lifespan", true, number<AntView, &AntView::lifespan_ticks>, nullptr},
    ant_counter<&AntView::lineage_id>("lineage"),
    ant_counter<&AntView::colony_id>("colony"),
    {"food_memory", true, number<AntView, &AntView::food_hint_ticks>, nullptr},
    {"water_memory", true, number<AntView, &AntView::water_hint_ticks>, nullptr},
    ant_counter<&AntView::distance_walked>("distance_walked"),
    ant_counter<&AntView::food_delivered>("food_delivered"),
    ant_counter<&AntView::soil_moved>("soil_moved"),
    ant_counter<&AntView::brood_moved>("brood_moved"),
    ant_counter<&AntView::corpses_removed>("corpses_removed"),
    ant_counter<&AntView::grooming_sessions>("grooming_sessions"),
    ant_counter<&AntView::infections_caught>("infections_caught"),
    ant_counter<&AntView::infections_survived>("infections_survived"),
    ant_counter<&AntView::drinking_visits>("drinking_visits"),
    ant_counter<&AntView::trail_deposits>("trail_deposits"),
    ant_counter<&AntView::alarm_deposits>("alarm_deposits"),
    ant_counter<&AntView::predator_assists>("predator_assists"),
};

// Condition is the one fraction here. `condition < 50%` compares with 0.5, while `care_debt < 50%`
// compares with 50, as if the sign were not there.
constexpr FieldAccess<BroodRow> BROOD_FIELDS[] = {
    {"id", false, number<BroodRow, &BroodRow::id>, unsigned_key<BroodRow, &BroodRow::id>},
    {"x", false, tile_x<BroodRow>, tile_x_key<BroodRow>},
    {"y", false, tile_y<BroodRow>, tile_y_key<BroodRow>},
    {"colony", false, number<BroodRow, &BroodRow::colony_id>,
     unsigned_key<BroodRow, &BroodRow::colony_id>},
    {"condition", true, number<BroodRow, &BroodRow::condition>,
     float_key<BroodRow, &BroodRow::condition>},
    {"care_debt", false, number<BroodRow, &BroodRow::care_debt_ticks>,
     unsigned_key<BroodRow, &BroodRow::care_debt_ticks>},
};

// Predator health is hit points, so no predator field divides a percent.
constexpr FieldAccess<PredatorRow> PREDATOR_FIELDS[] = {
    {"id", false, number<PredatorRow, &PredatorRow::id>,
     unsigned_key<PredatorRow, &PredatorRow::id>},
    {"x", false, tile_x<PredatorRow>, tile_x_key<PredatorRow>},
    {"y", false, tile_y<PredatorRow>, tile_y_key<PredatorRow>},
    {"health", false, number<PredatorRow, &PredatorRow::hp>,
     unsigned_key<PredatorRow, &PredatorRow::hp>},
    {"age", false, number<PredatorRow, &PredatorRow::age_ticks>,
     unsigned_key<PredatorRow, &PredatorRow::age_ticks>},
};

// Only decay divides a percent; an alate's inherited boldness does not, unlike an ant's.
// Claimant and origin sort by the item's id.
constexpr FieldAccess<ItemRow> ITEM_FIELDS[] = {
    {"id", false, number<ItemRow, &ItemRow::id>, unsigned_key<ItemRow, &ItemRow::id>},
    {"quantity", false, optional_number<ItemRow, &ItemRow::units>,
     absent_first_key<&ItemRow::units>},
    {"decay", true, number<ItemRow, &ItemRow::decay>, float_key<ItemRow, &ItemRow::decay>},
    {"boldness", false, optional_number<ItemRow, &ItemRow::boldness>, item_boldness_key},
    {"lineage", false, optional_number<ItemRow, &ItemRow::lineage>,
     absent_first_key<&ItemRow::lineage>},
    {"claimant", false, optional_number<ItemRow, &ItemRow::claimant_colony>,
     unsigned_key<ItemRow, &ItemRow::id>},
    {"origin", false, optional_number<ItemRow, &ItemRow::origin_colony>,
     unsigned_key<ItemRow, &ItemRow::id>},
    {"x", false, tile_x<ItemRow>, tile_x_key<ItemRow>},
    {"y", false, tile_y<ItemRow>, tile_y_key<ItemRow>},
};

// Returns null for an unknown name, and the callers take that differently: a predicate then
// matches no row, while a sort leaves the rows in frame order. The pointer leads into the static
// table, so it stays valid.
template <typename Row, size_t N>
const FieldAccess<Row>* find_field(const FieldAccess<Row> (&fields)[N], std::string_view name) {
  for (const FieldAccess<Row>& f : fields) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

// A NaN on either side makes each of these comparisons false, so such a row passes no numeric
// predicate.
bool compare(float field, CompareOp op, float operand) {
  switch (op) {
    case CompareOp::Lt:
      return field < operand;
    case CompareOp::Le:
      return field <= operand;
    case CompareOp::Eq:
      // The tolerance matters only for small values. Neighbouring floats between 1 and 2 lie
      // exactly one epsilon apart and count as equal; from 2 upwards they lie further apart, so
      // whole numbers such as ids and counters have to match exactly as floats.
      return std::fabs(field - operand) <= EQUALITY_TOLERANCE;
    case CompareOp::Ge:
      return field >= operand;
    case CompareOp::Gt:
      return field > operand;
  }
  // Reached only by an operator value outside the five above, which then matches nothing.
  return false;
}

// Relies on the order of `ItemKind`: every kind declared after `PlacedUpgrade` counts as an alate.
// A new kind that is not one has to go before it.
bool is_alate(const ItemRow& row) {
  return static_cast<uint8_t>(row.kind) > static_cast<uint8_t>(sim::ItemKind::PlacedUpgrade);
}
// Lets `holds` compile for each family. Overload resolution prefers the plain function above for
// an `ItemRow`.
template <typename Row>
bool is_alate(const Row&) {
  return false;
}

// Tests one predicate on one row. Whatever can't be evaluated, be it an unknown tag, an unknown
// field, a text operand or an absent value, fails the row instead of raising an error, so a
// mistyped field name yields an empty result.
template <typename Row, size_t N>
bool holds(const Row& row, const QueryPredicate& predicate, const FieldAccess<Row> (&fields)[N]) {
  if (const auto* flag = std::get_if<QueryPredicate::KindTag>(&predicate.form)) {
    return flag->tag == "alate" && is_alate(row);
  }
  const auto& comparison = std::get<QueryPredicate::Comparison>(predicate.form);
  const FieldAccess<Row>* field = find_field(fields, comparison.field);
  if (field == nullptr) return false;
  std::optional<float> operand;
  std::visit(command::Overloaded{
                 [&](const QueryValue::Number& n) { operand = n.value; },
                 [&](const QueryValue::Percent& p) {
                   // The field decides what a percent means: 50% is 0.5 for an ant's energy but 50
                   // for a predator's health.
                   operand = field->percent_divided ? p.value / 100.0f : p.value;
                 },
                 [](const QueryValue::Text&) {},
             },
             comparison.value.form);
  // A text operand sets nothing in the visit above and ends here.
  if (!operand) return false;
  const std::optional<float> value = field->value(row);
  // Absence fails under every operator: an item without units matches neither `quantity < 5` nor
  // `quantity >= 5`.
  return value && compare(*value, comparison.op, *operand);
}

// What the stages ask for, gathered in typed order; later sort and (outside the ant family)
// group stages replace earlier ones.
struct StageSettings {
  // Held as typed and not checked here; `working_list` looks it up and ignores a name it can't
  // sort by.
  std::optional<std::string> sort_key;
  uint32_t limit = DEFAULT_QUERY_LIMIT;
  bool count = false;
  bool chart = false;
  bool by_role = false;
  bool by_class = false;
  bool by_lineage = false;
  bool by_colony = false;
  std::optional<std::string> group;  // every family but ants
};

// Reduces the pipeline to one set of settings, so a stage's position matters only against others
// of its kind. Ant groupings are separate flags that add up: `group class` followed by `group
// role` sets both, and `answer_ants` settles which one wins. An ant grouping by some other field
// sets no flag. A pin stage changes nothing in the answer.
StageSettings scan_stages(const std::vector<PipelineStage>& stages, bool ants) {
  StageSettings s;
  for (const PipelineStage& stage : stages) {
    std::visit(command::Overloaded{
                   [&](const PipelineStage::Sort& sort) { s.sort_key = sort.field; },
                   [&](const PipelineStage::Limit& limit) {
                     // Caps a typed limit at the maximum. The last limit stage holds, even if an
                     // earlier one was smaller.
                     s.limit = std::min(limit.count, MAX_QUERY_LIMIT);
                   },
                   [&](const PipelineStage::Group& group) {
                     if (!ants) {
                       s.group = group.field;
                     } else if (group.field == "role") {
                       s.by_role = true;
                     } else if (group.field == "class") {
                       s.by_class = true;
                     } else if (group.field == "lineage") {
                       s.by_lineage = true;
                     } else if (group.field == "colony") {
                       s.by_colony = true;
                     }
                   },
                   [&](const PipelineStage::Count&) { s.count = true; },
                   [&](const PipelineStage::Chart&) { s.chart = true; },
                   [](const PipelineStage::Pin&) {},
               },
               stage.form);
  }
  return s;
}

// Steps 2 to 5: the family's rows that pass every predicate, in frame order, then sorted. The
// rows are picked by address: a frame may hold hundreds of thousands of them, and an answer
// copies only the few it lists.
template <typename Row, size_t N, typename Keep>
std::vector<const Row*> working_list(std::span<const Row> rows, Keep keep,
                                     const std::vector<QueryPredicate>& predicates,
                                     const std::optional<std::string>& sort_key,
                                     const FieldAccess<Row> (&fields)[N]) {
  std::vector<const Row*> kept;
  for (const Row& row : rows) {
    // Separates families that share one row type, such as food and corpses among the items, before
    // the typed predicates are tried.
    if (!keep(row)) continue;
    // With no predicates this is true, so a bare query keeps the whole family. It stops at a row's
    // first failing predicate.
    const bool pass = std::all_of(predicates.begin(), predicates.end(),
                                  [&](const QueryPredicate& p) { return holds(row, p, fields); });
    if (pass) kept.push_back(&row);
  }
  const FieldAccess<Row>* field = sort_key ? find_field(fields, *sort_key) : nullptr;
  // Three cases stay in frame order: no sort stage, an unknown name, and a field that can be
  // filtered but not sorted, such as an ant's `lifespan`.
  if (field == nullptr || field->sort_key == nullptr) return kept;

  // Each key is worked out once per row, and the sort then moves only these small pairs.
  struct Keyed {
    uint64_t key;
    size_t position;
  };
  std::vector<Keyed> order;
  order.reserve(kept.size());
  for (size_t i = 0; i < kept.size(); ++i) order.push_back({field->sort_key(*kept[i]), i});
  // Ascending, and stable so that ties keep their frame order: keys 7, 3, 7 at positions 0, 1, 2
  // come out as positions 1, 0, 2. An unstable sort could list tied rows in another order.
  std::stable_sort(order.begin(), order.end(),
                   [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
  std::vector<const Row*> sorted;
  sorted.reserve(kept.size());
  for (const Keyed& k : order) sorted.push_back(kept[k.position]);
  return sorted;
}

// Copies of the first `limit` picked rows, for the row formatters.
template <typename Row>
std::vector<Row> first_rows(const std::vector<const Row*>& picked, size_t limit) {
  std::vector<Row> rows;
  // A limit above the number of matches takes them all; a limit of 0 gives an empty list.
  const size_t n = std::min(limit, picked.size());
  rows.reserve(n);
  for (size_t i = 0; i < n; ++i) rows.push_back(*picked[i]);
  return rows;
}

// Gives rows without a colony a translated group label of their own, so they aren't counted under
// colony 0.
std::string plain_or_absent(const Localiser& localiser, const std::optional<uint32_t>& n) {
  return n ? std::to_string(*n) : std::string(localiser.translate(keys::COMMON_ABSENT.key));
}

// Colony is the fallback: a selector other than `stage` or `alate` also groups by colony id.
std::string group_label(const BroodRow& row, std::string_view selector,
                        const Localiser& localiser) {
  if (selector == "stage") return std::string(brood_stage_text(localiser, row.stage));
  if (selector == "alate") return std::string(yes_no_text(localiser, row.alate));
  return std::to_string(row.colony_id);
}
// Predators have a single grouping, so the selector is ignored and the kind is used whatever was
// typed.
std::string group_label(const PredatorRow& row, std::string_view, const Localiser& localiser) {
  return std::string(predator_kind_text(localiser, row.kind));
}
// Kind is the fallback for a selector other than `origin` or `claimant`.
std::string group_label(const ItemRow& row, std::string_view selector, const Localiser& localiser) {
  if (selector == "origin") return plain_or_absent(localiser, row.origin_colony);
  if (selector == "claimant") return plain_or_absent(localiser, row.claimant_colony);
  return std::string(item_kind_text(localiser, row.kind));
}

// This overload and the two below give the family formatters one name, so that `answer_entities`
// can call them by row type. A new family needs its own here and a `group_label` as well.
std::string format_rows(std::span<const BroodRow> rows, size_t limit, const Localiser& l) {
  return format_brood_rows(rows, limit, l);
}
std::string format_rows(std::span<const PredatorRow> rows, size_t limit, const Localiser& l) {
  return format_predator_rows(rows, limit, l);
}
std::string format_rows(std::span<const ItemRow> rows, size_t limit, const Localiser& l) {
  return format_item_rows(rows, limit, l);
}

// The order of the tests sets which stage wins when several were typed: count, then role, class,
// lineage, colony, then chart, and the plain list last. `group colony` with `count` therefore
// gives just the count.
TerminalReply answer_ants(const command::TerminalCommand& command, const command::QuerySpec& query,
                          const records::FrameSnapshot& frame, const Localiser& localiser) {
  const StageSettings s = scan_stages(query.stages, true);
  const std::vector<const AntView*> ants = working_list(
      records::rows(frame.ants), [](const AntView&) { return true; }, query.predicates, s.sort_key,
      ANT_FIELDS);
  std::string body;
  // Counts every match. The limit applies only to the plain list, so `limit 5` with `count` can
  // still answer 200.
  if (s.count) {
    body = ant_count_text(ants.size(), localiser);
  } else if (s.by_role) {
    body = group_ants_by_role(AntRows(ants), localiser);
  } else if (s.by_class) {
    body = group_ants_by_class(AntRows(ants), localiser);
  } else if (s.by_lineage) {
    body = group_ants_by_lineage(AntRows(ants), localiser);
  } else if (s.by_colony) {
    body = group_ants_by_colony(AntRows(ants), localiser);
  } else if (s.chart) {
    body = energy_distribution(AntRows(ants), localiser);
  } else {
    body = format_ant_rows(first_rows(ants, s.limit), s.limit, localiser);
  }
  TerminalReply reply;
  reply.canonical = command.fmt();
  reply.severity = records::ReplySeverity::Informational;
  // An empty body is the sign for no matches, so a formatter that returned text for zero rows
  // would bypass this reply.
  if (body.empty()) {
    reply.title = localiser.translate(keys::TERMINAL_QUERY_NO_MATCHES.key);
    reply.body = localiser.translate(keys::TERMINAL_QUERY_NO_MATCHES_BODY.key);
  } else {
    reply.title = localiser.translate(keys::TERMINAL_QUERY_ANTS.key);
    reply.body = std::move(body);
  }
  return reply;
}

// The shared path for all families but ants. Count wins over group and group over the list; a
// chart stage has no effect here. `keep` and `fields` must fit the same row type, which the
// template parameters enforce.
template <typename Row, size_t N, typename Keep>
TerminalReply answer_entities(const command::TerminalCommand& command,
                              const command::QuerySpec& query, std::span<const Row> rows, Keep keep,
                              const FieldAccess<Row> (&fields)[N], keys::MessageKey title,
                              keys::MessageKey subject, const Localiser& localiser) {
  const StageSettings s = scan_stages(query.stages, false);
  const std::vector<const Row*> kept =
      working_list(rows, keep, query.predicates, s.sort_key, fields);
  std::string body;
  if (s.count) {
    body = entity_count_text(kept.size(), subject, localiser);
  } else if (s.group) {
    GroupCounts groups;
    // Groups are keyed by the displayed label, so rows whose translated labels read the same are
    // counted together. All matches are counted, whatever the limit.
    for (const Row* row : kept) ++groups[group_label(*row, *s.group, localiser)];
    body = format_group_count_rows(groups, localiser);
  } else {
    // The vector of copies is a temporary that lives until this statement ends, long enough for
    // the formatter. Keeping the span in a variable first would leave it dangling.
    body = format_rows(std::span<const Row>(first_rows(kept, s.limit)), s.limit, localiser);
  }
  return finish_query_reply(command, std::move(body), title, subject, localiser);
}

// Lists the food kinds by name, so a new edible kind stays out of food queries until it is added
// here.
bool is_food(const ItemRow& row) {
  return row.kind == sim::ItemKind::FoodSeed || row.kind == sim::ItemKind::FoodInsect ||
         row.kind == sim::ItemKind::Honeydew;
}
bool is_corpse(const ItemRow& row) { return row.kind == sim::ItemKind::Corpse; }
// The filter for families that take all rows of their table.
template <typename Row>
bool every_row(const Row&) {
  return true;
}

}  // namespace

// The caller must pass a query command; anything else is a programming error and goes to `fatal`,
// not to a reply.
TerminalReply run_query(const command::TerminalCommand& command,
                        const records::FrameSnapshot& frame, const Localiser& localiser) {
  const auto* payload = command.get<command::QueryCommand>();
  if (payload == nullptr) fatal("the query view answers query commands only");
  const command::QuerySpec& query = payload->query;
  switch (query.family) {
    case TargetKind::Ant:
      return answer_ants(command, query, frame, localiser);
    case TargetKind::Brood:
      return answer_entities(command, query, records::rows(frame.brood), every_row<BroodRow>,
                             BROOD_FIELDS, keys::TERMINAL_QUERY_BROOD,
                             keys::TERMINAL_QUERY_SUBJECT_BROOD, localiser);
    case TargetKind::Predator:
      return answer_entities(command, query, records::rows(frame.predators), every_row<PredatorRow>,
                             PREDATOR_FIELDS, keys::TERMINAL_QUERY_PREDATORS,
                             keys::TERMINAL_QUERY_SUBJECT_PREDATORS, localiser);
    // Food, corpse and item queries read the same rows through the same field table and differ
    // only in the filter and titles, so a change to `ITEM_FIELDS` reaches all three.
    case TargetKind::Food:
      return answer_entities(command, query, records::rows(frame.items), is_food, ITEM_FIELDS,
                             keys::TERMINAL_QUERY_FOOD, keys::TERMINAL_QUERY_SUBJECT_FOOD,
                             localiser);
    case TargetKind::Corpse:
      return answer_entities(command, query, records::rows(frame.items), is_corpse, ITEM_FIELDS,
                             keys::TERMINAL_QUERY_CORPSES, keys::TERMINAL_QUERY_SUBJECT_CORPSES,
                             localiser);
    case TargetKind::Item:
      return answer_entities(command, query, records::rows(frame.items), every_row<ItemRow>,
                             ITEM_FIELDS, keys::TERMINAL_QUERY_ITEMS,
                             keys::TERMINAL_QUERY_SUBJECT_ITEMS, localiser);
    // These targets have no rows to query here and get the warning below, which still carries the
    // command's canonical text.
    case TargetKind::Chamber:
    case TargetKind::Queen:
    case TargetKind::Entity:
    case TargetKind::None:
      break;
  }
  return TerminalReply{
      std::string(localiser.translate(keys::TERMINAL_QUERY_UNAVAILABLE.key)),
      std::string(localiser.translate(keys::TERMINAL_QUERY_UNSUPPORTED_SUBJECT_BODY.key)),
      command.fmt(), records::ReplySeverity::Warning};
}

}  // namespace velmora::app
