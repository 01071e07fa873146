/*
 * Applies watch and pin commands to the notebook's two lists and reports the outcome. A call first
 * rewrites both lists to canonical form, then drops out if the command is of another kind, and
 * otherwise turns the command into a canonical entry that is added or removed as text. Because
 * entries are matched as text, a removing command is converted back to its adding form before the
 * lookup.
 */
#include "notebook_command.h"

#include <string>
#include <string_view>

#include "message_keys.h"
#include "reply_text.h"

namespace velmora::app {
namespace {

namespace keys = localisation::keys;
using command::CommandTag;
using localisation::Localiser;
using records::ReplySeverity;
using records::TerminalReply;
using terminal_ui::Notebook;

// The entry an unwatch or unpin entry removes: the same text under the adding verb. Only the
// leading verb changes; a quoted id may hold the verb's words too, and rewriting those would
// look for, and could remove, a different entry.
std::string adding_form(std::string_view entry, std::string_view removing_verb,
                        std::string_view adding_verb) {
  // An entry that does not begin with the removing verb comes back unchanged.
  if (!entry.starts_with(removing_verb)) return std::string(entry);
  // With "unwatch " and "watch ", the entry "unwatch X" becomes "watch X". Both verbs carry their
  // trailing space, so the separator survives the swap.
  return std::string(adding_verb) + std::string(entry.substr(removing_verb.size()));
}

TerminalReply watch_reply(const Localiser& localiser, keys::MessageKey title, keys::MessageKey body,
                          std::string_view watch, std::string canonical, ReplySeverity severity) {
  return titled_reply(localiser, title, localiser.translate_with(body.key, {{"watch", watch}}),
                      std::move(canonical), severity);
}

}  // namespace

void recanonicalise_notebook(Notebook& notebook, uint32_t colony_id) {
  Notebook::recanonicalise(notebook.pins, colony_id);
  Notebook::recanonicalise(notebook.watches, colony_id);
}

std::optional<TerminalReply> run_notebook_command(Notebook& notebook,
                                                  const command::TerminalCommand& command,
                                                  uint32_t colony_id, const Localiser& localiser) {
  // This must come before any add or remove: stored entries and the new one are compared as text,
  // so both need the canonical form for the same colony, or a repeat could be added twice and a
  // removal could miss.
  recanonicalise_notebook(notebook, colony_id);

  const CommandTag tag = command.tag();
  switch (tag) {
    case CommandTag::Watch:
    case CommandTag::Unwatch:
    case CommandTag::Pin:
    case CommandTag::Unpin:
    case CommandTag::PinCause:
    case CommandTag::UnpinCause:
      break;
    // Leaving here for other commands is what lets the default case of the second switch stand for
    // just Unpin and UnpinCause. A new notebook tag needs a case in both switches.
    default:
      return std::nullopt;
  }
  std::string entry = terminal_ui::canonical_notebook_entry(command.fmt(), colony_id);

  switch (tag) {
    case CommandTag::Watch:
      if (Notebook::add(notebook.watches, entry))
        return watch_reply(localiser, keys::TERMINAL_NOTEBOOK_WATCH_REGISTERED,
                           keys::TERMINAL_NOTEBOOK_WATCH_REGISTERED_BODY, entry, entry,
                           ReplySeverity::Informational);
      return watch_reply(localiser, keys::TERMINAL_NOTEBOOK_WATCH_UNCHANGED,
                         keys::TERMINAL_NOTEBOOK_WATCH_UNCHANGED_BODY, entry, entry,
                         ReplySeverity::Informational);
    case CommandTag::Unwatch: {
      const std::string watch = adding_form(entry, "unwatch ", "watch ");
      // The body names the watch that was looked up, while the canonical text stays the unwatch
      // command itself.
      if (notebook.remove_watch(watch))
        return watch_reply(localiser, keys::TERMINAL_NOTEBOOK_WATCH_REMOVED,
                           keys::TERMINAL_NOTEBOOK_WATCH_REMOVED_BODY, watch, entry,
                           ReplySeverity::Success);
      return watch_reply(localiser, keys::TERMINAL_NOTEBOOK_WATCH_MISSING,
                         keys::TERMINAL_NOTEBOOK_WATCH_MISSING_BODY, watch, entry,
                         ReplySeverity::Informational);
    }
    case CommandTag::Pin:
    case CommandTag::PinCause:
      // Pins have no body message of their own, so the entry serves as both body and canonical
      // text.
      if (Notebook::add(notebook.pins, entry))
        return titled_reply(localiser, keys::TERMINAL_NOTEBOOK_PIN_ADDED, entry, entry,
                            ReplySeverity::Success);
      return titled_reply(localiser, keys::TERMINAL_NOTEBOOK_PIN_PRESENT, entry, entry,
                          ReplySeverity::Informational);
    default: {  // Unpin, UnpinCause
      // One verb pair covers both tags, since only the leading "unpin " is replaced and whatever
      // follows it is kept. A missing pin is answered with a Warning, whereas a missing watch is
      // merely Informational.
      const bool removed = notebook.remove_pin(adding_form(entry, "unpin ", "pin "));
      return titled_reply(
          localiser,
          removed ? keys::TERMINAL_NOTEBOOK_PIN_REMOVED : keys::TERMINAL_NOTEBOOK_PIN_MISSING,
          entry, entry, removed ? ReplySeverity::Success : ReplySeverity::Warning);
    }
  }
}

}  // namespace velmora::app
