#pragma once
// The one failure record of the terminal language. Messages are fixed English texts that only
// the input history shows; the front door shows the localised text of the kind instead, with the
// span, the expected values and the example.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::command {

// The enumerator names are also the last segment of the catalogue key ("terminal.parse.<name>").
enum class CommandErrorKind : uint8_t {
  input_too_long = 0,
  too_many_tokens = 1,
  unterminated_quote = 2,
  quoted_value_too_long = 3,
  unexpected_character = 4,
  missing_verb = 5,
  unknown_verb = 6,
  missing_argument = 7,
  invalid_argument = 8,
  unexpected_token = 9,
  invalid_pipeline = 10,
  predicate_expected = 11,
};

std::string_view kind_name(CommandErrorKind kind);
// "terminal.parse." followed by the kind's name.
std::string catalogue_key(CommandErrorKind kind);

struct CommandError {
  std::string message;
  std::vector<std::string> expected;
  std::string example;  // one complete command line shown as a hint
  uint64_t start = 0;   // byte offsets into the line, end exclusive
  uint64_t end = 0;
  CommandErrorKind kind = CommandErrorKind::invalid_argument;

  static CommandError create(CommandErrorKind kind, uint64_t start, uint64_t end,
                             std::string_view message,
                             std::initializer_list<std::string_view> expected,
                             std::string_view example);
  static CommandError create(CommandErrorKind kind, uint64_t start, uint64_t end,
                             std::string_view message, std::span<const std::string_view> expected,
                             std::string_view example);

  friend bool operator==(const CommandError&, const CommandError&) = default;
};

}  // namespace velmora::command
