#pragma once
// What a terminal command answers: a title, a body, the command's canonical text where it has
// one (so a client can repeat or pin it), and how the answer is marked.

#include <optional>
#include <string>

#include "record_enums.h"
#include "world_command.h"

namespace velmora::records {

struct TerminalReply {
  std::string title;
  std::string body;
  std::optional<std::string> canonical;
  ReplySeverity severity = ReplySeverity::Informational;
  friend bool operator==(const TerminalReply&, const TerminalReply&) = default;
};

// The answer to one command line, with the runner's receipt when the line became a world
// command.
struct TerminalOutcome {
  TerminalReply reply;
  std::optional<CommandReceipt> queued;

  // Kept in the terminal's pending results, so it must own every text it carries.
  [[nodiscard]] TerminalOutcome clone() const { return TerminalOutcome{reply, queued}; }
  friend bool operator==(const TerminalOutcome&, const TerminalOutcome&) = default;
};

}  // namespace velmora::records
