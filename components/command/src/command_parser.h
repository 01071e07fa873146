#pragma once
// parse_command: one terminal line to one TerminalCommand or one located CommandError. Pure;
// never stops the program on user input.

#include <cstdint>
#include <string_view>

#include "command_error.h"
#include "result.h"
#include "terminal_command.h"
#include "tokenizer.h"

namespace velmora::command {

Result<TerminalCommand, CommandError> parse_command(std::string_view line);

// The number of a colony action: token 2 read as an unsigned 64-bit number, else
// invalid_argument "colony value must be a non-negative integer" with the caller's example.
Result<uint64_t, CommandError> parse_colony_number(const TokenList& tokens,
                                                   std::string_view example);

}  // namespace velmora::command
