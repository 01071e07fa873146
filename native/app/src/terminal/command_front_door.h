#pragma once
// The command front door: runs the line standing in the terminal's input line against the
// runner and always answers with one outcome. It parses the line, then sends the command by its
// kind to one route: a view, a handler (setup, colony, notebook, save and load, settings,
// legend), why, or the world, which refuses it in Real mode where the world contract forbids it,
// runs advance at once, or numbers and queues it. A colony add, a rival of the setup, goes to the
// setup command.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "autostart_backend.h"
#include "command_error.h"
#include "conversion_refusal.h"
#include "localiser.h"
#include "runner.h"
#include "terminal_reply.h"
#include "terminal_state.h"

namespace velmora::app {

// Runs the input line. `origin` is written into every world command the call queues (0 for the
// terminal). Nothing is thrown: every failure is the outcome's reply. `autostart` is the
// start-at-login backend the settings command changes.
records::TerminalOutcome execute_terminal_command(TerminalState& terminal, Runner& runner,
                                                  uint8_t origin,
                                                  const AutostartBackend& autostart);

// The localised text of a parse error: the catalogue message of its kind (never the parser's own
// English), its byte span in plain digits, the expected values when it lists any, the example.
std::string parse_error_details(const localisation::Localiser& localiser,
                                const command::CommandError& error);

// The localised reason a command has no world command.
std::string conversion_refusal_text(const localisation::Localiser& localiser,
                                    command::ConversionRefusal refusal);

// Drops every pending result whose sequence the runner no longer queues: a tick has applied or
// rejected it, so nothing waits for it any more. The rest keep their order.
void settle_pending_results(TerminalState& terminal, const Runner& runner);

}  // namespace velmora::app
