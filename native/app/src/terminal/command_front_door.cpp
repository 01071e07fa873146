#include "command_front_door.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "causal_queries.h"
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

struct OutcomeWord {
  std::string_view word;
  uint8_t outcome;
};

// Every word why accepts for an outcome, already in the "_" and lower-case form.
constexpr OutcomeWord OUTCOME_WORDS[] = {
    {"action", 0},
    {"ui", 1},
    {"ui_transition", 1},
    {"backend", 2},
    {"backend_operation", 2},
    {"diagnostic", 3},
    {"frame", 4},
    {"frame_sample", 4},
    {"command_applied", 5},
    {"command_rejected", 6},
    {"task_changed", 7},
    {"route_abandoned", 16},
    {"impaired", 23},
    {"condition_impaired", 23},
    {"recovered", 24},
    {"condition_recovered", 24},
    {"injury", 25},
    {"death", 26},
    {"milestone", 32},
    {"colony_milestone", 32},
    {"birth", 33},
    {"eclosion", 33},
    {"predator_arrival", 34},
    {"predator_departure", 35},
    {"predator_attack", 36},
    {"predator_killed", 37},
    {"colony_loss", 38},
    {"colony_extinct", 38},
    {"ecosystem_loss", 39},
    {"ecosystem_extinct", 39},
    {"weather", 40},
    {"weather_changed", 40},
    {"season", 41},
    {"season_changed", 41},
    {"granary_full", 42},
    {"granary_empty", 43},
    {"spoilage", 44},
    {"food_spoiled", 44},
};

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

TerminalOutcome start_world(TerminalState& terminal, Runner& runner, const std::string& c) {
  const Localiser& loc = terminal.localiser;
  if (!terminal.pending_results.empty() || !runner.command_queue.empty()) {
    terminal.reset_input();
    return answer(loc, keys::TERMINAL_WORLD_START_PENDING,
                  message_text(loc, keys::TERMINAL_WORLD_START_PENDING_BODY), c,
                  ReplySeverity::Error);
  }
  // Stored before the attempt, so the setup tried stays pending whether or not it starts.
  if (!terminal.pending_setup) terminal.pending_setup = default_world_setup();
  const sim::WorldSetup setup = *terminal.pending_setup;
  auto built = Runner::from_setup(setup, runner.clocks);
  terminal.reset_input();
  if (!built) {
    return answer(loc, keys::TERMINAL_SETUP_REJECTED,
                  loc.translate_with(keys::TERMINAL_SETUP_REJECTED_BODY.key,
                                     {{"reason", start_error_text(loc, built.error())}}),
                  c, ReplySeverity::Error);
  }
  runner = std::move(*built);
  terminal.notebook.pins.clear();
  terminal.notebook.watches.clear();
  const uint64_t colonies = sat_add<uint64_t>(setup.rivals.size(), 1);
  const keys::PluralKey& stem = setup.mode == sim::WorldMode::Sandbox
                                    ? keys::TERMINAL_WORLD_STARTED_SANDBOX_BODY
                                    : keys::TERMINAL_WORLD_STARTED_REAL_BODY;
  const std::string species =
      localisation::species_display_name(loc, sim::fmt_name(sim::Species::LasiusNiger));
  const std::string count = loc.format_integer(colonies);
  return answer(
      loc, keys::TERMINAL_WORLD_STARTED,
      loc.translate_plural(stem.stem, colonies, {{"species", species}, {"colonies", count}}), c,
      ReplySeverity::Success);
}

TerminalOutcome open_wizard(TerminalState& terminal, const std::string& c) {
  if (!terminal.wizard_open) terminal.wizard_step = 0;
  terminal.wizard_open = true;
  terminal.reset_input();
  return answer(terminal.localiser, keys::TERMINAL_WIZARD_OPENED,
                message_text(terminal.localiser, keys::TERMINAL_WIZARD_OPENED_BODY), c,
                ReplySeverity::Informational);
}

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

std::string transport_error_key(const Localiser& localiser, command::ConversionRefusal refusal) {
  const std::string key = command::catalogue_key(refusal);
  return std::string(localiser.translate(key));
}

uint8_t parse_outcome_filter(std::string_view word) {
  if (word.empty()) return causality::ANY_OUTCOME;
  std::string folded(word);
  for (char& ch : folded) {
    if (ch == '-') ch = '_';
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  for (const OutcomeWord& entry : OUTCOME_WORDS) {
    if (entry.word == folded) return entry.outcome;
  }
  return causality::ANY_OUTCOME;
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

  // 1. Submit: a line that does not parse stays in the input line for correction.
  auto submitted = terminal.input_line.submit();
  if (!submitted) {
    std::string details = parse_error_details(loc, submitted.error());
    terminal.input_line.attach_error_details(details);
    return answer(loc, keys::TERMINAL_COMMAND_PREVENTED, std::move(details), std::nullopt,
                  ReplySeverity::Error);
  }
  const std::string s = submitted->canonical;

  // 2. The canonical text must read back as a command of its own.
  auto parsed = command::parse_command(s);
  if (!parsed) {
    return answer(loc, keys::TERMINAL_COMMAND_PREVENTED, parse_error_details(loc, parsed.error()),
                  s, ReplySeverity::Error);
  }
  const TerminalCommand& command = *parsed;
  const std::string c = command.fmt();

  // 3. A colony add is a rival of the setup.
  if (auto rival_add = colony_add_as_rival_add(command)) {
    if (auto reply = run_setup_command(terminal, *rival_add, runner.clocks)) {
      terminal.reset_input();
      return reply_only(std::move(*reply));
    }
  }

  // 4 and 5. Setup start and the wizard.
  if (is_setup_form<command::SetupAction::Start>(command)) return start_world(terminal, runner, c);
  if (is_setup_form<command::SetupAction::Wizard>(command)) return open_wizard(terminal, c);

  // 6. Why: an id that does not read is not why's to answer and goes on down the chain.
  if (const auto* why = command.get<command::WhyCommand>()) {
    auto subject = why_subject(why->subject);
    if (subject) {
      const uint8_t filter =
          why->outcome ? parse_outcome_filter(*why->outcome) : causality::ANY_OUTCOME;
      TerminalReply reply = why_view(*subject, filter, runner.world.site.tick,
                                     runner.active_colony_id, causal_stores_of(runner), loc);
      terminal.reset_input();
      return reply_only(std::move(reply));
    }
    if (subject.error() == WhySubjectError::Unavailable) {
      terminal.reset_input();
      return answer(loc, keys::TERMINAL_WHY_UNAVAILABLE,
                    message_text(loc, keys::TERMINAL_WHY_UNAVAILABLE_BODY), std::nullopt,
                    ReplySeverity::Warning);
    }
  }

  // 7. Settings and legend.
  if (auto reply =
          run_settings_command(command,
                               SettingsTarget{terminal.settings, terminal.settings_panel_open,
                                              terminal.autostart_enabled, terminal.autostart_error},
                               autostart, loc)) {
    terminal.reset_input();
    return reply_only(std::move(*reply));
  }
  if (auto reply = run_legend_command(command, terminal.legend_visible, loc)) {
    terminal.reset_input();
    return reply_only(std::move(*reply));
  }

  // 8. The handler chain; the first reply ends the call and nothing is queued.
  std::optional<TerminalReply> reply = run_setup_command(terminal, command, runner.clocks);
  if (!reply) {
    reply = run_persistence_command(
        PersistenceTerminalView{terminal.pending_results, terminal.save_dir, terminal.notebook,
                                terminal.next_sequence, loc},
        command, runner);
  }
  if (!reply) reply = run_colony_command(command, runner, !terminal.pending_results.empty(), loc);
  if (!reply)
    reply = run_notebook_command(terminal.notebook, command, runner.active_colony_id, loc);
  if (!reply) {
    reply = run_view_command(command, runner, loc);
    if (reply && is_pipeline_pinned(command)) {
      reply = apply_query_pin(std::move(*reply), c, terminal.notebook, loc);
    }
  }
  if (reply) {
    terminal.reset_input();
    return reply_only(std::move(*reply));
  }

  // 9. World commands.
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
    return answer(loc, keys::TERMINAL_COMMAND_NOT_APPLIED,
                  loc.translate_with(keys::TERMINAL_COMMAND_NOT_APPLIED_BODY.key,
                                     {{"command", s},
                                      {"reason", transport_error_key(loc, world_command.error())}}),
                  s, ReplySeverity::Error);
  }
  records::QueuedWorldCommand queued{std::move(*world_command), terminal.next_sequence,
                                     runner.world.site.tick, origin};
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

}  // namespace velmora::app
