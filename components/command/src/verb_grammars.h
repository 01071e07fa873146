#pragma once
// The argument grammars that parse_command hands a whole token list to (token 0 is the verb).
// Each returns the finished command of its verb or exactly one error.

#include "command_error.h"
#include "result.h"
#include "terminal_command.h"
#include "tokenizer.h"

namespace velmora::command {

Result<TerminalCommand, CommandError> parse_query(const TokenList& tokens);
Result<TerminalCommand, CommandError> parse_setup(const TokenList& tokens);
Result<TerminalCommand, CommandError> parse_settings(const TokenList& tokens);
Result<TerminalCommand, CommandError> parse_food(const TokenList& tokens);
Result<TerminalCommand, CommandError> parse_mark(const TokenList& tokens);
Result<TerminalCommand, CommandError> parse_tile(const TokenList& tokens);
Result<TerminalCommand, CommandError> parse_weather(const TokenList& tokens);
Result<TerminalCommand, CommandError> parse_introduce(const TokenList& tokens);
Result<TerminalCommand, CommandError> parse_upgrade(const TokenList& tokens);
Result<TerminalCommand, CommandError> parse_colony(const TokenList& tokens);

}  // namespace velmora::command
