#pragma once
// The vocabulary of the terminal: one constant row per command verb, in help order. Nothing
// here parses; the help view looks verbs up and groups them by authority.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace velmora::command {

// Help grouping; the help view lists groups in value order.
enum class CommandAuthority : uint8_t {
  read_only = 0,
  presentation = 1,
  simulation = 2,
  scheduling = 3,
  persistence = 4,
  world_lifecycle = 5,
};

enum class CommandAvailability : uint8_t {
  always = 0,
  active_world = 1,
  native_host = 2,
  pending_setup = 3,
};

// "terminal.help.authority.<name>" and "terminal.help.availability.<name>".
std::string_view catalogue_key(CommandAuthority authority);
std::string_view catalogue_key(CommandAvailability availability);

struct CommandSpec {
  std::string_view name;
  std::span<const std::string_view> aliases;  // empty in every row
  std::string_view usage;                     // empty for verbs without arguments
  std::string_view summary;
  std::string_view example;
  uint8_t completion;  // argument-shape family for completion; nothing in this system reads it
  CommandAuthority authority;
  CommandAvailability availability;
};

inline constexpr size_t COMMAND_COUNT = 32;

// All rows in table order.
std::span<const CommandSpec, COMMAND_COUNT> command_table();

// The row whose name or alias equals `word`, ASCII case-insensitively; null when none does.
const CommandSpec* command_spec(std::string_view word);

}  // namespace velmora::command
