/*
 * Builds the error records that the command parsers return and maps an error kind to its name and
 * catalogue key. Both create overloads end in the span version, which copies all texts into the
 * record.
 */
#include "command_error.h"

namespace velmora::command {

// The switch has no default, so a compiler that checks enum switches can point out a new kind
// without a name. The last return answers for values outside the enum.
std::string_view kind_name(CommandErrorKind kind) {
  switch (kind) {
    case CommandErrorKind::input_too_long:
      return "input_too_long";
    case CommandErrorKind::too_many_tokens:
      return "too_many_tokens";
    case CommandErrorKind::unterminated_quote:
      return "unterminated_quote";
    case CommandErrorKind::quoted_value_too_long:
      return "quoted_value_too_long";
    case CommandErrorKind::unexpected_character:
      return "unexpected_character";
    case CommandErrorKind::missing_verb:
      return "missing_verb";
    case CommandErrorKind::unknown_verb:
      return "unknown_verb";
    case CommandErrorKind::missing_argument:
      return "missing_argument";
    case CommandErrorKind::invalid_argument:
      return "invalid_argument";
    case CommandErrorKind::unexpected_token:
      return "unexpected_token";
    case CommandErrorKind::invalid_pipeline:
      return "invalid_pipeline";
    case CommandErrorKind::predicate_expected:
      return "predicate_expected";
  }
  return "invalid_argument";
}

// For example, missing_verb gives "terminal.parse.missing_verb". Renaming a kind therefore changes
// its key.
std::string catalogue_key(CommandErrorKind kind) {
  return std::string("terminal.parse.") + std::string(kind_name(kind));
}

CommandError CommandError::create(CommandErrorKind kind, uint64_t start, uint64_t end,
                                  std::string_view message,
                                  std::initializer_list<std::string_view> expected,
                                  std::string_view example) {
  // The span only views the list's array, which lives until this call returns.
  return create(kind, start, end, message,
                std::span<const std::string_view>(expected.begin(), expected.size()), example);
}

CommandError CommandError::create(CommandErrorKind kind, uint64_t start, uint64_t end,
                                  std::string_view message,
                                  std::span<const std::string_view> expected,
                                  std::string_view example) {
  // The record owns its strings, so callers may pass temporaries, as parse_command does with its
  // unknown verb message.
  CommandError e;
  e.message = std::string(message);
  e.expected.reserve(expected.size());
  for (std::string_view v : expected) e.expected.emplace_back(v);
  e.example = std::string(example);
  e.start = start;
  e.end = end;
  e.kind = kind;
  return e;
}

}  // namespace velmora::command
