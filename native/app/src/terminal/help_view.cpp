/*
 * Builds the help reply from the command table and the message catalogue. help_view chooses
 * between an index of command names grouped by authority and the entry of a single command, and
 * each helper returns finished body text. Names, usage and examples are taken from the table as
 * they stand, while descriptions and labels are looked up by key.
 */
#include "help_view.h"

#include <string>
#include <vector>

#include "command_table.h"
#include "message_keys.h"

namespace velmora::app {

namespace {

namespace keys = localisation::keys;
using command::CommandAuthority;
using localisation::Localiser;

std::string help_index(const Localiser& loc) {
  std::string body;
  body += loc.translate(keys::TERMINAL_HELP_COMMANDS.key);
  body += '\n';
  body += loc.translate(keys::TERMINAL_HELP_INDEX_HINT.key);
  const std::string_view separator = loc.translate(keys::COMMON_LIST_SEPARATOR.key);
  // Walks the authorities by numeric value and stops at world_lifecycle, so one numbered after it
  // would not be listed. An authority without commands still gets its line, with an empty list of
  // names.
  for (uint8_t a = 0; a <= static_cast<uint8_t>(CommandAuthority::world_lifecycle); ++a) {
    const auto authority = static_cast<CommandAuthority>(a);
    std::string names;
    for (const command::CommandSpec& entry : command::command_table()) {
      if (entry.authority != authority) continue;
      if (!names.empty()) names += separator;
      names += entry.name;
    }
    body += '\n';
    body += loc.translate_with(
        keys::TERMINAL_HELP_COMMAND_GROUP.key,
        {{"group", loc.translate(command::catalogue_key(authority))}, {"commands", names}});
  }
  return body;
}

std::string help_topic(std::string_view topic, const Localiser& loc) {
  const command::CommandSpec* entry = command::command_spec(topic);
  if (entry == nullptr)
    return loc.translate_with(keys::TERMINAL_HELP_UNKNOWN_TOPIC.key, {{"topic", topic}});
  std::string usage(entry->name);
  if (!entry->usage.empty()) {
    usage += ' ';
    usage += entry->usage;
  }
  // The key is the shared prefix followed by the table's name for the command, so a command added
  // to the table also needs a catalogue message under that key.
  std::string description_key(keys::HELP_COMMAND_PREFIX);
  description_key += entry->name;
  return loc.translate_with(
      keys::TERMINAL_HELP_TOPIC_BODY.key,
      {{"usage", usage},
       {"help", loc.translate(description_key)},
       {"authority", loc.translate(command::catalogue_key(entry->authority))},
       {"availability", loc.translate(command::catalogue_key(entry->availability))},
       {"example", entry->example}});
}

}  // namespace

records::TerminalReply help_view(const command::HelpCommand& help, const Localiser& localiser) {
  return records::TerminalReply{
      std::string(localiser.translate(keys::TERMINAL_HELP_TITLE.key)),
      help.topic ? help_topic(*help.topic, localiser) : help_index(localiser),
      command::TerminalCommand{help}.fmt(),
      records::ReplySeverity::Informational,
  };
}

}  // namespace velmora::app
