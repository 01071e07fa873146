#pragma once
// The handlers the command front door routes a parsed command to, in one place. The front door
// sends each kind to one handler only, and only the front door calls them. A handler that gives
// no reply leaves the command to the world route: it becomes a world command, refused, run or
// queued there like any other.

#include <cstdint>
#include <optional>
#include <string>

#include "causal_views.h"
#include "clocks.h"
#include "legend_view.h"
#include "localiser.h"
#include "notebook_command.h"
#include "persistence_command.h"
#include "runner.h"
#include "settings_command.h"
#include "terminal_command.h"
#include "terminal_reply.h"
#include "terminal_state.h"

namespace velmora::app {

// The setup command: shows and edits the pending setup (every form but start and wizard, which
// have handlers of their own). `clocks` gives the local time a change of mode reads.
std::optional<records::TerminalReply> run_setup_command(TerminalState& terminal,
                                                        const command::TerminalCommand& command,
                                                        const platform::Clocks& clocks);

// Setup start: the pending setup (the default, stored as pending first, when none is) built into
// a new world that replaces the runner, with the notebook's pins and watches emptied. Waits while
// world commands are unsettled; a setup that cannot be built leaves the runner as it was.
records::TerminalReply start_world(TerminalState& terminal, Runner& runner, std::string canonical);

// Setup wizard: opens the wizard, at its first step unless it is open already.
records::TerminalReply open_wizard(TerminalState& terminal, std::string canonical);

// Why a setup could not become a world, as the setup-rejected reply shows it.
std::string start_error_text(const localisation::Localiser& localiser,
                             const WorldStartError& error);

// The colony command: list, found, introduce and switch. While `results_pending` holds (world
// commands not yet settled), the forms that change the portfolio wait.
std::optional<records::TerminalReply> run_colony_command(const command::TerminalCommand& command,
                                                         Runner& runner, bool results_pending,
                                                         const localisation::Localiser& localiser);

// The read-only views: inspect, acts, log, charts, query, status, minimap, explain, help and
// wiki, all answered from one frame loaded once for the whole reply. Changes nothing.
std::optional<records::TerminalReply> run_view_command(const command::TerminalCommand& command,
                                                       const Runner& runner,
                                                       const localisation::Localiser& localiser);

// The causal stores of every colony of the runner, for the why and explain views.
CausalStoresView causal_stores_of(const Runner& runner);

}  // namespace velmora::app
