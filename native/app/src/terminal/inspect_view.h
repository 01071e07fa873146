#pragma once
// The inspect answer: one text card about a tile, an ant, a brood item, a frame item or a
// predator of one published frame. Every failure (an id that does not read, an entity the frame
// lacks, a tile off the map, a target inspect does not cover) is the card's text, never an error.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frame_snapshot.h"
#include "localiser.h"
#include "terminal_command.h"
#include "terminal_reply.h"

namespace velmora::app {

// Always an Informational reply titled as the inspector, whatever the body says.
records::TerminalReply inspect_view(const command::InspectCommand& inspect,
                                    const records::FrameSnapshot& frame,
                                    const localisation::Localiser& localiser);

// The tile card of a tile inside the map (x below the width, y below the height). A frame whose
// layers do not cover its own map stops the program.
std::string inspect_tile_body(const records::FrameSnapshot& frame, uint16_t x, uint16_t y,
                              const localisation::Localiser& localiser);

// Ant ids read as generation:index (or the W- form); brood, item and predator ids as one
// unsigned 32-bit decimal with an optional leading "+". The first row in frame order that
// matches is shown.
std::string inspect_ant(const records::FrameSnapshot& frame, std::string_view id,
                        const localisation::Localiser& localiser);
std::string inspect_brood(std::span<const records::BroodRow> brood, std::string_view id,
                          const localisation::Localiser& localiser);
// Food, corpses, upgrades and alates are numbered by separate stores, so one id can name rows of
// several kinds; the word typed before the id does not narrow the search.
std::string inspect_item(std::span<const records::ItemRow> items, std::string_view id,
                         const localisation::Localiser& localiser);
std::string inspect_predator(std::span<const records::PredatorRow> predators, std::string_view id,
                             const localisation::Localiser& localiser);

// One line per filled slot, newest first, with its age against the frame's tick.
std::vector<std::string> format_recent_events(const std::array<records::RecentEventView, 4>& recent,
                                              uint64_t tick,
                                              const localisation::Localiser& localiser);

}  // namespace velmora::app
