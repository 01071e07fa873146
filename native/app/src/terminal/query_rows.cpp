/*
 * Turns frame rows and counts into localised text. Enumeration values pass through key tables to a
 * translated label, listings share one template that cuts at the limit and joins the lines, and
 * groupings count into an ordered map before printing it in map order. Nothing is kept between
 * calls, so the result depends only on the arguments and the localiser. An empty string means that
 * no row was there to show, and finish_query_reply relies on that to choose the no-matches texts.
 */
#include "query_rows.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "numeric.h"

namespace velmora::app {

namespace {

namespace keys = localisation::keys;
using localisation::Localiser;
using localisation::MessageArg;
using records::AntView;

// Label keys indexed by the enumeration's byte.
constexpr std::array ANT_CLASS_KEYS = {
    keys::ANT_CLASS_QUEEN,
    keys::ANT_CLASS_NURSE_WORKER,
    keys::ANT_CLASS_BUILDER_WORKER,
    keys::ANT_CLASS_FORAGER_WORKER,
    keys::ANT_CLASS_SOLDIER_WORKER,
    keys::ANT_CLASS_VENTILATION_WORKER,
    keys::ANT_CLASS_SANITATION_WORKER,
    keys::ANT_CLASS_CARE_WORKER,
};
// Stops the build when the enumeration and the table differ in length. It cannot see order: two
// swapped entries still compile and give both classes the wrong label, so a new entry must go at
// the position of its enumerator's value.
static_assert(ANT_CLASS_KEYS.size() == sim::enum_count<records::AntClass>);

constexpr std::array ANT_ROLE_KEYS = {keys::ANT_ROLE_NURSE, keys::ANT_ROLE_BUILDER,
                                      keys::ANT_ROLE_FORAGER, keys::ANT_ROLE_SOLDIER};
static_assert(ANT_ROLE_KEYS.size() == sim::enum_count<sim::AntRole>);

// Position is the only link between an activity and its text, so this list has to follow the
// declaration order of sim::Activity.
constexpr std::array ACTIVITY_KEYS = {
    keys::ANT_ACTIVITY_IDLE,           keys::ANT_ACTIVITY_WANDER,
    keys::ANT_ACTIVITY_SURFACE_SEARCH, keys::ANT_ACTIVITY_FEED,
    keys::ANT_ACTIVITY_RETURN_HOME,    keys::ANT_ACTIVITY_UNLOAD,
    keys::ANT_ACTIVITY_FIND_BROOD,     keys::ANT_ACTIVITY_CARRY_BROOD,
    keys::ANT_ACTIVITY_PLACE_BROOD,    keys::ANT_ACTIVITY_FEED_LARVA,
    keys::ANT_ACTIVITY_FIND_DIG_SITE,  keys::ANT_ACTIVITY_DIG,
    keys::ANT_ACTIVITY_CARRY_SPOIL,    keys::ANT_ACTIVITY_FIND_CORPSE,
    keys::ANT_ACTIVITY_CARRY_CORPSE,   keys::ANT_ACTIVITY_VENTILATE,
    keys::ANT_ACTIVITY_HYGIENE,        keys::ANT_ACTIVITY_ALLOGROOMING,
};
static_assert(ACTIVITY_KEYS.size() == sim::enum_count<sim::Activity>);

// These keys are legend entries rather than texts of the query itself, so rewording a legend entry
// also rewords the predator rows.
constexpr std::array PREDATOR_KIND_KEYS = {keys::LEGEND_ENTRY_GROUND_BEETLE,
                                           keys::LEGEND_ENTRY_WOLF_SPIDER,
                                           keys::LEGEND_ENTRY_GREEN_WOODPECKER};
static_assert(PREDATOR_KIND_KEYS.size() == sim::enum_count<sim::PredatorKind>);

constexpr std::array BROOD_STAGE_KEYS = {keys::BROOD_STAGE_EGG, keys::BROOD_STAGE_LARVA,
                                         keys::BROOD_STAGE_PUPA};
static_assert(BROOD_STAGE_KEYS.size() == sim::enum_count<sim::BroodStage>);

constexpr std::array ITEM_KIND_KEYS = {
    keys::TERMINAL_INSPECT_ITEM_SEED,       keys::TERMINAL_INSPECT_ITEM_INSECT,
    keys::TERMINAL_INSPECT_ITEM_APHID,      keys::TERMINAL_INSPECT_ITEM_CORPSE,
    keys::TERMINAL_INSPECT_ITEM_UPGRADE,    keys::TERMINAL_INSPECT_ITEM_ALATE_QUEEN,
    keys::TERMINAL_INSPECT_ITEM_ALATE_MALE,
};
static_assert(ITEM_KIND_KEYS.size() == sim::enum_count<sim::ItemKind>);

// Shared lookup behind the public label functions. E may be any of the enumerations, since only
// its numeric value is used, and N comes from the table, so the bound always fits the table passed
// in.
template <typename E, size_t N>
std::string_view label(const Localiser& localiser, const std::array<keys::MessageKey, N>& table,
                       E value) {
  // The conversion to an unsigned index means one comparison is enough: a negative value would
  // become a huge index and fail i < N as well.
  const auto i = static_cast<size_t>(value);
  return localiser.translate(i < N ? table[i].key : keys::COMMON_ABSENT.key);
}

// Tells a missing value from a zero one: an optional holding 0 prints "0", and only an empty
// optional gives the absent text.
std::string count_or_absent(const Localiser& localiser, const std::optional<uint32_t>& n) {
  return n ? plain(*n) : std::string(localiser.translate(keys::COMMON_ABSENT.key));
}

// Lines joined by line feeds, none after the last.
class LineJoiner {
 public:
  // The separator goes before a line, never after it, which is what keeps the end of the text free
  // of a line feed. The flag, not text_.empty(), decides, so an empty first line still counts as a
  // line: adding "" and then "a" gives a line feed followed by "a".
  void add(std::string_view line) {
    if (!empty_) text_ += '\n';
    text_ += line;
    empty_ = false;
  }
  // Moves the text out and does not reset the flag, so call it once, after the last add.
  std::string take() { return std::move(text_); }

 private:
  std::string text_;
  bool empty_ = true;
};

// Common body of the four row listings: the caller supplies a function that turns one row into one
// line. No rows or a limit of 0 gives an empty string.
template <typename Row, typename Format>
std::string format_rows(std::span<const Row> rows, size_t limit, Format format) {
  LineJoiner lines;
  // span::first requires a count no larger than the span, so the limit is cut to the row count
  // first: a limit of 20 over 3 rows takes 3.
  for (const Row& row : rows.first(std::min(limit, rows.size()))) lines.add(format(row));
  return lines.take();
}

// Counts ants under their translated label, so both the grouping and the line order depend on the
// active language. The ants are read once and in place; only the labels are copied.
template <typename Label>
std::string group_by_text(AntRows ants, const Localiser& localiser, Label label_of) {
  GroupCounts groups;
  // The label is copied into a string because the map must own its keys. A label seen for the
  // first time starts at 0 before the increment.
  for (size_t i = 0; i < ants.size(); ++i) ++groups[std::string(label_of(ants[i]))];
  return format_group_count_rows(groups, localiser);
}

// Counts ants under a number and prints one line per number that occurs. Keying the map by the
// integer rather than its text is what gives numeric order. The caller passes the row message and
// the name of its number placeholder, so colonies and lineages share this code.
template <typename Number>
std::string group_by_number(AntRows ants, const Localiser& localiser, keys::MessageKey row_key,
                            std::string_view number_name, Number number_of) {
  std::map<uint32_t, uint64_t> groups;
  for (size_t i = 0; i < ants.size(); ++i) ++groups[number_of(ants[i])];
  LineJoiner lines;
  for (const auto& [number, count] : groups) {
    // The number is an identifier and stays plain, while the count is formatted for the locale:
    // 1200 ants of colony 1200 can show as 1,200 beside 1200.
    const std::string n = plain(number);
    const std::string c = localiser.format_integer(count);
    lines.add(localiser.translate_with(row_key.key, {{number_name, n}, {"count", c}}));
  }
  return lines.take();
}

// Tied to two other places: the factor 5.0f in energy_bucket and the step of 20 in the labels of
// energy_distribution. All three must change together.
constexpr size_t ENERGY_BUCKETS = 5;

// The integer part of min(max(energy, 0), 0.999) x 5 in 32-bit arithmetic, so a full tank
// shares the top bucket with 0.8. NaN fails both comparisons and would pass through the clamp,
// so it is placed first.
size_t energy_bucket(float energy) {
  if (std::isnan(energy)) return 0;
  // For example, -0.2 becomes 0 and lands in bucket 0, 0.39 gives 1.95 and bucket 1, and 1.0
  // becomes 0.999, gives 4.995 and lands in bucket 4.
  const float clamped = std::min(std::max(energy, 0.0f), 0.999f);
  // The result indexes an array of ENERGY_BUCKETS counters, so the last min keeps it inside the
  // array whatever the multiplication rounds to.
  return std::min<size_t>(sat_cast<uint32_t>(clamped * 5.0f), ENERGY_BUCKETS - 1);
}

}  // namespace

// This and the label functions below pass on the localiser's text as a view. Code that keeps the
// text, as group_by_text does for its map keys, makes its own string.
std::string_view ant_class_text(const Localiser& localiser, records::AntClass c) {
  return label(localiser, ANT_CLASS_KEYS, c);
}
std::string_view ant_role_text(const Localiser& localiser, sim::AntRole role) {
  return label(localiser, ANT_ROLE_KEYS, role);
}
std::string_view activity_text(const Localiser& localiser, sim::Activity activity) {
  return label(localiser, ACTIVITY_KEYS, activity);
}
std::string_view predator_kind_text(const Localiser& localiser, sim::PredatorKind kind) {
  return label(localiser, PREDATOR_KIND_KEYS, kind);
}
std::string_view brood_stage_text(const Localiser& localiser, sim::BroodStage stage) {
  return label(localiser, BROOD_STAGE_KEYS, stage);
}
std::string_view item_kind_text(const Localiser& localiser, sim::ItemKind kind) {
  return label(localiser, ITEM_KIND_KEYS, kind);
}
std::string_view yes_no_text(const Localiser& localiser, bool yes) {
  return localiser.translate(yes ? keys::COMMON_YES.key : keys::COMMON_NO.key);
}

std::string format_percent(const Localiser& localiser, float fraction) {
  // The fraction is not clamped here, so 0.5 shows as 50 and a value of 1.2 would show as 120. The
  // percent sign is not added either; it has to come from the message around the number.
  return localiser.format_signed(static_cast<double>(fraction) * 100.0, 0);
}

// Builds every number as text first and then fills one message per ant. The locals live until the
// message is built, so the arguments can refer to them.
std::string format_ant_rows(std::span<const AntView> ants, size_t limit,
                            const Localiser& localiser) {
  return format_rows(ants, limit, [&](const AntView& ant) {
    // Generation comes before index, so generation 3 at index 17 reads 3:17. Both parts are plain
    // digits, because a grouped number would make the id unfit to be typed or compared.
    const std::string id = plain(ant.id.generation) + ":" + plain(ant.id.index);
    const std::string colony = plain(ant.colony_id);
    const std::string health = format_percent(localiser, ant.health);
    const std::string immune = format_percent(localiser, ant.immune_reserve);
    const std::string bioburden = format_percent(localiser, ant.bioburden);
    const std::string energy = format_percent(localiser, ant.energy);
    const std::string hydration = format_percent(localiser, ant.hydration);
    // Unlike the fractions above, boldness is shown as the number itself with two decimals, not as
    // a percentage.
    const std::string boldness = localiser.format_signed(static_cast<double>(ant.boldness), 2);
    const std::string lineage = plain(ant.lineage_id);
    const std::string age = localiser.format_integer(ant.age_ticks);
    const std::string lifespan = localiser.format_integer(ant.lifespan_ticks);
    const std::string food_memory = localiser.format_integer(ant.food_hint_ticks);
    const std::string water_memory = localiser.format_integer(ant.water_hint_ticks);
    // The names on the left must match the placeholders in the translated message, so renaming one
    // means changing the message texts as well.
    return localiser.translate_with(keys::TERMINAL_QUERY_ANT_ROW.key,
                                    {{"id", id},
                                     {"colony", colony},
                                     {"class", ant_class_text(localiser, ant.ant_class)},
                                     {"role", ant_role_text(localiser, ant.role)},
                                     {"activity", activity_text(localiser, ant.activity)},
                                     {"health", health},
                                     {"immune", immune},
                                     {"bioburden", bioburden},
                                     {"energy", energy},
                                     {"hydration", hydration},
                                     {"boldness", boldness},
                                     {"lineage", lineage},
                                     {"age", age},
                                     {"lifespan", lifespan},
                                     {"food_memory", food_memory},
                                     {"water_memory", water_memory}});
  });
}

std::string format_brood_rows(std::span<const records::BroodRow> brood, size_t limit,
                              const Localiser& localiser) {
  return format_rows(brood, limit, [&](const records::BroodRow& row) {
    const std::string id = plain(row.id);
    const std::string colony = plain(row.colony_id);
    const std::string x = plain(row.tile.x);
    const std::string y = plain(row.tile.y);
    const std::string condition = format_percent(localiser, row.condition);
    // Care debt is printed as plain digits, unlike the tick counts of ants and predators, which
    // are grouped by the locale.
    const std::string care_debt = plain(row.care_debt_ticks);
    return localiser.translate_with(keys::TERMINAL_QUERY_BROOD_ROW.key,
                                    {{"id", id},
                                     {"colony", colony},
                                     {"stage", brood_stage_text(localiser, row.stage)},
                                     {"x", x},
                                     {"y", y},
                                     {"condition", condition},
                                     {"care_debt", care_debt},
                                     {"alate", yes_no_text(localiser, row.alate)}});
  });
}

std::string format_predator_rows(std::span<const records::PredatorRow> predators, size_t limit,
                                 const Localiser& localiser) {
  return format_rows(predators, limit, [&](const records::PredatorRow& row) {
    const std::string id = plain(row.id);
    const std::string x = plain(row.tile.x);
    const std::string y = plain(row.tile.y);
    const std::string hp = localiser.format_integer(row.hp);
    const std::string age = localiser.format_integer(row.age_ticks);
    return localiser.translate_with(keys::TERMINAL_QUERY_PREDATOR_ROW.key,
                                    {{"id", id},
                                     {"kind", predator_kind_text(localiser, row.kind)},
                                     {"x", x},
                                     {"y", y},
                                     {"hp", hp},
                                     {"age", age}});
  });
}

std::string format_item_rows(std::span<const records::ItemRow> items, size_t limit,
                             const Localiser& localiser) {
  return format_rows(items, limit, [&](const records::ItemRow& row) {
    const std::string id = plain(row.id);
    const std::string x = plain(row.tile.x);
    const std::string y = plain(row.tile.y);
    // Rebuilt as an optional of uint32_t, the type count_or_absent takes. An item without units
    // stays empty and so reads as absent, not as 0.
    const std::optional<uint32_t> units =
        row.units ? std::optional<uint32_t>(*row.units) : std::nullopt;
    const std::string quantity = count_or_absent(localiser, units);
    const std::string lineage = count_or_absent(localiser, row.lineage);
    const std::string claimant = count_or_absent(localiser, row.claimant_colony);
    const std::string origin = count_or_absent(localiser, row.origin_colony);
    const std::string decay = format_percent(localiser, row.decay);
    return localiser.translate_with(keys::TERMINAL_QUERY_ITEM_ROW.key,
                                    {{"id", id},
                                     {"kind", item_kind_text(localiser, row.kind)},
                                     {"x", x},
                                     {"y", y},
                                     {"quantity", quantity},
                                     {"lineage", lineage},
                                     {"claimant", claimant},
                                     {"origin", origin},
                                     {"decay", decay}});
  });
}

// Takes finished counts, so callers can fill the map from any source. An empty map gives an empty
// string.
std::string format_group_count_rows(const GroupCounts& groups, const Localiser& localiser) {
  LineJoiner lines;
  for (const auto& [label_text, count] : groups) {
    const std::string c = localiser.format_integer(count);
    lines.add(localiser.translate_with(keys::TERMINAL_QUERY_GROUP_ROW.key,
                                       {{"label", label_text}, {"count", c}}));
  }
  return lines.take();
}

// The label function decides the grouping, and it captures the localiser because the group key is
// the translated text, not the role value.
std::string group_ants_by_role(AntRows ants, const Localiser& localiser) {
  return group_by_text(ants, localiser,
                       [&](const AntView& ant) { return ant_role_text(localiser, ant.role); });
}

std::string group_ants_by_class(AntRows ants, const Localiser& localiser) {
  return group_by_text(ants, localiser, [&](const AntView& ant) {
    return ant_class_text(localiser, ant.ant_class);
  });
}

// Needs no label lookup, as the colony number is itself the group key. Colonies without an ant in
// the selection get no line.
std::string group_ants_by_colony(AntRows ants, const Localiser& localiser) {
  return group_by_number(ants, localiser, keys::TERMINAL_QUERY_COLONY_ROW, "colony",
                         [](const AntView& ant) { return ant.colony_id; });
}

std::string group_ants_by_lineage(AntRows ants, const Localiser& localiser) {
  return group_by_number(ants, localiser, keys::TERMINAL_QUERY_LINEAGE_ROW, "lineage",
                         [](const AntView& ant) { return ant.lineage_id; });
}

// Fills a fixed array instead of a map, so empty ranges keep their line and the order is from low
// to high. The text is never empty, even for no ants, so it cannot be mistaken for a query without
// matches.
std::string energy_distribution(AntRows ants, const Localiser& localiser) {
  std::array<uint64_t, ENERGY_BUCKETS> counts{};
  for (size_t i = 0; i < ants.size(); ++i) ++counts[energy_bucket(ants[i].energy)];
  LineJoiner lines;
  for (size_t b = 0; b < ENERGY_BUCKETS; ++b) {
    // Bucket 3, for example, is labelled 60-79%. The labels are whole percentages, but the ranges
    // have no gaps: an energy of 0.795 gives 3.975 and counts in bucket 3.
    lines.add(localiser.format_integer(20 * b) + "-" + localiser.format_integer(20 * b + 19) +
              "%: " + localiser.format_integer(counts[b]));
  }
  return lines.take();
}

std::string ant_count_text(uint64_t count, const Localiser& localiser) {
  const std::string c = localiser.format_integer(count);
  // The raw count selects the plural form, while the formatted text is only what gets displayed.
  // Selecting from the text would fail once it holds grouping marks.
  return localiser.translate_plural(keys::TERMINAL_QUERY_COUNT.stem, count, {{"count", c}});
}

std::string entity_count_text(uint64_t count, keys::MessageKey subject,
                              const Localiser& localiser) {
  const std::string c = localiser.format_integer(count);
  // The subject is translated on its own and inserted as it stands, so its text must fit into the
  // plural sentence of each language.
  return localiser.translate_plural(keys::TERMINAL_QUERY_ENTITY_COUNT.stem, count,
                                    {{"count", c}, {"subject", localiser.translate(subject.key)}});
}

// An empty body is the only sign of no matches, so a count of zero must arrive as a sentence to be
// shown under the family title.
records::TerminalReply finish_query_reply(const command::TerminalCommand& command, std::string body,
                                          keys::MessageKey title, keys::MessageKey subject,
                                          const Localiser& localiser) {
  records::TerminalReply reply;
  reply.canonical = command.fmt();
  // Set before the branch because finding nothing is also a normal answer, neither a warning nor
  // an error.
  reply.severity = records::ReplySeverity::Informational;
  if (body.empty()) {
    reply.title = localiser.translate(keys::TERMINAL_QUERY_NO_MATCHES.key);
    reply.body = localiser.translate_with(keys::TERMINAL_QUERY_NO_MATCHES_SUBJECT_BODY.key,
                                          {{"subject", localiser.translate(subject.key)}});
  } else {
    reply.title = localiser.translate(title.key);
    reply.body = std::move(body);
  }
  return reply;
}

// Returns the lines separately and leaves joining them to the caller. An empty list of rivals
// gives an empty vector.
std::vector<std::string> format_rival_item(std::span<const sim::ColonySetup> rivals,
                                           const Localiser& localiser) {
  // Looked up once before the loop, since every line names the same species; it is fixed here and
  // not read from the rival's setup.
  const std::string species =
      localisation::species_display_name(localiser, sim::fmt_name(sim::Species::LasiusNiger));
  std::vector<std::string> lines;
  lines.reserve(rivals.size());
  for (size_t i = 0; i < rivals.size(); ++i) {
    // The number shown is the position in the list, so reordering the rivals renumbers them.
    const std::string index = plain(i);
    const std::string x = plain(rivals[i].nest_x);
    const std::string y = plain(rivals[i].nest_y);
    lines.push_back(
        localiser.translate_with(keys::TERMINAL_SETUP_RIVAL_ITEM.key,
                                 {{"index", index}, {"species", species}, {"x", x}, {"y", y}}));
  }
  return lines;
}

}  // namespace velmora::app
