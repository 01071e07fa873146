#pragma once
// The notebook commands: watch, unwatch, pin, unpin, pin cause and unpin cause, each keeping its
// entry in the one canonical text form for the active colony.

#include <cstdint>
#include <optional>

#include "localiser.h"
#include "notebook.h"
#include "terminal_command.h"
#include "terminal_reply.h"

namespace velmora::app {

// Brings every pin, then every watch, to its current canonical form for `colony_id`.
void recanonicalise_notebook(terminal_ui::Notebook& notebook, uint32_t colony_id);

// First recanonicalises the notebook (as above) whatever the command; then answers a notebook
// command, its canonical text being the entry. No reply for any other command. A full list drops
// its oldest entry; a repeated entry, or one over 512 bytes, is left out and reported as unchanged
// (watch) or already present (pin).
std::optional<records::TerminalReply> run_notebook_command(
    terminal_ui::Notebook& notebook, const command::TerminalCommand& command, uint32_t colony_id,
    const localisation::Localiser& localiser);

}  // namespace velmora::app
