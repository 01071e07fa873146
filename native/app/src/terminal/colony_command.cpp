/*
 * Carries out the terminal's colony commands on the runner and words the replies.
 * run_colony_command picks the path by the form of the action: listing only reads and is answered
 * at once, while switching, founding and introducing must first pass the gate, so a refused
 * command leaves the runner untouched. Each reply takes the command's canonical text, which is
 * moved along the one path taken. Colony errors are worded by colony_error_text on every path.
 */
#include "colony_command.h"

#include <string>
#include <utility>
#include <variant>

#include "message_keys.h"
#include "query_rows.h"
#include "reply_text.h"
#include "terminal_handlers.h"

namespace velmora::app {

namespace {

namespace keys = localisation::keys;
using command::ColonyAction;
using localisation::Localiser;
using records::ReplySeverity;
using records::TerminalReply;

// Founding, introducing and switching replace what the queued world commands were aimed at, so
// they wait until nothing is queued or waiting to settle.
bool gate_closed(const Runner& runner, bool results_pending) {
  // An empty queue alone is not enough: the caller's results_pending still closes the gate for
  // commands that have left the queue but whose results have not settled.
  return results_pending || !runner.command_queue.empty();
}

// The body is the same for each refused command; the caller's title tells whether a switch or a
// creation was held back.
TerminalReply held_by_gate(const Localiser& loc, keys::MessageKey title, std::string canonical) {
  return titled_reply(loc, title,
                      std::string(loc.translate(keys::TERMINAL_COLONY_PENDING_COMMANDS.key)),
                      std::move(canonical), ReplySeverity::Error);
}

TerminalReply list_colonies(const Runner& runner, const Localiser& loc, std::string canonical) {
  std::string rows;
  bool first = true;
  for (const ColonySummary& colony : runner.colony_summaries()) {
    // The break goes before each row but the first, so the text has no trailing newline, and no
    // colonies leave it empty.
    if (!first) rows += '\n';
    first = false;
    rows += colony_list_row(loc, colony);
  }
  return titled_reply(loc, keys::TERMINAL_COLONY_STATUS,
                      loc.translate_with(keys::TERMINAL_COLONY_STATUS_BODY.key, {{"rows", rows}}),
                      std::move(canonical), ReplySeverity::Informational);
}

std::string created_body(const Localiser& loc, keys::MessageKey kind, const ColonySummary& c) {
  return loc.translate_with(
      keys::TERMINAL_COLONY_CREATED_BODY.key,
      {{"kind", loc.translate(kind.key)}, {"id", plain(c.id)}, {"seed", plain(c.seed)}});
}

// Founding takes two steps, creation and then the switch, while introducing stops after the first
// and leaves the active colony as it was. Each branch returns, so canonical is moved only once.
TerminalReply create(Runner& runner, const Localiser& loc, uint64_t seed, bool introduced,
                     std::string canonical) {
  const keys::MessageKey kind =
      introduced ? keys::TERMINAL_COLONY_EXTERNAL_RIVAL : keys::TERMINAL_COLONY_DAUGHTER;
  auto created = create_colony(runner, seed, introduced);
  if (!created) {
    return titled_reply(loc, keys::TERMINAL_COLONY_REJECTED,
                        colony_error_text(loc, created.error()), std::move(canonical),
                        ReplySeverity::Error);
  }
  if (introduced) {
    return titled_reply(loc, keys::TERMINAL_COLONY_CREATED, created_body(loc, kind, *created),
                        std::move(canonical), ReplySeverity::Success);
  }
  // A daughter is founded to be looked after, so it is opened at once.
  auto switched = switch_colony(runner, created->id);
  // The colony already exists at this point and is not removed again, so the reply is a warning
  // that gives its id and seed along with the reason, not an error. Repeating the founding would
  // ask for another colony; a switch to the reported id is enough.
  if (!switched) {
    return titled_reply(loc, keys::TERMINAL_COLONY_CREATED_SWITCH_FAILED,
                        loc.translate_with(keys::TERMINAL_COLONY_CREATED_SWITCH_FAILED_BODY.key,
                                           {{"id", plain(created->id)},
                                            {"seed", plain(created->seed)},
                                            {"reason", colony_error_text(loc, switched.error())}}),
                        std::move(canonical), ReplySeverity::Warning);
  }
  return titled_reply(loc, keys::TERMINAL_COLONY_DAUGHTER_FOUNDED,
                      created_body(loc, kind, *switched), std::move(canonical),
                      ReplySeverity::Success);
}

TerminalReply switch_to(Runner& runner, const Localiser& loc, uint32_t id, std::string canonical) {
  auto switched = switch_colony(runner, id);
  if (!switched) {
    return titled_reply(loc, keys::TERMINAL_COLONY_SWITCH_REJECTED,
                        colony_error_text(loc, switched.error()), std::move(canonical),
                        ReplySeverity::Error);
  }
  return titled_reply(
      loc, keys::TERMINAL_COLONY_SWITCHED,
      loc.translate_with(keys::TERMINAL_COLONY_SWITCHED_BODY.key,
                         {{"id", plain(switched->id)}, {"seed", plain(switched->seed)}}),
      std::move(canonical), ReplySeverity::Success);
}

}  // namespace

std::string colony_error_text(const Localiser& localiser, const ColonyError& error) {
  const std::string_view key = colony_error_key(error.kind);
  // Only this kind's text has a place for an id; the other kinds are translated without arguments.
  if (error.kind == ColonyErrorKind::UnknownColony) {
    return localiser.translate_with(key, {{"id", plain(error.colony_id)}});
  }
  return std::string(localiser.translate(key));
}

std::string colony_list_row(const Localiser& loc, const ColonySummary& colony) {
  std::string details;
  // This tests whether a lineage is present, not its value, so a lineage of 0 is still shown.
  if (colony.founder_lineage) {
    details = loc.translate_with(keys::TERMINAL_COLONY_LINEAGE.key,
                                 {{"lineage", plain(*colony.founder_lineage)}});
  }
  if (colony.introduced) {
    // The separator is needed only when a lineage came first; an introduced colony without one
    // shows the queen text alone.
    if (!details.empty()) details += loc.translate(keys::COMMON_DETAIL_SEPARATOR.key);
    details += loc.translate(keys::TERMINAL_COLONY_EXTERNAL_QUEEN.key);
  }
  const std::string_view state = loc.translate(colony.active ? keys::TERMINAL_COLONY_ACTIVE.key
                                                             : keys::TERMINAL_COLONY_DORMANT.key);
  const std::string id = plain(colony.id);
  const std::string seed = plain(colony.seed);
  // Colonies with neither detail use a row text of their own, so that no empty details part is
  // left in the row.
  if (details.empty()) {
    return loc.translate_with(keys::TERMINAL_COLONY_LIST_ROW.key,
                              {{"id", id}, {"state", state}, {"seed", seed}});
  }
  return loc.translate_with(keys::TERMINAL_COLONY_LIST_ROW_DETAILS.key,
                            {{"id", id}, {"state", state}, {"seed", seed}, {"details", details}});
}

// An empty result means the command was not handled here and nothing was changed; a refused or
// failed command still gives a reply.
std::optional<TerminalReply> run_colony_command(const command::TerminalCommand& command,
                                                Runner& runner, bool results_pending,
                                                const Localiser& localiser) {
  const auto* colony = command.get<command::ColonyCommand>();
  if (!colony) return std::nullopt;
  const auto& form = colony->action.form;
  // The add form belongs to the setup, where the front door sends it before this handler.
  if (std::holds_alternative<ColonyAction::Add>(form)) return std::nullopt;
  std::string canonical = command.fmt();

  // Listing comes before the gate because it changes nothing, so it also works while commands are
  // queued.
  if (std::holds_alternative<ColonyAction::List>(form)) {
    return list_colonies(runner, localiser, std::move(canonical));
  }
  if (const auto* change = std::get_if<ColonyAction::Switch>(&form)) {
    if (gate_closed(runner, results_pending)) {
      return held_by_gate(localiser, keys::TERMINAL_COLONY_SWITCH_REJECTED, std::move(canonical));
    }
    return switch_to(runner, localiser, change->id, std::move(canonical));
  }
  // This one check covers both remaining forms, founding and introducing, and must stay ahead of
  // them.
  if (gate_closed(runner, results_pending)) {
    return held_by_gate(localiser, keys::TERMINAL_COLONY_REJECTED, std::move(canonical));
  }
  if (const auto* found = std::get_if<ColonyAction::Found>(&form)) {
    // The form's id is passed as the seed, not as a colony id; the id shown in the reply comes
    // from the summary that creation or the switch returns.
    return create(runner, localiser, found->id, false, std::move(canonical));
  }
  // Introduce is taken as the only form left. A new form must be handled above this line, or
  // std::get throws std::bad_variant_access.
  const auto& introduce = std::get<ColonyAction::Introduce>(form);
  return create(runner, localiser, introduce.id, true, std::move(canonical));
}

}  // namespace velmora::app
