/*
 * Dispatches one queued command to the CommandApplier overload for its form and turns what happens
 * into a receipt with the command's sequence number. An overload runs its checks first, then
 * changes the World or the runner's settings, or appends to the World's pending tile commands.
 * Errors returned by the World become receipts through relocation_receipt, placement_error or the
 * error's own description. A weather change also goes into the event logs of the dormant colonies.
 */
#include "world_commands.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <string>
#include <variant>

#include "core/enum_names.h"
#include "core/tiles.h"
#include "frame_snapshot.h"
#include "numeric.h"
#include "stores/world_events.h"
#include "world/interventions.h"

namespace velmora::app {

using records::CommandOutcome;
using records::CommandReceipt;
using records::SubjectKind;
using records::SubjectRef;
using records::WorldCommand;

namespace {

// The outcome of each relocation refusal, by code; the words are the World's own.
constexpr std::array<CommandOutcome, sim::RELOCATION_ERROR_CODES> RELOCATION_OUTCOMES = {
    CommandOutcome::RejectedOutOfBounds,       // outside the world
    CommandOutcome::RejectedInvalidPlacement,  // not an open tile
    CommandOutcome::RejectedInvalidEntity,     // gone
    CommandOutcome::RejectedInvalidEntity,     // bad handle
    CommandOutcome::RejectedInvalidEntity,     // installed upgrade
    CommandOutcome::RejectedInvalidEntity,     // not movable
    CommandOutcome::RejectedInvalidEntity,     // carried
    CommandOutcome::RejectedInvalidPlacement,  // at capacity
    CommandOutcome::RejectedInvalidPlacement,  // predator off the exposed surface
    CommandOutcome::RejectedInvalidPlacement,  // predator in water
};

// The relocation codes the runner's own checks give; success is any code from 10 up.
constexpr uint8_t RELOCATION_GONE = 2;
// Together with the code above, these name refusals decided here without a World call. The numbers
// are indexes into RELOCATION_OUTCOMES and inputs to the World's error descriptions, so they must
// keep matching both; 2 to 5 all give RejectedInvalidEntity.
constexpr uint8_t RELOCATION_BAD_HANDLE = 3;
constexpr uint8_t RELOCATION_FIXED_UPGRADE = 4;
constexpr uint8_t RELOCATION_NOT_MOVABLE = 5;

// Applies one command to the runner; each kind's checks run in their stated order and the first
// that fails gives the receipt.
class CommandApplier {
 public:
  CommandApplier(Runner& runner, uint64_t sequence)
      : r_(runner), w_(runner.world), seq_(sequence) {}

  // Inspect and Follow change nothing here, so both come down to one liveness check of the target.
  CommandReceipt operator()(const WorldCommand::Inspect& c) { return read_only(c.target); }
  CommandReceipt operator()(const WorldCommand::Follow& c) { return read_only(c.target); }
  CommandReceipt operator()(const WorldCommand::RelocateAnt& c);
  CommandReceipt operator()(const WorldCommand::RelocateEntity& c);
  CommandReceipt operator()(const WorldCommand::SetTimeRate& c);
  CommandReceipt operator()(const WorldCommand::SetWeather& c);
  CommandReceipt operator()(const WorldCommand::SetOverlay& c);
  CommandReceipt operator()(const WorldCommand::PlaceFood& c);
  // Marking has no whole-map form: the rectangle that ClearDig reads as every mark is refused here
  // by the checks of queue_tile_rect.
  CommandReceipt operator()(const WorldCommand::MarkDig& c) {
    return r_.queue_tile_rect(seq_, c.rect, sim::TileCommandKind::SetDigMark, "dig marking queued");
  }
  CommandReceipt operator()(const WorldCommand::ClearDig& c);
  CommandReceipt operator()(const WorldCommand::SetTile& c);
  CommandReceipt operator()(const WorldCommand::SetTileRect& c);
  CommandReceipt operator()(const WorldCommand::IntroducePredator& c);
  CommandReceipt operator()(const WorldCommand::IntroduceDisease& c);
  CommandReceipt operator()(const WorldCommand::IntroduceHazard& c);
  CommandReceipt operator()(const WorldCommand::BuyUpgrade& c);
  CommandReceipt operator()(const WorldCommand::PlaceUpgrade& c);
  // The visitor needs an overload for every form the variant can hold, so this one exists only to
  // give a receipt.
  CommandReceipt operator()(const WorldCommand::ReplayScenario&) {
    return refuse("replay scenario context cannot execute as a world command",
                  CommandOutcome::Unsupported);
  }
  CommandReceipt operator()(const WorldCommand::ObserveWeather& c);

 private:
  CommandReceipt accept(std::string message) const {
    return {std::move(message), seq_, CommandOutcome::Applied};
  }
  CommandReceipt refuse(std::string message, CommandOutcome code) const {
    return {std::move(message), seq_, code};
  }
  // A refusal text of an intervention: outside the world, or a placement the world refuses.
  CommandReceipt placement_error(std::string message) const {
    // The outcome is chosen from the wording of the message, so a World error that reports a
    // position outside the map must keep the phrase "outside this world", or its receipt changes
    // to RejectedInvalidPlacement. The search has to come before the message is moved into the
    // receipt.
    const CommandOutcome code = message.find("outside this world") != std::string::npos
                                    ? CommandOutcome::RejectedOutOfBounds
                                    : CommandOutcome::RejectedInvalidPlacement;
    return refuse(std::move(message), code);
  }

  // The coordinates are unsigned, so only the upper bounds need a test. On a map 100 wide, x 99 is
  // the last column inside.
  bool inside_map(uint32_t x, uint32_t y) const { return x < w_.map_width && y < w_.map_height; }
  bool ant_is_live(uint64_t id) const {
    // An ant id packs the row into the low 32 bits and the generation into the high 32. The id
    // 0x0000000200000005 is row 5, generation 2.
    const uint64_t row = id & 0xFFFF'FFFFu;
    const auto generation = static_cast<uint32_t>(id >> 32);
    // The row must be tested before it is used as an index. The generation must match as well, so
    // an id whose row now holds another generation does not count as live.
    return row < w_.ants.size() && w_.ants.id[row] == generation;
  }
  CommandReceipt read_only(const SubjectRef& target) const;
  // Sets the weather override and, when the weather changed, announces the same change in the
  // log of every dormant colony.
  void set_weather(std::optional<sim::Weather> weather);

  Runner& r_;
  sim::World& w_;
  uint64_t seq_;
};

// Searches the list from the front and stops at the first matching id; an empty list gives false.
template <class Row>
bool frame_has(const records::SharedList<Row>& rows, uint64_t id) {
  for (const Row& row : records::rows(rows)) {
    if (row.id == id) return true;
  }
  return false;
}

CommandReceipt CommandApplier::read_only(const SubjectRef& target) const {
  // Ants are checked against the live World; the other entities against the last published
  // frame, which is what the player saw when issuing the command.
  const auto frame = r_.frame();
  // Stays false for a kind outside the cases below, and for brood, item and predator targets while
  // there is no frame to look in.
  bool live = false;
  switch (target.kind) {
    case SubjectKind::Ant:
      live = ant_is_live(target.id);
      break;
    case SubjectKind::Brood:
      live = frame && frame_has(frame->brood, target.id);
      break;
    case SubjectKind::Item:
      live = frame && frame_has(frame->items, target.id);
      break;
    case SubjectKind::Predator:
      live = frame && frame_has(frame->predators, target.id);
      break;
    case SubjectKind::Tile:
      // A tile id is y * 65536 + x. The id 196610 is 3 * 65536 + 2, so x 2 and y 3, and both must
      // lie inside the map.
      live = target.id % 65536 < w_.map_width && target.id / 65536 < w_.map_height;
      break;
    case SubjectKind::Colony:
      // A colony target is accepted whatever its id.
      live = true;
      break;
  }
  if (!live) return refuse("entity is no longer live", CommandOutcome::RejectedInvalidEntity);
  return accept("read-only command accepted");
}

CommandReceipt CommandApplier::operator()(const WorldCommand::SetTimeRate& c) {
  // The mode is tested before the code, so in Real mode even an unknown code is answered with
  // RejectedModeLocked.
  if (!r_.sandbox_permitted()) {
    return refuse("Real mode locks the simulation to 1x", CommandOutcome::RejectedModeLocked);
  }
  switch (c.code) {
    case 0:
      r_.time_rate = RATE_PAUSED;
      return accept("simulation paused");
    case records::HALF_SPEED_RATE_CODE:
      r_.time_rate = RATE_HALF;
      return accept("time rate 0.5x applied");
    // The whole-number rates leave the switch for one common receipt text, while pause and half
    // speed return texts of their own.
    case 1:
      r_.time_rate = RATE_1X;
      break;
    case 2:
      r_.time_rate = RATE_2X;
      break;
    case 4:
      r_.time_rate = RATE_4X;
      break;
    case 8:
      r_.time_rate = RATE_8X;
      break;
    // No rate has been assigned on this path, so the rate set before stays in force.
    default:
      return refuse("time rate must be one of 0x, 0.5x, 1x, 2x, 4x, or 8x",
                    CommandOutcome::Unsupported);
  }
  return accept("time rate applied");
}

CommandReceipt CommandApplier::operator()(const WorldCommand::SetOverlay& c) {
  // The field must already be a valid enumerator when it gets here. The overlay is a runner
  // setting and does not touch the World.
  assert(static_cast<uint8_t>(c.field) < sim::enum_count<records::OverlayField>);
  r_.active_overlay = c.field;
  return accept("field overlay applied");
}

CommandReceipt CommandApplier::operator()(const WorldCommand::PlaceFood& c) {
  if (!inside_map(c.position.x, c.position.y)) {
    return refuse("food position is outside the world", CommandOutcome::RejectedOutOfBounds);
  }
  // The first value tells the two kinds of food apart, 1 for an insect and 0 otherwise; dig
  // commands put 0 there. Nothing appears on the map yet, so the receipt says queued.
  w_.pending_tile_commands.push_back(
      {c.insect ? 1u : 0u, c.position.x, c.position.y, sim::TileCommandKind::PlaceFood});
  return accept("food placement queued");
}

CommandReceipt CommandApplier::operator()(const WorldCommand::ClearDig& c) {
  // The whole-map rectangle is picked out first because queue_tile_rect would refuse it: its 65536
  // by 65536 tiles are far over the limit of 4096.
  if (c.rect != CLEAR_ALL_MARKS) {
    return r_.queue_tile_rect(seq_, c.rect, sim::TileCommandKind::ClearDigMark,
                              "dig-mark clearing queued");
  }
  // One clear per marked tile, in row order: bounded by the marks there are, however large the
  // map, and replayed the same way.
  for (uint32_t y = 0; y < w_.map_height; ++y) {
    for (uint32_t x = 0; x < w_.map_width; ++x) {
      const size_t i = sim::tile_index(x, y);
      // The index is checked against the marks array before reading, and only tiles holding
      // exactly 1 are cleared.
      if (i < w_.dig_marks.size() && w_.dig_marks[i] == 1) {
        // The mark itself is left set here. A second clear-all that arrives before the queue is
        // worked off therefore finds the same marks and queues them again.
        w_.pending_tile_commands.push_back({0, static_cast<uint16_t>(x), static_cast<uint16_t>(y),
                                            sim::TileCommandKind::ClearDigMark});
      }
    }
  }
  return accept("dig-mark clearing queued");
}

CommandReceipt CommandApplier::operator()(const WorldCommand::IntroduceHazard& c) {
  const uint16_t x = c.position.x;
  const uint16_t y = c.position.y;
  if (!inside_map(x, y)) {
    return refuse("hazard position is outside this world", CommandOutcome::RejectedOutOfBounds);
  }
  // The range is checked before the division below, which keeps the level between 0.01 and 1.
  if (c.intensity < 1 || c.intensity > 100) {
    return refuse("hazard intensity must be 1..100", CommandOutcome::RejectedInvalidPlacement);
  }
  // This comes after the map check, so the site is only asked about a tile that exists.
  if (!sim::is_standable(w_.site, x, y)) {
    return refuse("hazards must be introduced in reachable ant habitat",
                  CommandOutcome::RejectedInvalidPlacement);
  }
  // An intensity of 25 becomes a level of 0.25.
  const float level = static_cast<float>(c.intensity) / 100.0f;
  const size_t i = sim::tile_index(x, y);
  float& organic = w_.site.fields.organic_load[i];
  float& microbial = w_.site.fields.microbial_pressure[i];
  // A hazard only raises the two fields and never lowers them. With an organic load of 0.6 and a
  // level of 0.25, the load stays 0.6, while a microbial pressure of 0.1 rises to 0.25. Repeating
  // the same hazard at once adds nothing.
  organic = std::max(organic, level);
  microbial = std::max(microbial, level);
  return accept("environmental hazard introduced");
}

CommandReceipt CommandApplier::operator()(const WorldCommand::BuyUpgrade& c) {
  const uint8_t kind = c.upgrade;
  const bool known = kind >= 1 && kind <= 6;
  // Kind 1 owns bit 0 and kind 6 owns bit 5, so kind 3 gives 1 << 2 = 4. An unknown kind gets 0,
  // which avoids a shift by an invalid amount.
  const uint32_t bit = known ? uint32_t{1} << (kind - 1) : 0;
  // The order of the tests matters: UPGRADE_COSTS ends at index 6, so an unknown kind must be
  // turned away before it is used as an index. Points equal to the price are enough: kind 3 costs
  // 120, and a balance of 120 ends at 0.
  if (!known || (w_.owned_upgrades & bit) != 0 || w_.observation_points < UPGRADE_COSTS[kind]) {
    return refuse(
        "upgrade purchase rejected: unknown, already owned, or insufficient observation points",
        CommandOutcome::Unsupported);
  }
  // The balance covers the price at this point, so the subtraction cannot go below zero. Payment
  // and ownership change together, and the ownership bit blocks a second purchase.
  w_.observation_points -= UPGRADE_COSTS[kind];
  w_.owned_upgrades |= bit;
  return accept("upgrade purchased");
}

// Splits the id in the same way as ant_is_live, row first and generation second. It does not check
// that the ant exists; that is left to the World call that receives the handle.
sim::AntHandle ant_handle(uint64_t id) {
  return {static_cast<uint32_t>(id & 0xFFFF'FFFFu), static_cast<uint32_t>(id >> 32)};
}

// Folds a World result into the single number relocation_receipt takes. Success becomes the first
// value past the refusal codes, so it cannot be mistaken for one of them.
uint8_t relocation_code(const Result<Unit, sim::RelocationError>& moved) {
  return moved ? sim::RELOCATION_ERROR_CODES : static_cast<uint8_t>(moved.error());
}

CommandReceipt CommandApplier::operator()(const WorldCommand::RelocateAnt& c) {
  if (c.target.kind != SubjectKind::Ant) {
    return refuse("relocation target must be a live ant", CommandOutcome::RejectedInvalidEntity);
  }
  if (!inside_map(c.position.x, c.position.y)) {
    return refuse("relocation position is outside the world", CommandOutcome::RejectedOutOfBounds);
  }
  // The World decides whether the handle is still good and the tile is open; its answer is passed
  // on by code, not as text.
  const auto moved = w_.relocate_ant(ant_handle(c.target.id), c.position.x, c.position.y);
  return relocation_receipt(seq_, "ant", relocation_code(moved));
}

CommandReceipt CommandApplier::operator()(const WorldCommand::RelocateEntity& c) {
  const uint16_t x = c.position.x;
  const uint16_t y = c.position.y;
  // The position is checked before the target, so a bad position is reported even for a target
  // that could never move.
  if (!inside_map(x, y)) {
    return refuse("relocation position is outside the world", CommandOutcome::RejectedOutOfBounds);
  }
  const uint64_t id = c.target.id;
  // Only ants use the full 64 bits. For the other entities a larger id is refused, because cutting
  // it to 32 bits would name another entity: 4294967301 would turn into 5.
  const bool fits = id <= UINT32_MAX;
  const auto id32 = static_cast<uint32_t>(id);
  // This is also the answer for a target kind that matches none of the cases.
  uint8_t code = RELOCATION_NOT_MOVABLE;
  switch (c.target.kind) {
    case SubjectKind::Ant:
      code = relocation_code(w_.relocate_ant(ant_handle(id), x, y));
      break;
    case SubjectKind::Brood:
      code = fits ? relocation_code(w_.relocate_brood(id32, x, y)) : RELOCATION_BAD_HANDLE;
      break;
    case SubjectKind::Predator:
      code = fits ? relocation_code(w_.relocate_predator(id32, x, y)) : RELOCATION_BAD_HANDLE;
      break;
    case SubjectKind::Item: {
      if (!fits) {
        code = RELOCATION_BAD_HANDLE;
        break;
      }
      // An item id carries a family tag and a number within that family. The tag selects the World
      // call, and the number alone is passed to it.
      const uint32_t number = records::item_number(id32);
      switch (records::item_family_tag(id32)) {
        case static_cast<uint8_t>(records::ItemFamily::Food):
          code = relocation_code(w_.relocate_food(number, x, y));
          break;
        case static_cast<uint8_t>(records::ItemFamily::Corpse):
          code = relocation_code(w_.relocate_corpse(number, x, y));
          break;
        case static_cast<uint8_t>(records::ItemFamily::PlacedUpgrade):
          // An installed upgrade does not move in either case. The number is its index in
          // placed_upgrades, so one past the end is reported as gone and any other as fixed.
          code = number < w_.placed_upgrades.size() ? RELOCATION_FIXED_UPGRADE : RELOCATION_GONE;
          break;
        case static_cast<uint8_t>(records::ItemFamily::Alate):
          code = relocation_code(w_.relocate_alate(number, x, y));
          break;
        default:
          code = RELOCATION_BAD_HANDLE;
          break;
      }
      break;
    }
    case SubjectKind::Tile:
    case SubjectKind::Colony:
      code = RELOCATION_NOT_MOVABLE;
      break;
  }
  return relocation_receipt(seq_, "entity", code);
}

void CommandApplier::set_weather(std::optional<sim::Weather> weather) {
  // An empty argument removes the override. The result is empty when the weather in effect did not
  // change, and then no events are written.
  const std::optional<sim::Weather> changed = w_.set_weather_override(weather);
  if (!changed || !r_.ecosystem) return;
  for (sim::Colony& colony : r_.ecosystem->dormant_colonies) {
    // Each colony gets a fresh payload with its own id, and the event is placed at its own nest
    // entrance. The tick is that of the active site, so the logs share one clock.
    sim::EventPayload payload;
    payload.colony = colony.colony_id;
    sim::push_event(colony.events, w_.site.tick, sim::weather_event_kind(*changed),
                    colony.nest_entrance.x, colony.nest_entrance.y, payload);
  }
}

CommandReceipt CommandApplier::operator()(const WorldCommand::SetWeather& c) {
  assert(!c.weather || static_cast<uint8_t>(*c.weather) < sim::enum_count<sim::Weather>);
  // Player overrides are for sandbox play only; ObserveWeather has the opposite test, so in a
  // given mode exactly one of the two commands is accepted.
  if (!r_.sandbox_permitted()) {
    return refuse("Real mode keeps natural weather and rejects player overrides",
                  CommandOutcome::RejectedModeLocked);
  }
  set_weather(c.weather);
  return accept(c.weather ? "sandbox weather override applied" : "natural weather restored");
}

CommandReceipt CommandApplier::operator()(const WorldCommand::ObserveWeather& c) {
  assert(static_cast<uint8_t>(c.weather) < sim::enum_count<sim::Weather>);
  if (r_.sandbox_permitted()) {
    return refuse("observed weather belongs to Real worlds", CommandOutcome::RejectedModeLocked);
  }
  // Tenths of a degree become degrees, so 215 is stored as 21.5. This happens even when the
  // weather kind stays the same and set_weather has nothing to announce.
  w_.site.real_air_temp = static_cast<float>(c.air_temp_tenths_c) / 10.0f;
  set_weather(c.weather);
  return accept("observed weather applied");
}

CommandReceipt CommandApplier::operator()(const WorldCommand::SetTile& c) {
  assert(static_cast<uint8_t>(c.material) < sim::enum_count<sim::TileMaterial>);
  const uint16_t x = c.position.x;
  const uint16_t y = c.position.y;
  if (!inside_map(x, y)) {
    return refuse("tile position is outside the world", CommandOutcome::RejectedOutOfBounds);
  }
  // A single tile is painted as a brush whose two corners are the same, so it follows the same
  // World rules as a rectangle.
  const auto painted = w_.apply_tile_brush(x, y, x, y, c.material);
  if (!painted) return placement_error(std::string(sim::describe(painted.error())));
  return accept("tile intervention applied");
}

CommandReceipt CommandApplier::operator()(const WorldCommand::SetTileRect& c) {
  assert(static_cast<uint8_t>(c.material) < sim::enum_count<sim::TileMaterial>);
  const records::TileRect& b = c.rect;
  // Both corners must be inside the map. Any further refusal comes from the brush and is reported
  // through placement_error.
  if (!inside_map(b.x0, b.y0) || !inside_map(b.x1, b.y1)) {
    return refuse("tile brush extends outside the world", CommandOutcome::RejectedOutOfBounds);
  }
  const auto painted = w_.apply_tile_brush(b.x0, b.y0, b.x1, b.y1, c.material);
  if (!painted) return placement_error(std::string(sim::describe(painted.error())));
  return accept("tile brush intervention applied");
}

CommandReceipt CommandApplier::operator()(const WorldCommand::IntroducePredator& c) {
  assert(static_cast<uint8_t>(c.kind) < sim::enum_count<sim::PredatorKind>);
  // No map check is made here: the World refuses a bad position itself, and placement_error sorts
  // that refusal by its text.
  const auto added = w_.introduce_predator(c.position.x, c.position.y, c.kind);
  if (!added) return placement_error(std::string(sim::describe(added.error())));
  // On success the result holds a number for the new predator, and the receipt quotes it.
  return accept("predator " + std::to_string(*added) + " introduced");
}

CommandReceipt CommandApplier::operator()(const WorldCommand::IntroduceDisease& c) {
  if (c.target.kind != SubjectKind::Ant) {
    return refuse("disease target must be a live ant", CommandOutcome::RejectedInvalidEntity);
  }
  const auto infected = w_.infect_ant(ant_handle(c.target.id));
  // Whatever the reason, a failed infection is reported as an invalid entity, with the World's
  // description as the text.
  if (!infected) {
    return refuse(std::string(sim::describe(infected.error())),
                  CommandOutcome::RejectedInvalidEntity);
  }
  return accept("disease introduced");
}

CommandReceipt CommandApplier::operator()(const WorldCommand::PlaceUpgrade& c) {
  const uint16_t x = c.position.x;
  const uint16_t y = c.position.y;
  if (!inside_map(x, y)) {
    return refuse("upgrade placement is outside the world", CommandOutcome::RejectedOutOfBounds);
  }
  // The upgrade is still a plain number here. It must pass this check before the cast below turns
  // it into a PlacedUpgradeKind.
  if (!w_.validate_upgrade_placement(c.upgrade, x, y)) {
    return refuse(
        "upgrade placement rejected: it must be owned and match the required open surface or "
        "underground tile",
        CommandOutcome::Unsupported);
  }
  // Appending leaves the indexes of earlier upgrades unchanged, which matters because
  // RelocateEntity compares an item number with the size of this list. No points are charged here;
  // they were paid at purchase.
  w_.placed_upgrades.push_back({x, y, static_cast<sim::PlacedUpgradeKind>(c.upgrade)});
  return accept("upgrade placement committed");
}

}  // namespace

CommandReceipt relocation_receipt(uint64_t sequence, std::string_view entity_word, uint8_t code) {
  // Success has to be handled first, since a code of 10 or more has no entry in
  // RELOCATION_OUTCOMES and no error to describe.
  if (code >= sim::RELOCATION_ERROR_CODES) {
    return {std::string(entity_word) + " relocation applied", sequence, CommandOutcome::Applied};
  }
  const auto reason = sim::describe(static_cast<sim::RelocationError>(code));
  return {"relocation rejected: " + std::string(reason), sequence, RELOCATION_OUTCOMES[code]};
}

// Queues one command per tile, row by row, with both corners included. All checks come before the
// first push, so a refused rectangle leaves the queue as it was.
CommandReceipt Runner::queue_tile_rect(uint64_t sequence, const records::TileRect& rect,
                                       sim::TileCommandKind kind, std::string_view success) {
  const uint32_t w = world.map_width;
  const uint32_t h = world.map_height;
  // A rectangle of one tile, with equal corners, is valid. Ruling out inverted corners here also
  // keeps the subtractions below from going negative.
  if (rect.x0 >= w || rect.y0 >= h || rect.x1 < rect.x0 || rect.y1 < rect.y0 || rect.x1 >= w ||
      rect.y1 >= h) {
    return {"rectangle is outside the world or inverted", sequence,
            CommandOutcome::RejectedOutOfBounds};
  }
  // Both ends count, hence the added 1. Corners 0,0 and 63,63 give 64 * 64 = 4096 tiles and pass;
  // one more column gives 65 * 64 = 4160 and is refused. The product is taken in 64 bits so that
  // large sides cannot wrap.
  const uint64_t tiles = uint64_t{rect.x1 - rect.x0 + 1u} * uint64_t{rect.y1 - rect.y0 + 1u};
  if (tiles > 4096) {
    return {"rectangle exceeds the native command tile limit", sequence,
            CommandOutcome::RejectedInputLimit};
  }
  // The counters are wider than the 16-bit coordinates they are cast to, so the loop still ends
  // when the last row or column is 65535.
  for (uint32_t y = rect.y0; y <= rect.y1; ++y) {
    for (uint32_t x = rect.x0; x <= rect.x1; ++x) {
      world.pending_tile_commands.push_back(
          {0, static_cast<uint16_t>(x), static_cast<uint16_t>(y), kind});
    }
  }
  return {std::string(success), sequence, CommandOutcome::Applied};
}

// The visitor lives for this one call. A new form in the variant will not compile until
// CommandApplier has an overload that accepts it.
CommandReceipt apply_world_command(Runner& runner, const records::QueuedWorldCommand& command) {
  return std::visit(CommandApplier(runner, command.sequence), command.command.form);
}

}  // namespace velmora::app
