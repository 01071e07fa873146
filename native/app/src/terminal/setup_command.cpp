/*
 * Edits the world setup a terminal holds pending and turns it into a running world. An edit works
 * on a copy of the pending setup, or of the default when there is none, and the copy replaces the
 * pending one once it validates; a species choice and a rival removal are stored without that
 * check. A pending Real setup refuses changes to pacing and start tick, so switching to Sandbox
 * has to come before those. Starting builds a new runner from the pending setup and puts it in
 * place of the old one, provided no results or queued commands are waiting.
 */
#include "setup_command.h"

#include <algorithm>
#include <bit>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "core/enums.h"
#include "load_time.h"
#include "message_keys.h"
#include "numeric.h"
#include "query_rows.h"
#include "real_start_tick.h"
#include "reply_text.h"
#include "setup_texts.h"
#include "terminal_handlers.h"

namespace velmora::app {

namespace {

namespace keys = localisation::keys;
using command::RivalAction;
using command::SetupAction;
using localisation::Localiser;
using records::ReplySeverity;
using records::TerminalReply;

// The value is odd, so multiplying by it modulo 2^64 is one-to-one: two different colony ids never
// give the same product. An even constant would lose that.
constexpr uint64_t GOLDEN_GAMMA = 0x9E3779B97F4A7C15ull;
// The one species a setup admits, compared byte for byte as typed.
constexpr std::string_view ADMITTED_SPECIES = sim::fmt_name(sim::Species::LasiusNiger);
// Rival ids start above the primary colony's usual 1.
constexpr uint32_t FIRST_RIVAL_ID = 2;

// The setup an edit starts from: the pending one, or the default when nothing is pending yet.
sim::WorldSetup working_copy(const TerminalState& terminal) {
  // Returned by value, so a caller can edit freely and drop the result on refusal; the pending
  // setup changes only when the copy is assigned back.
  return terminal.pending_setup ? *terminal.pending_setup : default_world_setup();
}

// The tick a Real world founded now would start at. The local reading is the calendar's own;
// without one the UTC time stands in, as it does when a Real world is anchored.
uint64_t start_tick_now(const platform::Clocks& clocks) {
  return real_start_tick(local_reading(clocks));
}

// Stores the working copy when it validates and answers with the success reply; otherwise the
// pending setup stays exactly as it was (absent stays absent) and the reply gives the reason.
TerminalReply validate_and_store(TerminalState& terminal, sim::WorldSetup working,
                                 std::string canonical, keys::MessageKey title, std::string body,
                                 keys::MessageKey refused_title) {
  const Localiser& loc = terminal.localiser;
  // Validation runs on the finished copy, not on the single field that changed, so an edit can be
  // refused for how it combines with earlier choices.
  if (auto valid = working.validate(); !valid) {
    return titled_reply(loc, refused_title, setup_error_text(loc, valid.error()),
                        std::move(canonical), ReplySeverity::Error);
  }
  // The body was composed by the caller before this point, so it describes the values now being
  // stored; on the refusal path above it is simply dropped.
  terminal.pending_setup = std::move(working);
  return titled_reply(loc, title, std::move(body), std::move(canonical), ReplySeverity::Success);
}

// The path for edits that share the general refusal title. Rival additions and moves call
// validate_and_store directly, because they are refused under a title of their own.
TerminalReply store_change(TerminalState& terminal, sim::WorldSetup working, std::string canonical,
                           keys::MessageKey title, std::string body) {
  return validate_and_store(terminal, std::move(working), std::move(canonical), title,
                            std::move(body), keys::TERMINAL_SETUP_CHANGE_REJECTED);
}

// A Real setup records the local calendar and the real biology; only a pending Sandbox setup
// may have them changed. With nothing pending the change is taken, even though the default
// that it applies to is Real.
bool real_pending(const TerminalState& terminal) {
  return terminal.pending_setup && terminal.pending_setup->mode == sim::WorldMode::Real;
}

// Sets mode, brood pacing and start tick together, so the three agree after every switch, and
// leaves the rest of the setup alone. Choosing the mode that is already set still resets the other
// two: a Sandbox setup with Real pacing and start tick 500 goes back to Quickened and 0 when
// Sandbox is chosen again. Pacing and time edits therefore belong after the mode.
TerminalReply apply_setup_mode(TerminalState& terminal, std::string canonical,
                               keys::MessageKey body, bool sandbox, uint64_t real_start) {
  sim::WorldSetup working = working_copy(terminal);
  working.mode = sandbox ? sim::WorldMode::Sandbox : sim::WorldMode::Real;
  working.brood_pacing = sandbox ? sim::BroodPacing::Quickened : sim::BroodPacing::Real;
  working.start_tick = sandbox ? 0 : real_start;
  return store_change(terminal, std::move(working), std::move(canonical),
                      keys::TERMINAL_SETUP_MODE_SET, message_text(terminal.localiser, body));
}

// Touches the primary colony only; rivals are added as Established and keep that whatever is
// chosen here. Founding is open to both modes, so there is no lock to check.
TerminalReply apply_setup_founding(TerminalState& terminal, std::string canonical,
                                   keys::MessageKey body, bool claustral) {
  sim::WorldSetup working = working_copy(terminal);
  working.primary.founding =
      claustral ? sim::FoundingMode::Claustral : sim::FoundingMode::Established;
  return store_change(terminal, std::move(working), std::move(canonical),
                      keys::TERMINAL_SETUP_FOUNDING_SET, message_text(terminal.localiser, body));
}

TerminalReply apply_setup_pacing(TerminalState& terminal, std::string canonical,
                                 keys::MessageKey body, bool quickened) {
  const Localiser& loc = terminal.localiser;
  // The lock is tested before the copy is made and looks at the stored setup, not at the default
  // an empty slot would yield.
  if (real_pending(terminal)) {
    return titled_reply(loc, keys::TERMINAL_SETUP_CHANGE_REJECTED,
                        message_text(loc, keys::TERMINAL_SETUP_REAL_PACING_LOCKED),
                        std::move(canonical), ReplySeverity::Error);
  }
  sim::WorldSetup working = working_copy(terminal);
  working.brood_pacing = quickened ? sim::BroodPacing::Quickened : sim::BroodPacing::Real;
  return store_change(terminal, std::move(working), std::move(canonical),
                      keys::TERMINAL_SETUP_PACING_SET, message_text(loc, body));
}

// Follows the same lock as the pacing change. The tick is handed to whichever text the caller
// picked, so the wording for tick 0 and the wording for an exact tick go through one path.
TerminalReply apply_setup_time(TerminalState& terminal, std::string canonical,
                               keys::MessageKey body, uint64_t start_tick) {
  const Localiser& loc = terminal.localiser;
  if (real_pending(terminal)) {
    return titled_reply(loc, keys::TERMINAL_SETUP_CHANGE_REJECTED,
                        message_text(loc, keys::TERMINAL_SETUP_REAL_TIME_LOCKED),
                        std::move(canonical), ReplySeverity::Error);
  }
  sim::WorldSetup working = working_copy(terminal);
  working.start_tick = start_tick;
  return store_change(terminal, std::move(working), std::move(canonical),
                      keys::TERMINAL_SETUP_TIME_SET,
                      loc.translate_with(body.key, {{"tick", plain(start_tick)}}));
}

// Shared by the primary species choice and the addition of a rival. The reply repeats the species
// as it was typed, and nothing is stored.
TerminalReply species_unavailable(const Localiser& loc, std::string_view species,
                                  std::string canonical) {
  return titled_reply(
      loc, keys::TERMINAL_SETUP_SPECIES_UNAVAILABLE,
      loc.translate_with(keys::TERMINAL_SETUP_SPECIES_UNAVAILABLE_BODY.key, {{"species", species}}),
      std::move(canonical), ReplySeverity::Error);
}

// Shared by moving and removing a rival. The index stays 64 bits wide here, so the reply shows the
// number that was asked for even where it would not fit a size_t.
TerminalReply invalid_rival_index(const Localiser& loc, uint64_t index, std::string canonical) {
  return titled_reply(loc, keys::TERMINAL_SETUP_INVALID_RIVAL_INDEX,
                      loc.translate_with(keys::TERMINAL_SETUP_INVALID_RIVAL_INDEX_BODY.key,
                                         {{"index", plain(index)}}),
                      std::move(canonical), ReplySeverity::Error);
}

keys::MessageKey biome_body(command::SetupBiome biome) {
  switch (biome) {
    case command::SetupBiome::Seed:
      return keys::TERMINAL_SETUP_BIOME_SEED;
    case command::SetupBiome::Meadow:
      return keys::TERMINAL_SETUP_BIOME_MEADOW;
    case command::SetupBiome::WoodlandEdge:
      return keys::TERMINAL_SETUP_BIOME_WOODLAND;
    case command::SetupBiome::SandyHeath:
      return keys::TERMINAL_SETUP_BIOME_HEATH;
    case command::SetupBiome::Wetland:
      // Leaves the switch for the return below, which gives the function a result on every path.
      // Without a default label, a compiler that checks enum switches can still point out a biome
      // that was added but not handled.
      break;
  }
  return keys::TERMINAL_SETUP_BIOME_WETLAND;
}

std::optional<sim::Landscape> biome_landscape(command::SetupBiome biome) {
  // The seed choice has to leave before the subtraction: 0 - 1 is -1, which names no landscape. An
  // empty landscape means the world seed decides. For the others, command value 1 becomes
  // landscape 0 and 2 becomes 1, so the two enums must keep the same order, and a biome added to
  // one needs its partner at the matching place in the other.
  if (biome == command::SetupBiome::Seed) return std::nullopt;
  // The command's biomes follow the landscapes one place up, the seed taking 0.
  return static_cast<sim::Landscape>(static_cast<uint8_t>(biome) - 1);
}

keys::MessageKey map_body(sim::MapSize size) {
  switch (size) {
    case sim::MapSize::Small:
      return keys::TERMINAL_SETUP_MAP_SMALL;
    case sim::MapSize::Medium:
      return keys::TERMINAL_SETUP_MAP_MEDIUM;
    case sim::MapSize::Standard:
      // Standard shares the final return, in the same way as the last biome above.
      break;
  }
  return keys::TERMINAL_SETUP_MAP_STANDARD;
}

// Finds the lowest id not in use, counting up from FIRST_RIVAL_ID. With ids 2, 3 and 5 in the list
// it returns 4; with an empty list, 2. An id freed by a removal is handed out again, and since the
// seed depends on the id, the new rival then gets the removed one's seed as long as the world seed
// is the same.
uint32_t unused_rival_id(const std::vector<sim::ColonySetup>& rivals) {
  uint32_t id = FIRST_RIVAL_ID;
  // The list is far shorter than the id range, so a free id is always found.
  while (std::any_of(rivals.begin(), rivals.end(),
                     [id](const sim::ColonySetup& r) { return r.colony_id == id; })) {
    ++id;
  }
  return id;
}

// Handles the four rival forms on one working copy. An early return for a bad species or index
// discards that copy, so the pending setup stays as it was.
TerminalReply run_rival_action(TerminalState& terminal, const RivalAction& action,
                               std::string canonical) {
  const Localiser& loc = terminal.localiser;
  sim::WorldSetup working = working_copy(terminal);

  // Listing never assigns the copy back, so asking for the rivals with nothing pending shows the
  // default's list and still leaves nothing pending.
  if (std::holds_alternative<RivalAction::List>(action.form)) {
    std::string body;
    if (working.rivals.empty()) {
      body = message_text(loc, keys::TERMINAL_SETUP_ZERO_RIVALS);
    } else {
      body = join_lines(format_rival_item(working.rivals, loc));
    }
    return titled_reply(loc, keys::TERMINAL_SETUP_RIVALS, std::move(body), std::move(canonical),
                        ReplySeverity::Informational);
  }

  if (const auto* add = std::get_if<RivalAction::Add>(&action.form)) {
    if (add->species != ADMITTED_SPECIES) {
      return species_unavailable(loc, add->species, std::move(canonical));
    }
    const uint32_t id = unused_rival_id(working.rivals);
    // The seed comes from the same function the seed command uses to reseed rivals, so adding a
    // rival before or after setting the world seed leads to the same colony seed. The position is
    // not checked here; validation of the whole setup decides on it.
    working.rivals.push_back(sim::ColonySetup{.colony_id = id,
                                              .flag = 1,
                                              .colony_seed = rival_seed(working.world_seed, id),
                                              .nest_x = add->x,
                                              .nest_y = add->y,
                                              .founding = sim::FoundingMode::Established});
    std::string body = loc.translate_with(
        keys::TERMINAL_SETUP_RIVAL_ADDED_BODY.key,
        {{"id", plain(id)}, {"species", add->species}, {"x", plain(add->x)}, {"y", plain(add->y)}});
    return validate_and_store(terminal, std::move(working), std::move(canonical),
                              keys::TERMINAL_SETUP_RIVAL_ADDED, std::move(body),
                              keys::TERMINAL_SETUP_INVALID_RIVAL);
  }

  if (const auto* move = std::get_if<RivalAction::Move>(&action.form)) {
    // Indexes count from 0: with two rivals, 0 and 1 are accepted and 2 is refused, and an empty
    // list refuses every index. The comparison comes before the cast to size_t, so a large value
    // cannot be narrowed into range.
    if (move->index >= working.rivals.size()) {
      return invalid_rival_index(loc, move->index, std::move(canonical));
    }
    // Refers into the working copy, so it must not be used once that copy is moved into
    // validate_and_store. Only the position changes; the id and seed stay, and the rival keeps its
    // place in the list.
    sim::ColonySetup& rival = working.rivals[static_cast<size_t>(move->index)];
    rival.nest_x = move->x;
    rival.nest_y = move->y;
    std::string body = loc.translate_with(
        keys::TERMINAL_SETUP_RIVAL_MOVED_BODY.key,
        {{"index", plain(move->index)}, {"x", plain(move->x)}, {"y", plain(move->y)}});
    return validate_and_store(terminal, std::move(working), std::move(canonical),
                              keys::TERMINAL_SETUP_RIVAL_MOVED, std::move(body),
                              keys::TERMINAL_SETUP_INVALID_RIVAL);
  }

  // Removal is the one form left, so std::get succeeds. A new form needs its own branch above this
  // line, or std::get throws std::bad_variant_access.
  const auto& remove = std::get<RivalAction::Remove>(action.form);
  if (remove.index >= working.rivals.size()) {
    return invalid_rival_index(loc, remove.index, std::move(canonical));
  }
  // Fewer rivals can only make a valid setup more so; the list is stored as it stands.
  remove_setup_rival(working.rivals, static_cast<size_t>(remove.index));
  terminal.pending_setup = std::move(working);
  return titled_reply(loc, keys::TERMINAL_SETUP_RIVAL_REMOVED,
                      loc.translate_with(keys::TERMINAL_SETUP_RIVAL_REMOVED_BODY.key,
                                         {{"index", plain(remove.index)}}),
                      std::move(canonical), ReplySeverity::Success);
}

}  // namespace

// Adds a multiple of the constant to the world seed, then rotates the sum left by 17 bits. Both
// steps are reversible, so within one world different ids always give different seeds. For world
// seed 0 and id 2 the product wraps to 0x3C6EF372FE94F82A, and the rotation gives
// 0xE6E5FD29F05478DD. Changing the constant or the rotation changes the rivals' seeds for the same
// world seed.
uint64_t rival_seed(uint64_t world_seed, uint32_t colony_id) {
  return std::rotl(world_seed + uint64_t{colony_id} * GOLDEN_GAMMA, 17);
}

// An index equal to the size would make erase act on end(), which is undefined behaviour. Erasing
// also invalidates references to the removed rival and those after it.
void remove_setup_rival(std::vector<sim::ColonySetup>& rivals, size_t index) {
  rivals.erase(rivals.begin() + static_cast<std::ptrdiff_t>(index));
}

// Sends each setup form to its edit and returns exactly one reply for it. Other commands, and the
// start and wizard forms, get no reply here and leave the terminal untouched.
std::optional<TerminalReply> run_setup_command(TerminalState& terminal,
                                               const command::TerminalCommand& command,
                                               const platform::Clocks& clocks) {
  const auto* setup = command.get<command::SetupCommand>();
  if (!setup) return std::nullopt;
  const SetupAction::Start* start = std::get_if<SetupAction::Start>(&setup->action.form);
  const SetupAction::Wizard* wizard = std::get_if<SetupAction::Wizard>(&setup->action.form);
  if (start || wizard) return std::nullopt;

  const Localiser& loc = terminal.localiser;
  // Each branch below moves this text into its reply and returns, so it is used once. A branch
  // that fell through after the move would pass on an unspecified string.
  std::string canonical = command.fmt();
  const auto& form = setup->action.form;

  // The summary is made from a copy that is not stored, so showing the setup does not make the
  // default pending.
  if (std::holds_alternative<SetupAction::Show>(form)) {
    return titled_reply(loc, keys::TERMINAL_SETUP_CURRENT,
                        join_lines(wizard_summary_text(loc, working_copy(terminal))),
                        std::move(canonical), ReplySeverity::Informational);
  }
  if (const auto* mode = std::get_if<SetupAction::Mode>(&form)) {
    // The clock is read whichever mode is chosen, so both choices cost the same reading.
    const uint64_t real_start = start_tick_now(clocks);
    return apply_setup_mode(
        terminal, std::move(canonical),
        mode->sandbox ? keys::TERMINAL_SETUP_MODE_SANDBOX : keys::TERMINAL_SETUP_MODE_REAL,
        mode->sandbox, real_start);
  }
  if (const auto* species = std::get_if<SetupAction::Species>(&form)) {
    if (species->species != ADMITTED_SPECIES) {
      return species_unavailable(loc, species->species, std::move(canonical));
    }
    // The admitted species changes nothing validation looks at, so it is stored as it is.
    sim::WorldSetup working = working_copy(terminal);
    // Sets the same flag value an added rival gets. Assigning the copy back means that this choice
    // also turns an absent setup into a pending one.
    working.primary.flag = 1;
    terminal.pending_setup = std::move(working);
    return titled_reply(loc, keys::TERMINAL_SETUP_SPECIES_SET,
                        loc.translate_with(keys::TERMINAL_SETUP_SPECIES_SET_BODY.key,
                                           {{"species", species->species}}),
                        std::move(canonical), ReplySeverity::Success);
  }
  if (const auto* founding = std::get_if<SetupAction::Founding>(&form)) {
    return apply_setup_founding(terminal, std::move(canonical),
                                founding->claustral ? keys::TERMINAL_SETUP_FOUNDING_CLAUSTRAL
                                                    : keys::TERMINAL_SETUP_FOUNDING_ESTABLISHED,
                                founding->claustral);
  }
  if (const auto* pacing = std::get_if<SetupAction::Pacing>(&form)) {
    return apply_setup_pacing(terminal, std::move(canonical),
                              pacing->quickened ? keys::TERMINAL_SETUP_PACING_QUICKENED
                                                : keys::TERMINAL_SETUP_PACING_REAL,
                              pacing->quickened);
  }
  if (const auto* time = std::get_if<SetupAction::Time>(&form)) {
    // Tick 0 only selects a different text; it is stored and validated like any other tick.
    return apply_setup_time(terminal, std::move(canonical),
                            time->start_tick == 0 ? keys::TERMINAL_SETUP_TIME_INVENTED
                                                  : keys::TERMINAL_SETUP_TIME_EXACT,
                            time->start_tick);
  }
  if (const auto* biome = std::get_if<SetupAction::Biome>(&form)) {
    sim::WorldSetup working = working_copy(terminal);
    working.landscape = biome_landscape(biome->biome);
    return store_change(terminal, std::move(working), std::move(canonical),
                        keys::TERMINAL_SETUP_LANDSCAPE_SET,
                        message_text(loc, biome_body(biome->biome)));
  }
  if (const auto* map = std::get_if<SetupAction::Map>(&form)) {
    sim::WorldSetup working = working_copy(terminal);
    working.map_size = map->size;
    return store_change(terminal, std::move(working), std::move(canonical),
                        keys::TERMINAL_SETUP_MAP_SIZE_SET, message_text(loc, map_body(map->size)));
  }
  if (const auto* seed = std::get_if<SetupAction::Seed>(&form)) {
    sim::WorldSetup working = working_copy(terminal);
    working.world_seed = seed->seed;
    // The primary colony takes the world seed itself, while rivals get values derived from it.
    working.primary.colony_seed = seed->seed;
    for (sim::ColonySetup& rival : working.rivals) {
      // Derived from the rival's id and not from its place in the list, so removing an earlier
      // rival does not alter what the later ones receive.
      rival.colony_seed = rival_seed(seed->seed, rival.colony_id);
    }
    return store_change(
        terminal, std::move(working), std::move(canonical), keys::TERMINAL_SETUP_SEED_SET,
        loc.translate_with(keys::TERMINAL_SETUP_SEED_SET_BODY.key, {{"seed", plain(seed->seed)}}));
  }
  if (const auto* nest = std::get_if<SetupAction::Nest>(&form)) {
    sim::WorldSetup working = working_copy(terminal);
    // Coordinates (0, 0) are stored as given and stand for the world's default site, which the
    // summary works out when it is shown.
    working.primary.nest_x = nest->x;
    working.primary.nest_y = nest->y;
    return store_change(terminal, std::move(working), std::move(canonical),
                        keys::TERMINAL_SETUP_NEST_SET,
                        loc.translate_with(keys::TERMINAL_SETUP_NEST_SET_BODY.key,
                                           {{"x", plain(nest->x)}, {"y", plain(nest->y)}}));
  }
  // The forms handled above have all returned, so the variant holds a rival action here. A new
  // setup form must be handled before this line, or std::get throws.
  const auto& rival = std::get<SetupAction::Rival>(form);
  return run_rival_action(terminal, rival.action, std::move(canonical));
}

// Tries the pending setup and swaps the runner only on success. The setup stays pending afterwards
// too, so another start without edits uses the same one again.
TerminalReply start_world(TerminalState& terminal, Runner& runner, std::string canonical) {
  const Localiser& loc = terminal.localiser;
  // The queue is part of the runner that would be replaced, so commands still in it would be lost
  // with the old world. This check precedes every change, and a refused start does not even store
  // the default setup.
  if (!terminal.pending_results.empty() || !runner.command_queue.empty()) {
    return titled_reply(loc, keys::TERMINAL_WORLD_START_PENDING,
                        message_text(loc, keys::TERMINAL_WORLD_START_PENDING_BODY),
                        std::move(canonical), ReplySeverity::Error);
  }
  // Stored before the attempt, so the setup tried stays pending whether or not it starts.
  if (!terminal.pending_setup) terminal.pending_setup = default_world_setup();
  const sim::WorldSetup setup = *terminal.pending_setup;
  // Built apart from the running world: on failure the old runner, pins and watches remain as they
  // are. It also reads the old runner's clocks, so it has to come before the assignment below.
  auto built = Runner::from_setup(setup, runner.clocks);
  if (!built) {
    return titled_reply(loc, keys::TERMINAL_SETUP_REJECTED,
                        loc.translate_with(keys::TERMINAL_SETUP_REJECTED_BODY.key,
                                           {{"reason", start_error_text(loc, built.error())}}),
                        std::move(canonical), ReplySeverity::Error);
  }
  // From here the old world is gone. Pins and watches are cleared with it, so none carries over to
  // the new world.
  runner = std::move(*built);
  terminal.notebook.pins.clear();
  terminal.notebook.watches.clear();
  // The primary colony is the extra one: two rivals make 3 colonies. The number selects the plural
  // form, while its localised text fills the placeholder.
  const uint64_t colonies = sat_add<uint64_t>(setup.rivals.size(), 1);
  const keys::PluralKey& stem = setup.mode == sim::WorldMode::Sandbox
                                    ? keys::TERMINAL_WORLD_STARTED_SANDBOX_BODY
                                    : keys::TERMINAL_WORLD_STARTED_REAL_BODY;
  const std::string species =
      localisation::species_display_name(loc, sim::fmt_name(sim::Species::LasiusNiger));
  const std::string count = loc.format_integer(colonies);
  return titled_reply(
      loc, keys::TERMINAL_WORLD_STARTED,
      loc.translate_plural(stem.stem, colonies, {{"species", species}, {"colonies", count}}),
      std::move(canonical), ReplySeverity::Success);
}

TerminalReply open_wizard(TerminalState& terminal, std::string canonical) {
  // An open wizard keeps its current step when the command is repeated; only a closed one starts
  // from step 0. The test has to come before the flag is set, or the step would never be reset.
  if (!terminal.wizard_open) terminal.wizard_step = 0;
  terminal.wizard_open = true;
  return titled_reply(terminal.localiser, keys::TERMINAL_WIZARD_OPENED,
                      message_text(terminal.localiser, keys::TERMINAL_WIZARD_OPENED_BODY),
                      std::move(canonical), ReplySeverity::Informational);
}

}  // namespace velmora::app
