#pragma once
// What the terminal commands answer with in the user's language: a message key as text, a reply
// titled by a message key, and a body of several lines.

#include <span>
#include <string>
#include <utility>

#include "localiser.h"
#include "message_keys.h"
#include "terminal_reply.h"

namespace velmora::app {

inline std::string message_text(const localisation::Localiser& loc,
                                const localisation::keys::MessageKey& key) {
  return std::string(loc.translate(key.key));
}

inline records::TerminalReply titled_reply(const localisation::Localiser& loc,
                                           localisation::keys::MessageKey title, std::string body,
                                           std::string canonical, records::ReplySeverity severity) {
  return records::TerminalReply{std::string(loc.translate(title.key)), std::move(body),
                                std::move(canonical), severity};
}

// The lines joined by one line feed, none after the last.
inline std::string join_lines(std::span<const std::string> lines) {
  std::string body;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) body += '\n';
    body += lines[i];
  }
  return body;
}

}  // namespace velmora::app
