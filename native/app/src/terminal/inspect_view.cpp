/*
 * Turns an inspect command and a frame snapshot into one text card. inspect_view chooses by the
 * form of the subject: a tile goes to inspect_tile_body, an entity goes through entity_body to the
 * inspect function for its kind, and a word gets the text on supported targets. The entity
 * functions parse the id, search the frame's rows and fill a message through a card function, with
 * separate texts for an id that does not read and a row that is not there. Values come from the
 * frame passed in, so a card describes the moment of that snapshot.
 */
#include "inspect_view.h"

#include <utility>

#include "core/enums.h"
#include "fatal.h"
#include "message_keys.h"
#include "number_readers.h"
#include "overloaded.h"
#include "pixel_tile.h"
#include "query_rows.h"

namespace velmora::app {

namespace {

namespace keys = localisation::keys;
using command::TargetKind;
using localisation::Localiser;
using localisation::OwnedMessageArg;

// Indexed by the numeric value of sim::TileMaterial, so the entries must stand in the order of the
// enumeration. The assertion below notices a changed count but not a changed order.
constexpr std::array<std::string_view, 10> MATERIAL_KEYS = {
    keys::TILE_MATERIAL_AIR.key,     keys::TILE_MATERIAL_GRASS.key,
    keys::TILE_MATERIAL_TOPSOIL.key, keys::TILE_MATERIAL_SUBSOIL.key,
    keys::TILE_MATERIAL_CLAY.key,    keys::TILE_MATERIAL_SAND.key,
    keys::TILE_MATERIAL_STONE.key,   keys::TILE_MATERIAL_TUNNEL.key,
    keys::TILE_MATERIAL_CHAMBER.key, keys::TILE_MATERIAL_WATER.key};
static_assert(MATERIAL_KEYS.size() == sim::enum_count<sim::TileMaterial>);

// In recent-event kind order; any other kind reads as a plain "event".
constexpr std::array<std::string_view, 4> RECENT_KEYS = {
    keys::TERMINAL_INSPECT_EVENT_EXPOSURE.key, keys::TERMINAL_INSPECT_EVENT_IMPAIRED.key,
    keys::TERMINAL_INSPECT_EVENT_RECOVERED.key, keys::TERMINAL_INSPECT_EVENT_REASSIGNED.key};

// Frames carry only materials of the enumeration; one outside would be a broken frame.
std::string material_text(sim::TileMaterial material, const Localiser& loc) {
  const auto i = static_cast<size_t>(material);
  if (i >= MATERIAL_KEYS.size()) fatal("frame value outside its enumeration");
  return std::string(loc.translate(MATERIAL_KEYS[i]));
}

std::string text(const keys::MessageKey& key, const Localiser& loc) {
  return std::string(loc.translate(key.key));
}

std::string fixed(float value, size_t decimals, const Localiser& loc) {
  return loc.format_signed(static_cast<double>(value), decimals);
}

// A null pointer reads as an empty name. The view borrows the shared string, so it must be used
// while the row still holds it.
std::string_view species_of(const std::shared_ptr<const std::string>& species) {
  return species ? std::string_view(*species) : std::string_view();
}

// Scans from the front and returns a pointer into the caller's rows, or null when no id matches.
// The pointer is good only as long as the storage behind the span.
template <class Row>
const Row* find_row(std::span<const Row> rows, uint32_t id) {
  for (const Row& row : rows)
    if (row.id == id) return &row;
  return nullptr;
}

// Ids, the lineage and tile coordinates are written with plain, while counts and measures go
// through the localiser's own formats.
std::string ant_card(const records::AntView& ant, uint64_t tick, uint8_t tile_size_px,
                     const Localiser& loc) {
  // Generation comes first: generation 3 with index 17 is shown as "3:17".
  const std::string id = plain(ant.id.generation) + ":" + plain(ant.id.index);
  std::string recent;
  for (const std::string& line : format_recent_events(ant.recent_events, tick, loc)) {
    // The separator is added only once some text stands before it, so the list neither starts nor
    // ends with one.
    if (!recent.empty()) recent += loc.translate(keys::COMMON_DETAIL_SEPARATOR.key);
    recent += line;
  }
  // No line comes back when the event slots are all empty, and the card then says that none are
  // recorded.
  if (recent.empty()) recent = text(keys::TERMINAL_INSPECT_NONE_RECORDED, loc);
  std::string dig_target = ant.dig_target
                               ? plain(ant.dig_target->x) + "," + plain(ant.dig_target->y)
                               : text(keys::WIZARD_SUMMARY_NONE, loc);

  // The names must match the placeholders of the ant message. The position appears twice: x and y
  // are pixels with one decimal, and tile_x and tile_y are the same point converted with the
  // frame's tile size.
  const OwnedMessageArg args[] = {
      {"id", id},
      {"colony", plain(ant.colony_id)},
      {"species", localisation::species_display_name(loc, species_of(ant.species))},
      {"class", std::string(ant_class_text(loc, ant.ant_class))},
      {"caste",
       text(ant.is_queen ? keys::TERMINAL_INSPECT_CASTE_QUEEN : keys::TERMINAL_INSPECT_CASTE_WORKER,
            loc)},
      {"role", std::string(ant_role_text(loc, ant.role))},
      {"activity", std::string(activity_text(loc, ant.activity))},
      {"health", format_percent(loc, ant.health)},
      {"immune", format_percent(loc, ant.immune_reserve)},
      {"bioburden", format_percent(loc, ant.bioburden)},
      {"energy", format_percent(loc, ant.energy)},
      {"hydration", format_percent(loc, ant.hydration)},
      {"crop", loc.format_integer(ant.crop)},
      {"starving", loc.format_integer(ant.starving_ticks)},
      {"dehydrated", loc.format_integer(ant.dehydrated_ticks)},
      {"rest", loc.format_integer(ant.rest_ticks_left)},
      {"boldness", fixed(ant.boldness, 2, loc)},
      {"lineage", plain(ant.lineage_id)},
      {"age", loc.format_integer(ant.age_ticks)},
      {"lifespan", loc.format_integer(ant.lifespan_ticks)},
      {"x", fixed(ant.position_px.x, 1, loc)},
      {"y", fixed(ant.position_px.y, 1, loc)},
      {"tile_x", plain(pixel_to_tile(ant.position_px.x, tile_size_px))},
      {"tile_y", plain(pixel_to_tile(ant.position_px.y, tile_size_px))},
      {"brood", std::string(yes_no_text(loc, ant.carrying_brood))},
      {"corpse", std::string(yes_no_text(loc, ant.carrying_corpse))},
      {"food_memory", loc.format_integer(ant.food_hint_ticks)},
      {"water_memory", loc.format_integer(ant.water_hint_ticks)},
      {"dig_target", std::move(dig_target)},
      {"recent", std::move(recent)},
  };
  return loc.translate_owned_args(keys::TERMINAL_INSPECT_ANT_BODY.key, args);
}

std::string brood_card(const records::BroodRow& brood, const Localiser& loc) {
  // The stage picks a pair of messages and alate picks within it, so a larva that is not alate
  // gets the worker larva text. Whatever is neither egg nor larva is treated as a pupa, so a new
  // stage would need a branch of its own here.
  const keys::MessageKey& class_key =
      brood.stage == sim::BroodStage::Egg ? (brood.alate ? keys::TERMINAL_INSPECT_BROOD_ALATE_EGG
                                                         : keys::TERMINAL_INSPECT_BROOD_WORKER_EGG)
      : brood.stage == sim::BroodStage::Larva
          ? (brood.alate ? keys::TERMINAL_INSPECT_BROOD_ALATE_LARVA
                         : keys::TERMINAL_INSPECT_BROOD_WORKER_LARVA)
          : (brood.alate ? keys::TERMINAL_INSPECT_BROOD_ALATE_PUPA
                         : keys::TERMINAL_INSPECT_BROOD_WORKER_PUPA);
  const OwnedMessageArg args[] = {
      {"id", plain(brood.id)},
      {"colony", plain(brood.colony_id)},
      {"class", text(class_key, loc)},
      {"stage", std::string(brood_stage_text(loc, brood.stage))},
      {"reproductive", std::string(yes_no_text(loc, brood.alate))},
      {"condition", format_percent(loc, brood.condition)},
      {"care_debt", loc.format_integer(brood.care_debt_ticks)},
      {"x", plain(brood.tile.x)},
      {"y", plain(brood.tile.y)},
  };
  return loc.translate_owned_args(keys::TERMINAL_INSPECT_BROOD_BODY.key, args);
}

std::string item_card(const records::ItemRow& item, const Localiser& loc) {
  // The three optional parts are translated as fragments of their own and stay empty when their
  // data is absent, so the item message can name them unconditionally. Inheritance needs both
  // lineage and boldness; either one alone prints nothing.
  std::string inheritance;
  if (item.lineage && item.boldness)
    inheritance = loc.translate_owned_args(
        keys::TERMINAL_INSPECT_ITEM_INHERITANCE.key,
        {{"lineage", plain(*item.lineage)}, {"boldness", fixed(*item.boldness, 2, loc)}});
  std::string claim;
  if (item.claimant_colony)
    claim = loc.translate_owned_args(keys::TERMINAL_INSPECT_ITEM_CLAIM.key,
                                     {{"colony", plain(*item.claimant_colony)}});
  // Origin and claim are independent: an item may show both, one or neither.
  std::string origin;
  if (item.origin_colony)
    origin = loc.translate_owned_args(keys::TERMINAL_INSPECT_ITEM_ORIGIN.key,
                                      {{"colony", plain(*item.origin_colony)}});
  const OwnedMessageArg args[] = {
      {"id", plain(item.id)},
      {"class", std::string(item_kind_text(loc, item.kind))},
      {"x", plain(item.tile.x)},
      {"y", plain(item.tile.y)},
      {"inheritance", std::move(inheritance)},
      {"claim", std::move(claim)},
      {"origin", std::move(origin)},
  };
  return loc.translate_owned_args(keys::TERMINAL_INSPECT_ITEM_BODY.key, args);
}

// The signature must stay in step with the other row cards, because row_card calls each of them as
// card(row, loc).
std::string predator_card(const records::PredatorRow& predator, const Localiser& loc) {
  const OwnedMessageArg args[] = {
      {"id", plain(predator.id)},
      {"kind", std::string(predator_kind_text(loc, predator.kind))},
      {"x", plain(predator.tile.x)},
      {"y", plain(predator.tile.y)},
      {"hp", loc.format_integer(predator.hp)},
      {"age", loc.format_integer(predator.age_ticks)},
  };
  return loc.translate_owned_args(keys::TERMINAL_INSPECT_PREDATOR_BODY.key, args);
}

// The card of the first row with the id, or the kind's invalid or missing text.
template <class Row, class Card>
std::string row_card(std::span<const Row> rows, std::string_view id_text,
                     const keys::MessageKey& invalid, const keys::MessageKey& missing,
                     const Card& card, const Localiser& loc) {
  // Parsing comes before the search, so the two failures stay apart. With rows 4 and 9, text that
  // parse_u32_text refuses gives the invalid message, 7 gives the missing message and 9 gives its
  // card.
  const auto id = command::parse_u32_text(id_text);
  if (!id) return text(invalid, loc);
  const Row* row = find_row(rows, *id);
  if (row == nullptr) return text(missing, loc);
  return card(*row, loc);
}

std::string entity_body(const command::Subject::Entity& entity, const records::FrameSnapshot& frame,
                        const Localiser& loc) {
  // The kind only picks which rows are searched and is not compared with the row found. A queen
  // request with a worker's id therefore shows that worker, and a food request can show an item of
  // another kind.
  switch (entity.kind) {
    case TargetKind::Ant:
    case TargetKind::Queen:
      return inspect_ant(frame, entity.id, loc);
    case TargetKind::Brood:
      return inspect_brood(records::rows(frame.brood), entity.id, loc);
    case TargetKind::Food:
    case TargetKind::Corpse:
    case TargetKind::Item:
      return inspect_item(records::rows(frame.items), entity.id, loc);
    case TargetKind::Predator:
      return inspect_predator(records::rows(frame.predators), entity.id, loc);
    // These kinds have no rows to search here. As the switch has no default label, a compiler's
    // switch warning can point out a kind added later.
    case TargetKind::Chamber:
    case TargetKind::Entity:
    case TargetKind::None:
      break;
  }
  return text(keys::TERMINAL_INSPECT_SUPPORTED_TARGETS, loc);
}

}  // namespace

records::TerminalReply inspect_view(const command::InspectCommand& inspect,
                                    const records::FrameSnapshot& frame, const Localiser& loc) {
  // The lambdas must all return std::string, since std::visit needs one result type, and a new
  // subject form needs a lambda here before this compiles.
  std::string body = std::visit(
      command::Overloaded{
          [&](const command::Subject::Tile& tile) {
            // inspect_tile_body does not check its coordinates, so they are checked here. With a
            // width of 100, x may be 0 to 99, and 100 is answered as outside.
            if (tile.x < frame.width && tile.y < frame.height)
              return inspect_tile_body(frame, tile.x, tile.y, loc);
            return text(keys::TERMINAL_INSPECT_TILE_OUTSIDE, loc);
          },
          [&](const command::Subject::Entity& entity) { return entity_body(entity, frame, loc); },
          [&](const command::Subject::Word&) {
            return text(keys::TERMINAL_INSPECT_SUPPORTED_TARGETS, loc);
          },
      },
      inspect.subject.form);
  // The reply is Informational even when the body says the id is invalid or missing, so a caller
  // cannot tell from the severity whether something was found. The canonical text is formatted
  // from the parsed command.
  return records::TerminalReply{text(keys::TERMINAL_INSPECT_TITLE, loc), std::move(body),
                                command::TerminalCommand{inspect}.fmt(),
                                records::ReplySeverity::Informational};
}

// The caller must ensure that x is below the frame's width and y below its height. Given that, the
// largest index is width times height minus 1, so checking that a layer holds that many values is
// enough to make the reads valid.
std::string inspect_tile_body(const records::FrameSnapshot& frame, uint16_t x, uint16_t y,
                              const Localiser& loc) {
  // Widened to size_t before multiplying, so the product is not formed in the narrower type of the
  // frame's dimensions.
  const size_t tiles = size_t{frame.width} * frame.height;
  // Reads the value of this tile from one layer. Each layer has its size checked on its own, as a
  // full material layer says nothing about the others.
  const auto layer = [&](const records::FieldWindow<float>& window) {
    const std::span<const float> values = records::rows(window);
    if (values.size() < tiles) fatal("frame layer does not cover the map");
    return values[size_t{y} * frame.width + x];
  };
  const std::span<const sim::TileMaterial> materials = records::rows(frame.tiles);
  if (materials.size() < tiles) fatal("frame tiles do not cover the map");
  // Tiles are stored row by row: with a width of 100, x 5 and y 2 give index 205. The layer reads
  // above use the same formula and must change together with it.
  const size_t i = size_t{y} * frame.width + x;
  // Temperature has a formatter of its own; the other layers are shown as bare numbers with two
  // decimals.
  const OwnedMessageArg args[] = {
      {"x", plain(x)},
      {"y", plain(y)},
      {"material", material_text(materials[i], loc)},
      {"moisture", fixed(layer(frame.moisture), 2, loc)},
      {"temperature", loc.format_temperature(static_cast<double>(layer(frame.temperature)), 2)},
      {"oxygen", fixed(layer(frame.oxygen), 2, loc)},
      {"co2", fixed(layer(frame.carbon_dioxide), 2, loc)},
      {"soil", fixed(layer(frame.soil_stress), 2, loc)},
      {"organic", fixed(layer(frame.organic_load), 2, loc)},
      {"microbial", fixed(layer(frame.microbial_pressure), 2, loc)},
  };
  return loc.translate_owned_args(keys::TERMINAL_INSPECT_TILE_BODY.key, args);
}

std::string inspect_ant(const records::FrameSnapshot& frame, std::string_view id,
                        const Localiser& localiser) {
  const auto parsed = command::parse_entity_id(id);
  if (!parsed) return text(keys::TERMINAL_INSPECT_ANT_INVALID, localiser);
  // Index and generation must both match. An id with a known index but another generation is
  // answered as missing, not with the ant that holds the index now.
  for (const records::AntView& ant : records::rows(frame.ants))
    if (ant.id.index == parsed->index && ant.id.generation == parsed->generation)
      return ant_card(ant, frame.tick, frame.tile_size_px, localiser);
  return text(keys::TERMINAL_INSPECT_ANT_MISSING, localiser);
}

std::string inspect_brood(std::span<const records::BroodRow> brood, std::string_view id,
                          const Localiser& localiser) {
  // The number is looked up among brood rows only, so an item or predator with the same number
  // plays no part.
  return row_card(brood, id, keys::TERMINAL_INSPECT_BROOD_INVALID,
                  keys::TERMINAL_INSPECT_BROOD_MISSING, brood_card, localiser);
}

std::string inspect_item(std::span<const records::ItemRow> items, std::string_view id,
                         const Localiser& localiser) {
  // Food and corpse requests arrive here as well, so they share the item wording for invalid and
  // missing ids.
  return row_card(items, id, keys::TERMINAL_INSPECT_ITEM_INVALID,
                  keys::TERMINAL_INSPECT_ITEM_MISSING, item_card, localiser);
}

std::string inspect_predator(std::span<const records::PredatorRow> predators, std::string_view id,
                             const Localiser& localiser) {
  return row_card(predators, id, keys::TERMINAL_INSPECT_PREDATOR_INVALID,
                  keys::TERMINAL_INSPECT_PREDATOR_MISSING, predator_card, localiser);
}

// Returns at most four lines, in slot order and not sorted by age; the result is empty when no
// slot is filled.
std::vector<std::string> format_recent_events(const std::array<records::RecentEventView, 4>& recent,
                                              uint64_t tick, const Localiser& localiser) {
  std::vector<std::string> lines;
  for (const records::RecentEventView& slot : recent) {
    // The value is both the tick of the event and the mark of a used slot, so 0 cannot stand for
    // an event.
    if (slot.value == 0) continue;  // an empty slot
    // The kind is used as an index, so it is compared with the table size first: 0 to 3 pick an
    // entry, and 4 or more take the unknown text.
    const std::string_view event_key = slot.kind < RECENT_KEYS.size()
                                           ? RECENT_KEYS[slot.kind]
                                           : keys::TERMINAL_INSPECT_EVENT_UNKNOWN.key;
    // Guards the unsigned subtraction. At tick 500 a value of 480 gives an age of 20, while 510
    // gives 0 instead of wrapping to a huge number.
    const uint64_t age = tick >= slot.value ? tick - slot.value : 0;
    lines.push_back(
        localiser.translate_owned_args(keys::TERMINAL_INSPECT_EVENT_LINE.key,
                                       {{"event", std::string(localiser.translate(event_key))},
                                        {"ticks", localiser.format_integer(age)}}));
  }
  return lines;
}

}  // namespace velmora::app
