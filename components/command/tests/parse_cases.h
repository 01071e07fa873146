#pragma once
// Table helpers for grammar tests: a line with the command it parses to, or with the exact
// error it is refused with.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "command_parser.h"
#include "test_printers.h"

namespace velmora::command::testing_cases {

struct Good {
  std::string line;
  TerminalCommand command;
};

inline void check_good(const std::vector<Good>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    auto got = parse_command(c.line);
    ASSERT_TRUE(got.has_value()) << testing::PrintToString(got.error());
    EXPECT_EQ(got->tag(), c.command.tag());
    EXPECT_TRUE(*got == c.command);
  }
}

struct Bad {
  std::string line;
  CommandError error;
};

inline CommandError err(CommandErrorKind kind, uint64_t start, uint64_t end,
                        std::string_view message, std::initializer_list<std::string_view> expected,
                        std::string_view example) {
  return CommandError::create(kind, start, end, message, expected, example);
}

inline void check_bad(const std::vector<Bad>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    auto got = parse_command(c.line);
    ASSERT_FALSE(got.has_value()) << "parsed as " << got->fmt();
    EXPECT_EQ(got.error(), c.error);
  }
}

// Input line and the canonical text it renders as.
struct Rendered {
  const char* line;
  const char* text;
};

inline void check_rendered(std::initializer_list<Rendered> cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    auto got = parse_command(c.line);
    ASSERT_TRUE(got.has_value()) << testing::PrintToString(got.error());
    EXPECT_EQ(got->fmt(), c.text);
  }
}

// Hints the grammars share.
inline constexpr std::string_view REQUIRED = "an argument is required";
inline constexpr std::string_view TRAILING = "remove the unexpected trailing argument";
inline constexpr std::string_view COORDINATE = "mark excavate rect 281,94 295,102";

}  // namespace velmora::command::testing_cases
