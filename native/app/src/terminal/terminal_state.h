#pragma once
// Everything the terminal remembers between two command lines. The server holds one beside its
// runner and builds it afresh, keeping only the save directory, whenever the runner is replaced
// by a reset or a new scenario; nothing in it is saved except what save writes explicitly.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "autostart.h"
#include "input_line.h"
#include "localiser.h"
#include "notebook.h"
#include "result.h"
#include "setup/world_setup.h"
#include "terminal_reply.h"
#include "terminal_settings.h"

namespace velmora::app {

struct TerminalState {
  explicit TerminalState(localisation::Localiser l) : localiser(std::move(l)) {}

  terminal_ui::InputLine input_line;
  // A copy of the outcome of every world command the runner accepted for a later tick, oldest
  // first. While any is held, commands that replace the world wait.
  std::deque<records::TerminalOutcome> pending_results;
  terminal_ui::Notebook notebook;
  localisation::Localiser localiser;
  // Where named saves go; absent keeps saves in the session only.
  std::optional<std::filesystem::path> save_dir;
  // The world the next setup start founds; absent stands for default_world_setup().
  std::optional<sim::WorldSetup> pending_setup;
  // Why the start-at-login probe failed when the state was built, until a change succeeds.
  std::optional<std::string> autostart_error;
  terminal_ui::TerminalSettings settings;
  // The sequence number of the next world command; starts at 1 and never falls.
  uint64_t next_sequence = 1;
  bool autostart_enabled = false;
  bool legend_visible = false;
  bool wizard_open = false;
  bool settings_panel_open = false;
  uint8_t wizard_step = 0;

  // Returns the input line to a new line's state; the history keeps every entry.
  void reset_input() { input_line.reset(); }
};

// Reads whether the program starts at login. The server passes the platform's own reading;
// tests pass a fake so that no test looks at, or depends on, the user's login setup.
using AutostartProbe = std::function<Result<bool, platform::AutostartError>()>;

// A state in its initial form: the probe's answer (false, with its error text, when it fails),
// an empty line, history, notebook and pending list, the built-in catalogue plus the valid
// locale files found (en-GB current), default settings and sequence 1. The caller sets the save
// directory.
TerminalState new_terminal_state(const AutostartProbe& probe_autostart);

// The setup that stands in for an absent pending setup: a Real world of the default seed with
// one established colony at the default site of the standard map and the landscape drawn from
// the seed.
sim::WorldSetup default_world_setup();

}  // namespace velmora::app
