#include "session_tools.h"

#include <string>

#include "canonical_text.h"
#include "colony_status.h"
#include "command_front_door.h"
#include "command_parser.h"
#include "json_object.h"
#include "persistence_command.h"
#include "session_tick.h"

namespace velmora::mcp {
namespace {

Json receipt_json(const records::CommandReceipt& receipt) {
  return json_object({{"code", records::fmt_name(receipt.code)},
                      {"message", receipt.message},
                      {"sequence", receipt.sequence}});
}

Json terminal_json(const records::TerminalOutcome& outcome) {
  const records::TerminalReply& reply = outcome.reply;
  return json_object({{"title", reply.title},
                      {"body", reply.body},
                      {"severity", records::fmt_name(reply.severity)},
                      {"canonical", reply.canonical ? Json(*reply.canonical) : Json(nullptr)},
                      {"queued", outcome.queued ? receipt_json(*outcome.queued) : Json(nullptr)}});
}

// Whether the command of `text` only reads the session: a view or a why. A line that does not
// parse is refused before it touches anything.
bool only_reads(std::string_view text) {
  const auto parsed = command::parse_command(text);
  if (!parsed) return true;
  using command::CommandTag;
  switch (parsed->tag()) {
    case CommandTag::Inspect:
    case CommandTag::Acts:
    case CommandTag::Log:
    case CommandTag::Charts:
    case CommandTag::Status:
    case CommandTag::Minimap:
    case CommandTag::Explain:
    case CommandTag::Help:
    case CommandTag::Wiki:
    case CommandTag::Why:
      return true;
    default:
      return false;
  }
}

// Types `text` into an emptied input line and runs it through the command front door.
records::TerminalOutcome execute_text(ServerState& state, std::string_view text) {
  app::TerminalState& terminal = state.terminal;
  // Text left behind by an earlier line that did not parse would otherwise run with this one.
  terminal.reset_input();
  terminal.input_line.insert_text(text, terminal_ui::NO_EDIT_KIND);
  return app::execute_terminal_command(terminal, state.runner, /*origin=*/0, state.autostart);
}

// The ticks after a command, then the payload of run_terminal_text.
Json finish_terminal_text(ServerState& state, std::string_view text,
                          const records::TerminalOutcome& outcome, uint64_t ticks) {
  app::TerminalState& terminal = state.terminal;
  uint64_t ticks_advanced = 0;
  // The ticks change the session even after a load, whose own work is all or nothing, so a tick
  // that stops midway leaves it incomplete whichever tool ran the command.
  try {
    // A Real world's calendar follows the wall clock, so there the command applies without a
    // tick.
    if (state.runner.sandbox_permitted()) {
      // Only the last frame is read.
      for (uint64_t i = 1; i <= ticks; ++i) {
        app::tick_active(state.runner, /*full_frame=*/i == ticks, /*ignore_rate=*/false,
                         /*advance=*/true);
      }
      ticks_advanced = ticks;
    } else {
      // A Real world's time is the wall clock's; the tick still applies what was queued.
      app::tick_active(state.runner, /*full_frame=*/true, /*ignore_rate=*/false,
                       /*advance=*/false);
    }
  } catch (...) {
    state.runner.world_incomplete = true;
    throw;
  }
  // The command and its ticks are done; what is left is the reply.
  state.call_carried_out = true;
  // What the ticks applied no longer holds back the commands that replace the world.
  app::settle_pending_results(terminal, state.runner);

  Json applied = Json::array();
  for (const records::CommandReceipt& receipt : state.runner.notices) {
    applied.push_back(receipt_json(receipt));
  }
  return json_object({{"command", std::string(text)},
                      {"terminal", terminal_json(outcome)},
                      {"ticksAdvanced", ticks_advanced},
                      {"appliedResults", std::move(applied)},
                      {"status", colony_status_payload(state)}});
}

// What a load keeps of an incomplete session (its named saves, its backend log, its clocks, time
// rate and last step's timings, and the frame generation), in a runner with an empty world and
// no frame that stays incomplete until a load replaces it.
app::Runner without_world(app::Runner&& session) {
  app::Runner shell;
  shell.save_cache = std::move(session.save_cache);
  shell.backend_log = std::move(session.backend_log);
  shell.backend_log_dropped = session.backend_log_dropped;
  shell.clocks = std::move(session.clocks);
  shell.time_rate = session.time_rate;
  shell.step_timings = session.step_timings;
  shell.snapshot_generation = session.snapshot_generation;
  shell.world_incomplete = true;
  return shell;
}

// save and load: the tool's name is the command word, and the name goes in quoted with the same
// escapes the command's own canonical text uses, so a quote or backslash in it stays part of
// the name instead of ending it.
ToolResult named_save_tool(ServerState& state, const Json& args, std::string_view tool) {
  const auto it = args.find("name");
  if (it == args.end() || !it->is_string() || it->get_ref<const std::string&>().empty() ||
      it->get_ref<const std::string&>().size() > app::SAVE_NAME_BYTES_MAX) {
    return tool_error(std::string(tool) + " requires a name containing 1..64 bytes");
  }
  const std::string text =
      std::string(tool) + " " + command::quote_text(it->get_ref<const std::string&>());
  if (!state.runner.world_incomplete) return tool_success(run_terminal_text(state, text, 0));

  // Only a load comes here with an incomplete session (the tool table refuses a save). The
  // session is given up first, so that the load writes nothing into stores that may disagree and
  // needs no room for them beside the new session; its queued commands and their outcomes go
  // with it.
  state.runner = without_world(std::move(state.runner));
  state.terminal.pending_results.clear();
  const records::TerminalOutcome outcome = execute_text(state, text);
  // A load that did not happen leaves the incomplete session, which is neither ticked nor read.
  if (state.runner.world_incomplete) {
    return tool_error(outcome.reply.body + "\n" + std::string(WORLD_INCOMPLETE));
  }
  return tool_success(finish_terminal_text(state, text, outcome, 0));
}

}  // namespace

Json run_terminal_text(ServerState& state, std::string_view text, uint64_t ticks) {
  // Nothing has run while the command is read.
  state.call_only_reads = true;
  state.call_only_reads = only_reads(text);
  const records::TerminalOutcome outcome = execute_text(state, text);
  state.call_only_reads = false;
  return finish_terminal_text(state, text, outcome, ticks);
}

ToolResult run_command_tool(ServerState& state, const Json& args) {
  const auto it = args.find("command");
  if (it == args.end() || !it->is_string()) {
    return tool_error("run_command requires a command string");
  }
  const std::string& command = it->get_ref<const std::string&>();
  if (command.empty() || command.size() > COMMAND_BYTES_MAX) {
    return tool_error("command must contain 1..4096 bytes");
  }
  const auto ticks = read_u64_arg(args, "ticks", 1);
  if (!ticks) return tool_error(ticks.error());
  return tool_success(run_terminal_text(state, command, *ticks));
}

ToolResult save_tool(ServerState& state, const Json& args) {
  return named_save_tool(state, args, "save");
}

ToolResult load_tool(ServerState& state, const Json& args) {
  return named_save_tool(state, args, "load");
}

}  // namespace velmora::mcp
