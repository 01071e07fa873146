/*
 * Pins how a command line is split into tokens, and the errors that stop it. Each token carries
 * decoded text and a half-open byte span in the source line, and the two can differ in length once
 * quotes or escapes are involved. Success cases go through expect_tokens and refusals through
 * expect_error or a full CommandError comparison. The limits on line length, token count and
 * quoted length are each tried at the last accepted size and just beyond it.
 */
#include "tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora::command {
namespace {

using Tok = TokenKind;

// Delimiters carry empty text, since their kind already says which character was read.
struct ExpectedToken {
  Tok kind;
  std::string text;
  uint64_t start, end;
};

void expect_tokens(std::string_view line, const std::vector<ExpectedToken>& want) {
  auto got = tokenize(line);
  ASSERT_TRUE(got.has_value()) << got.error().message;
  // Fatal so that the loop below cannot index past a shorter result. A fatal assertion in a helper
  // leaves only the helper, and the calling test goes on.
  ASSERT_EQ(got->size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "token " << i);
    EXPECT_EQ((*got)[i].kind, want[i].kind);
    EXPECT_EQ((*got)[i].text, want[i].text);
    EXPECT_EQ((*got)[i].start, want[i].start);
    EXPECT_EQ((*got)[i].end, want[i].end);
  }
}

// Holds the line as std::string so that a case may contain a NUL byte.
struct ErrorCase {
  std::string line;
  CommandErrorKind kind;
  std::string message;
  uint64_t start, end;
};

// Compares kind, message and span but not the expected list or the example. Tests that care about
// those compare a whole CommandError.
void expect_error(const ErrorCase& c) {
  auto got = tokenize(c.line);
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().kind, c.kind);
  EXPECT_EQ(got.error().message, c.message);
  EXPECT_EQ(got.error().start, c.start);
  EXPECT_EQ(got.error().end, c.end);
}

TEST(Tokenizer, BlankLinesGiveNoTokens) {
  // Form feed counts as blank along with space, tab, carriage return and newline. A blank line is
  // a success with no tokens, not an error.
  for (std::string line : {"", "   ", "\t\r\n\f "}) {
    SCOPED_TRACE(testing::Message() << "line=[" << line << "]");
    auto got = tokenize(line);
    ASSERT_TRUE(got.has_value());
    EXPECT_TRUE(got->empty());
  }
}

TEST(Tokenizer, SplitsWordsAndDelimitersWithByteSpans) {
  expect_tokens("inspect tile 10,12", {{Tok::Word, "inspect", 0, 7},
                                       {Tok::Word, "tile", 8, 12},
                                       {Tok::Word, "10", 13, 15},
                                       {Tok::Comma, "", 15, 16},
                                       {Tok::Word, "12", 16, 18}});
  // Each delimiter is a token of its own, so <= gives Less and then Equals, and joining them is
  // left to the reader of the tokens.
  expect_tokens("a<=b", {{Tok::Word, "a", 0, 1},
                         {Tok::Less, "", 1, 2},
                         {Tok::Equals, "", 2, 3},
                         {Tok::Word, "b", 3, 4}});
  expect_tokens("25%", {{Tok::Word, "25", 0, 2}, {Tok::Percent, "", 2, 3}});
  // A quote ends the word before it without needing a blank. The quoted span 3-8 includes both
  // quotes, while the text is only def.
  expect_tokens("abc\"def\"", {{Tok::Word, "abc", 0, 3}, {Tok::Quoted, "def", 3, 8}});
  expect_tokens("|>x", {{Tok::Pipe, "", 0, 1}, {Tok::Greater, "", 1, 2}, {Tok::Word, "x", 2, 3}});
  // Case is kept; blanks of every kind separate.
  expect_tokens("\tINSPECT\r\fAnt\n", {{Tok::Word, "INSPECT", 1, 8}, {Tok::Word, "Ant", 10, 13}});
}

TEST(Tokenizer, ControlAndHighBytesAreRefusedOnlyAtTheStartOfAToken) {
  // Once a word has begun, control and high bytes are taken as part of it, and within quotes they
  // are plain content.
  expect_tokens("a\vb", {{Tok::Word, "a\vb", 0, 3}});
  expect_tokens("a\x7f\xc3\xa9", {{Tok::Word, "a\x7f\xc3\xa9", 0, 4}});
  expect_tokens("\"\t\v\xc3\xa9\"", {{Tok::Quoted, "\t\v\xc3\xa9", 0, 6}});
  // The span covers one byte even when the character is longer: the two-byte sequence in the last
  // row is reported as 5-6. The NUL row passes an explicit length of 3, because a plain C string
  // would stop at the NUL.
  const ErrorCase cases[] = {
      {"x \vb", CommandErrorKind::unexpected_character, "control characters are not allowed", 2, 3},
      {"\x7f", CommandErrorKind::unexpected_character, "control characters are not allowed", 0, 1},
      {std::string("a \0", 3), CommandErrorKind::unexpected_character,
       "control characters are not allowed", 2, 3},
      {"help \xc3\xa9", CommandErrorKind::unexpected_character,
       "non-ASCII input is not supported by the fixed command lexer", 5, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    expect_error(c);
  }
}

TEST(Tokenizer, QuotedEscapes) {
  // Only \n changes into another character here. A backslash before a quote, a backslash or an
  // unknown letter such as q yields that character itself. Spans count source bytes, so "a\"b"
  // covers 6 bytes for 3 decoded ones.
  expect_tokens(R"("a\"b" "\n" "\q" "\\" "")", {{Tok::Quoted, "a\"b", 0, 6},
                                                {Tok::Quoted, "\n", 7, 11},
                                                {Tok::Quoted, "q", 12, 16},
                                                {Tok::Quoted, "\\", 17, 21},
                                                {Tok::Quoted, "", 22, 24}});
  // Delimiters and blanks inside quotes are plain bytes.
  expect_tokens("\"x | y,%\"", {{Tok::Quoted, "x | y,%", 0, 9}});
}

TEST(Tokenizer, LineLengthLimit) {
  const std::string exact(MAX_LINE_BYTES, 'a');
  // A line of exactly 4096 bytes passes, so the limit is inclusive.
  expect_tokens(exact, {{Tok::Word, exact, 0, 4096}});
  auto got = tokenize(exact + "a");
  ASSERT_FALSE(got.has_value());
  // The span marks the first byte over the limit, 4096-4097.
  const CommandError want = CommandError::create(CommandErrorKind::input_too_long, 4096, 4097,
                                                 "command exceeds the 4096-byte limit", {}, "help");
  EXPECT_EQ(got.error(), want);
}

TEST(Tokenizer, TokenCountLimit) {
  std::string line;
  // Commas need no blanks between them, so 256 bytes make 256 tokens, the most a line may hold.
  for (int i = 0; i < 256; ++i) line += ",";
  auto ok = tokenize(line);
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(ok->size(), 256u);

  line += " abc";  // the 257th token, at bytes 257-260
  auto got = tokenize(line);
  ASSERT_FALSE(got.has_value());
  // The span covers the whole token that went over the limit, not just its first byte.
  const CommandError want = CommandError::create(CommandErrorKind::too_many_tokens, 257, 260,
                                                 "command contains too many tokens", {}, "help");
  EXPECT_EQ(got.error(), want);
}

TEST(Tokenizer, QuotedValueLimitCountsDecodedBytes) {
  const std::string v256(256, 'v');
  // The closing offset is 258 because the two quotes are in the span but do not count towards the
  // 256-byte value.
  expect_tokens("\"" + v256 + "\"", {{Tok::Quoted, v256, 0, 258}});
  // 255 plain bytes plus one escape make 256 decoded bytes: accepted.
  const std::string v255(255, 'v');
  expect_tokens("\"" + v255 + "\\\"\"", {{Tok::Quoted, v255 + "\"", 0, 259}});

  const std::string save = "save \"founding-colony\"";
  // The last case has no closing quote either, yet the length error is expected, since the limit
  // is hit before the end of the line is reached.
  struct Case {
    std::string line;
    uint64_t end;
  } cases[] = {
      {"\"" + v256 + "v\"", 258},    // the 257th byte is at offset 257
      {"\"" + v256 + "\\n\"", 259},  // an escape overflowing: the span covers both bytes
      {"x \"" + v256 + "vvv", 260},  // span starts after the quote at offset 2
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    auto got = tokenize(c.line);
    ASSERT_FALSE(got.has_value());
    // The span begins with the first content byte, just after the opening quote: offset 1, or 3
    // when "x " comes before it.
    const uint64_t start = c.line[0] == 'x' ? 3 : 1;
    EXPECT_EQ(got.error(),
              CommandError::create(CommandErrorKind::quoted_value_too_long, start, c.end,
                                   "quoted value exceeds the 256-byte limit", {}, save));
  }
}

TEST(Tokenizer, UnterminatedQuote) {
  const std::string save = "save \"founding-colony\"";
  // Here the span begins at the opening quote itself and runs to the end of the line. A closing
  // quote after a backslash is content, so "x \"a\\\"" is still open at byte 6, and a lone
  // backslash at the end does not change the outcome.
  struct Case {
    std::string line;
    uint64_t start, end;
  } cases[] = {{"\"abc", 0, 4}, {"save \"abc\\", 5, 10}, {"\"", 0, 1}, {"x \"a\\\"", 2, 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    auto got = tokenize(c.line);
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error(),
              CommandError::create(CommandErrorKind::unterminated_quote, c.start, c.end,
                                   "quoted value is not terminated", {"\""}, save));
  }
}

TEST(Tokenizer, ErrorKindsHaveCatalogueKeys) {
  EXPECT_EQ(catalogue_key(CommandErrorKind::input_too_long), "terminal.parse.input_too_long");
  EXPECT_EQ(catalogue_key(CommandErrorKind::predicate_expected),
            "terminal.parse.predicate_expected");
  // Pins the numeric value, so adding or moving an enumerator ahead of this one fails here.
  EXPECT_EQ(static_cast<int>(CommandErrorKind::predicate_expected), 11);
}

}  // namespace
}  // namespace velmora::command
