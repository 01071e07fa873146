#pragma once
// What the terminal commands answer with in the user's language: a message key as text, and a
// reply titled by a message key.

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

}  // namespace velmora::app
