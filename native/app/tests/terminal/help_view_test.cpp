/*
 * Checks the help index, the per-command topic page and the catalogue text behind it. Most lines
 * go through the real command parser before reaching help_view, so argument parsing is exercised
 * too. The last test instead walks the command table, which brings a newly added verb under test
 * without an edit here.
 */
#include "help_view.h"

#include <gtest/gtest.h>

#include <string>

#include "command_table.h"
#include "view_test_support.h"

namespace velmora::app {
namespace {

using records::ReplySeverity;
using testing_support::builtin;
using testing_support::parsed;
using testing_support::tr;

// The line must parse as a help command, since the view receives the parsed form and not the text.
records::TerminalReply help(std::string_view line) {
  return help_view(parsed<command::HelpCommand>(line), builtin());
}

TEST(HelpView, IndexGroupsEveryCommandByAuthority) {
  const records::TerminalReply reply = help("help");
  EXPECT_EQ(reply.title, "Terminal help");
  EXPECT_EQ(reply.severity, ReplySeverity::Informational);
  EXPECT_EQ(reply.canonical, "help");
  // The body is compared whole, so adding, moving or reordering a command in the table means
  // updating this text.
  EXPECT_EQ(reply.body,
            "commands:\n"
            "Type help <command> for usage, authority, availability and an example.\n"
            "read-only: inspect, query, status, minimap, why, explain, help\n"
            "presentation: follow, watch, unwatch, overlay, acts, log, charts, legend, wiki, pin, "
            "unpin, settings\n"
            "simulation mutation: relocate, mark, food, tile, introduce, weather, upgrade\n"
            "tick scheduling: time, advance\n"
            "persistence: save, load\n"
            "world lifecycle: colony, setup");
}

TEST(HelpView, TopicShowsUsageAuthorityAvailabilityAndExample) {
  const std::string overlay = "overlay <field|none>\n" + tr("terminal.help.command.overlay") +
                              "\nauthority: presentation / availability: active world\n"
                              "example: overlay moisture";
  // Topics match without regard to case, and the reply prints the table's lower-case name. An
  // unknown topic gets a hint, yet keeps the same title and informational severity as a known one.
  const struct {
    const char* line;
    std::string body;
  } cases[] = {
      {"help OVERLAY", overlay},
      {"help overlay", overlay},
      // No synopsis: the usage is the bare name, with no trailing blank.
      {"help status", "status\n" + tr("terminal.help.command.status") +
                          "\nauthority: read-only / availability: active world\nexample: status"},
      {"help setup",
       "setup show|mode|species|founding|pacing|time|biome|map|seed|nest|rival|start|wizard ...\n" +
           tr("terminal.help.command.setup") +
           "\nauthority: world lifecycle / availability: pending setup\nexample: setup show"},
      {"help nosuch", "unknown help topic `nosuch`\nrun `help` to list commands"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const records::TerminalReply reply = help(c.line);
    EXPECT_EQ(reply.title, "Terminal help");
    EXPECT_EQ(reply.severity, ReplySeverity::Informational);
    EXPECT_EQ(reply.body, c.body);
  }
}

TEST(HelpView, EveryVerbHasItsOwnDescription) {
  // A verb without its catalogue text would show the raw key as its description.
  for (const command::CommandSpec& entry : command::command_table()) {
    SCOPED_TRACE(entry.name);
    // Building the command directly skips the parser, so only the view and the table decide the
    // outcome.
    const std::string body =
        help_view(command::HelpCommand{std::string(entry.name)}, builtin()).body;
    // The page starts with the usage line, so the description lies between the first and second
    // newline. For "status\n..." the first newline is at 6 and the description starts at 7.
    const size_t first = body.find('\n');
    const std::string description = body.substr(first + 1, body.find('\n', first + 1) - first - 1);
    // Searching for the key prefix catches a missing translation whichever verb it belongs to.
    EXPECT_EQ(description.find("terminal.help"), std::string::npos) << description;
    EXPECT_FALSE(description.empty());
  }
}

}  // namespace
}  // namespace velmora::app
