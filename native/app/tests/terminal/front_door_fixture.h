#pragma once
// A terminal and the legacy sandbox world a server starts with, driven line by line through the
// command front door, for tests that speak in command lines.

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "../runtime/runner_fixtures.h"
#include "command_front_door.h"
#include "session_tick.h"
#include "terminal_state.h"

namespace velmora::app {

struct FrontDoorFixture {
  explicit FrontDoorFixture(std::optional<platform::LocalTime> local = std::nullopt)
      : runner(Runner::new_default(7, fixed_clocks(local))) {}

  TerminalState terminal =
      new_terminal_state([] { return Result<bool, platform::AutostartError>{false}; });
  Runner runner;
  AutostartBackend autostart{[] { return Result<bool, platform::AutostartError>{false}; },
                             [] { return Result<Unit, platform::AutostartError>{Unit{}}; },
                             [] { return Result<Unit, platform::AutostartError>{Unit{}}; }};

  records::TerminalOutcome run(std::string_view line) {
    terminal.input_line.insert_text(line, terminal_ui::NO_EDIT_KIND);
    return execute_terminal_command(terminal, runner, 0, autostart);
  }
  // Lets the runner take up every queued command.
  void tick() { tick_active(runner, true, false, false); }
};

// One expected reply of a scripted line.
struct ExpectedReply {
  const char* line;
  const char* title;
  const char* body;
  records::ReplySeverity severity;
  const char* canonical;  // null: the line's own text
};

inline void expect_reply(const records::TerminalReply& reply, const ExpectedReply& want) {
  EXPECT_EQ(reply.title, want.title);
  EXPECT_EQ(reply.body, want.body);
  EXPECT_EQ(reply.severity, want.severity);
  EXPECT_EQ(reply.canonical, want.canonical ? want.canonical : want.line);
}

}  // namespace velmora::app
