#include "notebook_command.h"

#include <string>
#include <string_view>

#include "message_keys.h"

namespace velmora::app {
namespace {

namespace keys = localisation::keys;
using command::CommandTag;
using localisation::Localiser;
using records::ReplySeverity;
using records::TerminalReply;
using terminal_ui::Notebook;

// `text` with every `from` replaced by `to`, left to right, never rescanning what was written.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  size_t start = 0;
  for (size_t at = text.find(from); at != std::string_view::npos; at = text.find(from, start)) {
    out.append(text.substr(start, at - start));
    out.append(to);
    start = at + from.size();
  }
  out.append(text.substr(start));
  return out;
}

TerminalReply reply(const Localiser& localiser, keys::MessageKey title, std::string body,
                    std::string canonical, ReplySeverity severity) {
  return TerminalReply{std::string(localiser.translate(title.key)), std::move(body),
                       std::move(canonical), severity};
}

TerminalReply watch_reply(const Localiser& localiser, keys::MessageKey title, keys::MessageKey body,
                          std::string_view watch, std::string canonical, ReplySeverity severity) {
  return reply(localiser, title, localiser.translate_with(body.key, {{"watch", watch}}),
               std::move(canonical), severity);
}

}  // namespace

std::optional<TerminalReply> run_notebook_command(Notebook& notebook,
                                                  const command::TerminalCommand& command,
                                                  uint32_t colony_id, const Localiser& localiser) {
  Notebook::recanonicalise(notebook.pins, colony_id);
  Notebook::recanonicalise(notebook.watches, colony_id);

  const CommandTag tag = command.tag();
  switch (tag) {
    case CommandTag::Watch:
    case CommandTag::Unwatch:
    case CommandTag::Pin:
    case CommandTag::Unpin:
    case CommandTag::PinCause:
    case CommandTag::UnpinCause:
      break;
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
      const std::string watch = replace_all(entry, "unwatch ", "watch ");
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
      if (Notebook::add(notebook.pins, entry))
        return reply(localiser, keys::TERMINAL_NOTEBOOK_PIN_ADDED, entry, entry,
                     ReplySeverity::Success);
      return reply(localiser, keys::TERMINAL_NOTEBOOK_PIN_PRESENT, entry, entry,
                   ReplySeverity::Informational);
    default: {  // Unpin, UnpinCause
      const bool removed = notebook.remove_pin(replace_all(entry, "unpin ", "pin "));
      return reply(
          localiser,
          removed ? keys::TERMINAL_NOTEBOOK_PIN_REMOVED : keys::TERMINAL_NOTEBOOK_PIN_MISSING,
          entry, entry, removed ? ReplySeverity::Success : ReplySeverity::Warning);
    }
  }
}

}  // namespace velmora::app
