#include "command_front_door.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "command_parser.h"
#include "message_keys.h"
#include "numeric.h"
#include "reply_text.h"
#include "session_tick.h"
#include "terminal_handlers.h"

namespace velmora::app {

namespace {

namespace keys = localisation::keys;
using command::CommandTag;
using command::TerminalCommand;
using localisation::Localiser;
using records::ReplySeverity;
using records::TerminalOutcome;
using records::TerminalReply;

TerminalOutcome reply_only(TerminalReply reply) { return TerminalOutcome{std::move(reply), {}}; }

TerminalOutcome answer(const Localiser& loc, const keys::MessageKey& title, std::string body,
                       std::optional<std::string> canonical, ReplySeverity severity) {
  return reply_only(TerminalReply{std::string(loc.translate(title.key)), std::move(body),
                                  std::move(canonical), severity});
}

bool is_pipeline_pinned(const TerminalCommand& command) {
  const auto* query = command.get<command::QueryCommand>();
  if (!query) return false;
  return std::any_of(query->query.stages.begin(), query->query.stages.end(),
                     [](const command::PipelineStage& stage) {
                       return std::holds_alternative<command::PipelineStage::Pin>(stage.form);
                     });
}

// A query that asked to be pinned offers its canonical text to the pins, and its body says
// whether the pins took it. A text too long for a pin is neither pinned nor said to be.
TerminalReply apply_query_pin(TerminalReply reply, const std::string& query,
                              terminal_ui::Notebook& notebook, const Localiser& loc) {
  const keys::MessageKey* wrapper = &keys::TERMINAL_QUERY_ALREADY_PINNED_RESULT;
  if (query.size() > terminal_ui::MAX_NOTEBOOK_ENTRY_BYTES) {
    wrapper = &keys::TERMINAL_QUERY_PIN_TOO_LONG_RESULT;
  } else if (terminal_ui::Notebook::add(notebook.pins, query)) {
    wrapper = &keys::TERMINAL_QUERY_PINNED_RESULT;
  }
  reply.body = loc.translate_with(wrapper->key, {{"result", reply.body}, {"query", query}});
  return reply;
}

const command::SetupAction* setup_action(const TerminalCommand& command) {
  const auto* setup = command.get<command::SetupCommand>();
  return setup ? &setup->action : nullptr;
}

template <class Form>
bool is_setup_form(const TerminalCommand& command) {
  const auto* action = setup_action(command);
  return action && std::holds_alternative<Form>(action->form);
}

std::optional<TerminalCommand> colony_add_as_rival_add(const TerminalCommand& command) {
  const auto* colony = command.get<command::ColonyCommand>();
  if (!colony) return std::nullopt;
  const auto* add = std::get_if<command::ColonyAction::Add>(&colony->action.form);
  if (!add) return std::nullopt;
  using command::RivalAction;
  using command::SetupAction;
  return TerminalCommand{command::SetupCommand{SetupAction{
      SetupAction::Rival{RivalAction{RivalAction::Add{add->species, add->x, add->y}}}}}};
}

// One call of the front door: what its routes read and change. `submitted` is the canonical text
// of the line as submitted, `canonical` that of the command it reads back as.
struct FrontDoorCall {
  TerminalState& terminal;
  Runner& runner;
  uint8_t origin;
  const AutostartBackend& autostart;
  const TerminalCommand& command;
  const std::string& submitted;
  const std::string& canonical;
};

TerminalOutcome replied(FrontDoorCall& call, TerminalReply reply) {
  call.terminal.reset_input();
  return reply_only(std::move(reply));
}

// A command with no view or handler reply of its own becomes a world command: refused in Real
// mode where the world contract forbids it, run at once for advance, or numbered and queued.
TerminalOutcome run_as_world_command(FrontDoorCall& call) {
  TerminalState& terminal = call.terminal;
  Runner& runner = call.runner;
  const Localiser& loc = terminal.localiser;
  const TerminalCommand& command = call.command;
  const std::string& c = call.canonical;
  const std::string& s = call.submitted;
  const CommandTag tag = command.tag();
  if (!runner.sandbox_permitted()) {
    if (tag == CommandTag::Weather || tag == CommandTag::Time) {
      terminal.reset_input();
      return answer(loc, keys::TERMINAL_REAL_MODE_LOCKED,
                    message_text(loc, keys::TERMINAL_REAL_MODE_WEATHER_LOCKED), c,
                    ReplySeverity::Error);
    }
    if (tag == CommandTag::Advance) {
      terminal.reset_input();
      return answer(loc, keys::TERMINAL_REAL_MODE_LOCKED,
                    message_text(loc, keys::TERMINAL_REAL_MODE_ADVANCE_LOCKED), c,
                    ReplySeverity::Error);
    }
  }
  if (const auto* advance = command.get<command::AdvanceCommand>()) {
    for (uint32_t i = 1; i <= advance->ticks; ++i) {
      // Only the frame of the last tick is read by anyone, so only it is built in full.
      tick_active(runner, i == advance->ticks, true, true);
    }
    settle_pending_results(terminal, runner);
    terminal.reset_input();
    return answer(
        loc, keys::TERMINAL_TIME_ADVANCED,
        loc.translate_with(keys::TERMINAL_TIME_ADVANCED_BODY.key,
                           {{"ticks", loc.format_integer(advance->ticks)},
                            {"current_tick", loc.format_integer(runner.world.site.tick)}}),
        c, ReplySeverity::Success);
  }
  auto world_command = command.to_world_command();
  terminal.reset_input();
  if (!world_command) {
    return answer(
        loc, keys::TERMINAL_COMMAND_NOT_APPLIED,
        loc.translate_with(
            keys::TERMINAL_COMMAND_NOT_APPLIED_BODY.key,
            {{"command", s}, {"reason", conversion_refusal_text(loc, world_command.error())}}),
        s, ReplySeverity::Error);
  }
  records::QueuedWorldCommand queued{std::move(*world_command), terminal.next_sequence,
                                     runner.world.site.tick, call.origin};
  // A number is used up whatever the runner answers, so a rejected number is never reused.
  terminal.next_sequence = sat_add<uint64_t>(terminal.next_sequence, 1);
  records::CommandReceipt receipt = runner.submit_command(std::move(queued));
  const bool accepted = receipt.code == records::CommandOutcome::Applied;
  TerminalOutcome outcome =
      accepted
          ? answer(loc, keys::TERMINAL_COMMAND_QUEUED,
                   message_text(loc, keys::TERMINAL_COMMAND_QUEUED_BODY), s, ReplySeverity::Success)
          : answer(loc, keys::TERMINAL_COMMAND_REJECTED,
                   message_text(loc, keys::TERMINAL_COMMAND_REJECTED_SEQUENCE_BODY), s,
                   ReplySeverity::Error);
  outcome.queued = std::move(receipt);
  if (accepted) terminal.pending_results.push_back(outcome.clone());
  return outcome;
}

// Views and world commands first bring the notebook's entries to the active colony's canonical
// form, as every notebook command does, so a colony switch reaches the notebook on the next
// command that reads or changes the world.
void recanonicalise_for(FrontDoorCall& call) {
  recanonicalise_notebook(call.terminal.notebook, call.runner.active_colony_id);
}

TerminalOutcome world_route(FrontDoorCall& call) {
  recanonicalise_for(call);
  return run_as_world_command(call);
}

// A handler answers every command of the kinds it is routed; a command it leaves unanswered has
// nothing but the world's answer, like a why whose id does not read.
TerminalOutcome replied_or_world(FrontDoorCall& call, std::optional<TerminalReply> reply) {
  if (reply) return replied(call, std::move(*reply));
  return world_route(call);
}

TerminalOutcome view_route(FrontDoorCall& call) {
  recanonicalise_for(call);
  const Localiser& loc = call.terminal.localiser;
  std::optional<TerminalReply> reply = run_view_command(call.command, call.runner, loc);
  if (!reply) return run_as_world_command(call);
  if (is_pipeline_pinned(call.command)) {
    reply = apply_query_pin(std::move(*reply), call.canonical, call.terminal.notebook, loc);
  }
  return replied(call, std::move(*reply));
}

TerminalOutcome notebook_route(FrontDoorCall& call) {
  std::optional<TerminalReply> reply = run_notebook_command(
      call.terminal.notebook, call.command, call.runner.active_colony_id, call.terminal.localiser);
  if (!reply) return run_as_world_command(call);
  return replied(call, std::move(*reply));
}

// A colony add is a rival of the setup; every other colony form is the colony command's.
TerminalOutcome colony_route(FrontDoorCall& call) {
  if (auto rival_add = colony_add_as_rival_add(call.command)) {
    return replied_or_world(call, run_setup_command(call.terminal, *rival_add, call.runner.clocks));
  }
  return replied_or_world(
      call, run_colony_command(call.command, call.runner, !call.terminal.pending_results.empty(),
                               call.terminal.localiser));
}

// Setup start and the wizard have handlers of their own; every other setup form is the setup
// command's.
TerminalOutcome setup_route(FrontDoorCall& call) {
  if (is_setup_form<command::SetupAction::Start>(call.command)) {
    return replied(call, start_world(call.terminal, call.runner, call.canonical));
  }
  if (is_setup_form<command::SetupAction::Wizard>(call.command)) {
    return replied(call, open_wizard(call.terminal, call.canonical));
  }
  return replied_or_world(call, run_setup_command(call.terminal, call.command, call.runner.clocks));
}

// Why answers for a subject it can read; an id that does not read is not why's to answer.
TerminalOutcome why_route(FrontDoorCall& call) {
  const Localiser& loc = call.terminal.localiser;
  const auto& why = *call.command.get<command::WhyCommand>();
  auto subject = why_subject(why.subject);
  if (subject) {
    const std::optional<causality::CausalOutcome> filter =
        why.outcome ? parse_outcome_filter(*why.outcome) : std::nullopt;
    return replied(
        call, why_view(*subject, filter, call.runner.world.site.tick, call.runner.active_colony_id,
                       causal_stores_of(call.runner), loc));
  }
  if (subject.error() == WhySubjectError::Unavailable) {
    call.terminal.reset_input();
    return answer(loc, keys::TERMINAL_WHY_UNAVAILABLE,
                  message_text(loc, keys::TERMINAL_WHY_UNAVAILABLE_BODY), std::nullopt,
                  ReplySeverity::Warning);
  }
  return world_route(call);
}

TerminalOutcome settings_route(FrontDoorCall& call) {
  TerminalState& t = call.terminal;
  return replied_or_world(
      call, run_settings_command(call.command,
                                 SettingsTarget{t.settings, t.settings_panel_open,
                                                t.autostart_enabled, t.autostart_error},
                                 call.autostart, t.localiser));
}

TerminalOutcome legend_route(FrontDoorCall& call) {
  return replied_or_world(call, run_legend_command(call.command, call.terminal.legend_visible,
                                                   call.terminal.localiser));
}

TerminalOutcome persistence_route(FrontDoorCall& call) {
  TerminalState& t = call.terminal;
  return replied_or_world(
      call,
      run_persistence_command(PersistenceTerminalView{t.pending_results, t.save_dir, t.notebook,
                                                      t.next_sequence, t.localiser},
                              call.command, call.runner));
}

using FrontDoorRoute = TerminalOutcome (*)(FrontDoorCall&);

struct RouteRow {
  CommandTag tag;
  FrontDoorRoute route;
};

// Where each kind of command goes, one row per kind in tag order. No route consults another:
// a kind's checks (waiting work, Real mode, a colony add that belongs to the setup) run inside
// its own route.
constexpr RouteRow ROUTES[] = {
    {CommandTag::Inspect, view_route},      {CommandTag::Follow, world_route},
    {CommandTag::Relocate, world_route},    {CommandTag::Acts, view_route},
    {CommandTag::Log, view_route},          {CommandTag::Charts, view_route},
    {CommandTag::Query, view_route},        {CommandTag::Watch, notebook_route},
    {CommandTag::Unwatch, notebook_route},  {CommandTag::Overlay, world_route},
    {CommandTag::Mark, world_route},        {CommandTag::Food, world_route},
    {CommandTag::Tile, world_route},        {CommandTag::TileRect, world_route},
    {CommandTag::Weather, world_route},     {CommandTag::Introduce, world_route},
    {CommandTag::Upgrade, world_route},     {CommandTag::Status, view_route},
    {CommandTag::Minimap, view_route},      {CommandTag::Time, world_route},
    {CommandTag::Advance, world_route},     {CommandTag::Colony, colony_route},
    {CommandTag::Why, why_route},           {CommandTag::Explain, view_route},
    {CommandTag::Pin, notebook_route},      {CommandTag::Unpin, notebook_route},
    {CommandTag::PinCause, notebook_route}, {CommandTag::UnpinCause, notebook_route},
    {CommandTag::Help, view_route},         {CommandTag::Save, persistence_route},
    {CommandTag::Load, persistence_route},  {CommandTag::Settings, settings_route},
    {CommandTag::Setup, setup_route},       {CommandTag::Legend, legend_route},
    {CommandTag::Wiki, view_route},
};

constexpr bool routes_cover_every_tag_in_order() {
  if (std::size(ROUTES) != std::variant_size_v<command::CommandPayload>) return false;
  for (size_t i = 0; i < std::size(ROUTES); ++i) {
    if (static_cast<size_t>(ROUTES[i].tag) != i) return false;
  }
  return true;
}
static_assert(routes_cover_every_tag_in_order());

}  // namespace

std::string parse_error_details(const Localiser& localiser, const command::CommandError& error) {
  const std::string kind_key = command::catalogue_key(error.kind);
  const std::string message(localiser.translate(kind_key));
  const std::string start = std::to_string(error.start);
  const std::string end = std::to_string(error.end);
  if (error.expected.empty()) {
    return localiser.translate_with(
        keys::TERMINAL_PARSE_DETAILS.key,
        {{"message", message}, {"start", start}, {"end", end}, {"example", error.example}});
  }
  const std::string_view separator = localiser.translate(keys::COMMON_LIST_SEPARATOR.key);
  std::string expected;
  for (size_t i = 0; i < error.expected.size(); ++i) {
    if (i > 0) expected += separator;
    expected += error.expected[i];
  }
  return localiser.translate_with(keys::TERMINAL_PARSE_DETAILS_EXPECTED.key,
                                  {{"message", message},
                                   {"start", start},
                                   {"end", end},
                                   {"expected", expected},
                                   {"example", error.example}});
}

std::string conversion_refusal_text(const Localiser& localiser,
                                    command::ConversionRefusal refusal) {
  const std::string key = command::catalogue_key(refusal);
  return std::string(localiser.translate(key));
}

void settle_pending_results(TerminalState& terminal, const Runner& runner) {
  std::erase_if(terminal.pending_results, [&](const TerminalOutcome& outcome) {
    if (!outcome.queued) return true;
    const uint64_t sequence = outcome.queued->sequence;
    return std::none_of(
        runner.command_queue.begin(), runner.command_queue.end(),
        [&](const records::QueuedWorldCommand& q) { return q.sequence == sequence; });
  });
}

TerminalOutcome execute_terminal_command(TerminalState& terminal, Runner& runner, uint8_t origin,
                                         const AutostartBackend& autostart) {
  settle_pending_results(terminal, runner);
  const Localiser& loc = terminal.localiser;

  // A line that does not parse stays in the input line for correction.
  auto submitted = terminal.input_line.submit();
  if (!submitted) {
    std::string details = parse_error_details(loc, submitted.error());
    terminal.input_line.attach_error_details(details);
    return answer(loc, keys::TERMINAL_COMMAND_PREVENTED, std::move(details), std::nullopt,
                  ReplySeverity::Error);
  }
  const std::string s = submitted->canonical;

  // The canonical text is what runs, so it must read back as a command of its own: one too long
  // or with too many tokens to re-read is refused here, and a normalised form runs as it reads.
  auto parsed = command::parse_command(s);
  if (!parsed) {
    return answer(loc, keys::TERMINAL_COMMAND_PREVENTED, parse_error_details(loc, parsed.error()),
                  s, ReplySeverity::Error);
  }
  const TerminalCommand& command = *parsed;
  const std::string c = command.fmt();

  FrontDoorCall call{terminal, runner, origin, autostart, command, s, c};
  return ROUTES[static_cast<size_t>(command.tag())].route(call);
}

}  // namespace velmora::app
