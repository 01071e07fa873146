#pragma once
// What the app tests share: the built-in localiser and commands read from their text.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>

#include "command_parser.h"
#include "localiser.h"
#include "terminal_command.h"

namespace velmora::app::testing_support {

inline const localisation::Localiser& builtin() {
  static const localisation::Localiser localiser = localisation::Localiser::builtin();
  return localiser;
}

// The built-in text of a key whose wording is provisional, for tests that must not pin it.
inline std::string tr(std::string_view key) { return std::string(builtin().translate(key)); }

// A command line that must parse; a line that does not is a test failure, and the status
// command stands in for it so the test goes on to report what else differs.
inline command::TerminalCommand parsed_command(std::string_view line) {
  auto command = command::parse_command(line);
  EXPECT_TRUE(command) << line;
  return command ? *command : command::TerminalCommand{command::StatusCommand{}};
}

// The payload of a command line that must parse to the given form; the test stops (through the
// exception gtest reports) when it does not.
template <class Payload>
Payload parsed(std::string_view line) {
  auto command = command::parse_command(line);
  if (!command) throw std::invalid_argument("does not parse: " + std::string(line));
  const Payload* payload = command->get<Payload>();
  if (payload == nullptr)
    throw std::invalid_argument("parses to another command: " + std::string(line));
  return *payload;
}

}  // namespace velmora::app::testing_support
