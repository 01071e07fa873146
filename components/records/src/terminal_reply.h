#pragma once
// What a terminal command answers: a title, a body, the command's canonical text where it has
// one (so a client can repeat or pin it), and how the answer is marked.

#include <optional>
#include <string>

#include "record_enums.h"

namespace velmora::records {

struct TerminalReply {
  std::string title;
  std::string body;
  std::optional<std::string> canonical;
  ReplySeverity severity = ReplySeverity::Informational;
  friend bool operator==(const TerminalReply&, const TerminalReply&) = default;
};

}  // namespace velmora::records
