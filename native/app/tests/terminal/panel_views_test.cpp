/*
 * Checks that the acts, log, charts and wiki views only acknowledge a request, with a fixed title
 * and a body that names the place if one was given. The helper panel picks the view by how the
 * line starts.
 */
#include "panel_views.h"

#include <gtest/gtest.h>

#include "view_test_support.h"

namespace velmora::app {
namespace {

using records::ReplySeverity;
using records::TerminalReply;
using testing_support::builtin;
using testing_support::parsed;

// Lines that match no prefix go to the wiki view, so a case for a further panel needs its own
// branch.
TerminalReply panel(std::string_view line) {
  if (line.starts_with("acts")) return acts_view(parsed<command::ActsCommand>(line), builtin());
  if (line.starts_with("log")) return log_view(parsed<command::LogCommand>(line), builtin());
  if (line.starts_with("charts"))
    return charts_view(parsed<command::ChartsCommand>(line), builtin());
  return wiki_view(parsed<command::WikiCommand>(line), builtin());
}

TEST(PanelViews, AcknowledgeTheRequestOnly) {
  // A charts place is answered in capitals, a wiki place as typed.
  const struct {
    const char* line;
    const char* title;
    const char* body;
  } cases[] = {
      {"acts", "Colony acts", "opened"},
      {"log", "Event log", "opened"},
      {"charts", "Colony charts", "opened"},
      {"charts months", "Colony charts", "opened at MONTHS"},
      {"charts hours", "Colony charts", "opened at HOURS"},
      {"wiki", "Codex", "opened"},
      {"wiki getting-started", "Codex", "opened at getting-started"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const TerminalReply reply = panel(c.line);
    EXPECT_EQ(reply.title, c.title);
    EXPECT_EQ(reply.body, c.body);
    EXPECT_EQ(reply.canonical, c.line);
    EXPECT_EQ(reply.severity, ReplySeverity::Success);
  }
}

}  // namespace
}  // namespace velmora::app
