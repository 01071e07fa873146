/*
 * Routes the read-only commands to the view that answers each one. The runner's current frame is
 * taken once at the start and shared by the views that need it, while the explain view gets the
 * causal stores instead. A command of any other kind yields no reply.
 */
#include <memory>

#include "fatal.h"
#include "help_view.h"
#include "inspect_view.h"
#include "minimap_view.h"
#include "panel_views.h"
#include "query.h"
#include "status_view.h"
#include "terminal_handlers.h"

namespace velmora::app {

// The result points into the runner and copies no store, so it must not be kept longer than the
// runner.
CausalStoresView causal_stores_of(const Runner& runner) {
  return CausalStoresView{runner.active_colony_id, &runner.causal.active_store,
                          &runner.causal.dormant_stores};
}

std::optional<records::TerminalReply> run_view_command(const command::TerminalCommand& command,
                                                       const Runner& runner,
                                                       const localisation::Localiser& localiser) {
  using command::CommandTag;
  // One frame for the whole reply, however many frames are published meanwhile.
  const std::shared_ptr<const records::FrameSnapshot> held = runner.snapshot_slot.load();
  // The check runs only when a case asks for the frame, so help, wiki, acts, log, charts and
  // explain still answer when none is published. The returned reference stays valid because `held`
  // shares ownership until the reply is built.
  const auto frame = [&]() -> const records::FrameSnapshot& {
    if (!held) fatal("the runner has no published frame");
    return *held;
  };
  // Each case dereferences the command as the type its tag names, so the two must be changed
  // together.
  switch (command.tag()) {
    case CommandTag::Inspect:
      return inspect_view(*command.get<command::InspectCommand>(), frame(), localiser);
    case CommandTag::Acts:
      return acts_view(*command.get<command::ActsCommand>(), localiser);
    case CommandTag::Log:
      return log_view(*command.get<command::LogCommand>(), localiser);
    case CommandTag::Charts:
      return charts_view(*command.get<command::ChartsCommand>(), localiser);
    case CommandTag::Query:
      return run_query(command, frame(), localiser);
    case CommandTag::Status: {
      // Stays empty for a world without a scenario, which status_view labels differently from a
      // chosen Sandbox.
      std::optional<sim::WorldMode> mode;
      if (runner.scenario) mode = runner.scenario->mode;
      return status_view(*command.get<command::StatusCommand>(), frame(), mode, localiser);
    }
    case CommandTag::Minimap:
      return minimap_view(*command.get<command::MinimapCommand>(), frame(), localiser);
    case CommandTag::Explain:
      return explain_view(*command.get<command::ExplainCommand>(), causal_stores_of(runner),
                          localiser);
    case CommandTag::Help:
      return help_view(*command.get<command::HelpCommand>(), localiser);
    case CommandTag::Wiki:
      return wiki_view(*command.get<command::WikiCommand>(), localiser);
    default:
      return std::nullopt;
  }
}

}  // namespace velmora::app
