/*
 * Answers the legend command by updating a visibility flag and replying with either the whole
 * legend or a short notice that it is hidden. The flag belongs to the caller and is the only
 * state; the legend text is built afresh from the constant tables below for each visible reply.
 * Titles and entries are tied together by section index, and their wording comes from the
 * localiser through message keys, so changing what the legend lists means editing the tables, not
 * the loop.
 */
#include "legend_view.h"

#include <cstdint>
#include <string>
#include <vector>

#include "message_keys.h"
#include "reply_text.h"

namespace velmora::app {
namespace {

namespace keys = localisation::keys;
using localisation::Localiser;
using records::ReplySeverity;
using records::TerminalReply;

constexpr size_t RULE_WIDTH = 63;

// Section titles in output order.
constexpr keys::MessageKey SECTION_TITLES[] = {
    keys::LEGEND_SECTION_TERRAIN,
    keys::TERMINAL_LEGEND_COLONY_CLASSES,
    keys::TERMINAL_LEGEND_ITEMS_BROOD,
    keys::LEGEND_SECTION_SIGNALS,
};

// The section is an index into SECTION_TITLES, from 0 to 3. An entry with a higher index would
// match no pass of the loop in legend_body and be left out without any error.
struct LegendEntry {
  uint8_t section;
  keys::MessageKey label;
};

// In output order within each section.
constexpr LegendEntry ENTRIES[] = {
    {0, keys::LEGEND_ENTRY_AIR},
    {0, keys::LEGEND_ENTRY_GRASS},
    {0, keys::LEGEND_ENTRY_TOPSOIL},
    {0, keys::LEGEND_ENTRY_SUBSOIL},
    {0, keys::LEGEND_ENTRY_CLAY},
    {0, keys::LEGEND_ENTRY_SAND},
    {0, keys::LEGEND_ENTRY_STONE},
    {0, keys::LEGEND_ENTRY_TUNNEL},
    {0, keys::LEGEND_ENTRY_CHAMBER},
    {0, keys::LEGEND_ENTRY_WATER},
    {1, keys::LEGEND_ENTRY_QUEEN},
    {1, keys::LEGEND_ENTRY_NURSE},
    {1, keys::LEGEND_ENTRY_EXCAVATOR_BUILDER},
    {1, keys::LEGEND_ENTRY_FORAGER},
    {1, keys::LEGEND_ENTRY_SOLDIER},
    {1, keys::LEGEND_ENTRY_VENTILATION},
    {1, keys::LEGEND_ENTRY_SANITATION},
    {2, keys::LEGEND_ENTRY_EGG},
    {2, keys::LEGEND_ENTRY_LARVA},
    {2, keys::LEGEND_ENTRY_PUPA},
    {2, keys::LEGEND_ENTRY_ALATE_QUEEN},
    {2, keys::LEGEND_ENTRY_ALATE_MALE},
    {2, keys::LEGEND_ENTRY_SEED},
    {2, keys::LEGEND_ENTRY_INSECT},
    {2, keys::LEGEND_ENTRY_CORPSE},
    {2, keys::LEGEND_ENTRY_SPOIL_HEAP},
    {2, keys::LEGEND_ENTRY_MIDDEN},
    {2, keys::LEGEND_ENTRY_PLACED_UPGRADE},
    {2, keys::LEGEND_ENTRY_GROUND_BEETLE},
    {2, keys::LEGEND_ENTRY_WOLF_SPIDER},
    {2, keys::LEGEND_ENTRY_GREEN_WOODPECKER},
    {3, keys::LEGEND_ENTRY_TRAIL},
    {3, keys::LEGEND_ENTRY_ALARM},
    {3, keys::LEGEND_ENTRY_SELECTION},
    {3, keys::LEGEND_ENTRY_INTENSITY},
    {3, keys::LEGEND_ENTRY_CONTAMINATION},
    {3, keys::LEGEND_ENTRY_WATERLOGGED},
};

constexpr keys::MessageKey CLOSING_LINES[] = {
    keys::TERMINAL_LEGEND_COMMANDS,       keys::TERMINAL_LEGEND_NAVIGATION,
    keys::TERMINAL_LEGEND_PHYSICAL,       keys::TERMINAL_LEGEND_INSPECT_COMMANDS,
    keys::TERMINAL_LEGEND_WORLD_COMMANDS,
};

std::string legend_body(const Localiser& localiser) {
  // The parentheses matter: with braces the string would take 63 and '=' as two characters instead
  // of repeating '=' 63 times.
  const std::string rule(RULE_WIDTH, '=');
  std::vector<std::string> lines;
  lines.push_back(rule);
  lines.emplace_back(localiser.translate(keys::TERMINAL_LEGEND_GLYPH_TITLE.key));
  lines.emplace_back();
  for (uint8_t section = 0; section < std::size(SECTION_TITLES); ++section) {
    lines.push_back(
        localiser.translate_with(keys::TERMINAL_LEGEND_SECTION.key,
                                 {{"section", localiser.translate(SECTION_TITLES[section].key)}}));
    // The full table is scanned once per section, so an entry's index decides where it appears and
    // table order only matters between entries of one section. For section 3 the scan skips
    // everything before the trail entry and prints the last six.
    for (const LegendEntry& entry : ENTRIES) {
      if (entry.section != section) continue;
      lines.push_back(localiser.translate_with(keys::TERMINAL_LEGEND_ENTRY.key,
                                               {{"label", localiser.translate(entry.label.key)}}));
    }
    // This also runs after the last section, which leaves a blank line before the closing rule.
    lines.emplace_back();
  }
  lines.push_back(rule);
  for (const keys::MessageKey& line : CLOSING_LINES)
    lines.emplace_back(localiser.translate(line.key));

  return join_lines(lines);
}

}  // namespace

std::optional<TerminalReply> run_legend_command(const command::TerminalCommand& command,
                                                bool& legend_visible, const Localiser& localiser) {
  const command::LegendCommand* legend = command.get<command::LegendCommand>();
  // Returning here leaves the flag untouched for commands of other kinds.
  if (legend == nullptr) return std::nullopt;
  switch (legend->action) {
    case command::LegendAction::Toggle:
      legend_visible = !legend_visible;
      break;
    case command::LegendAction::Show:
      legend_visible = true;
      break;
    case command::LegendAction::Hide:
      legend_visible = false;
      break;
  }
  TerminalReply reply;
  reply.title = localiser.translate(keys::TERMINAL_LEGEND.key);
  // The flag is read after the switch, so the reply describes the new state: a toggle from hidden
  // prints the legend, and a toggle from visible prints the notice.
  reply.body = legend_visible ? legend_body(localiser)
                              : std::string(localiser.translate(keys::TERMINAL_LEGEND_HIDDEN.key));
  reply.canonical = command.fmt();
  reply.severity = ReplySeverity::Informational;
  return reply;
}

}  // namespace velmora::app
