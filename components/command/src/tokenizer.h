#pragma once
// The fixed, ASCII-based lexer of the terminal language: one line in, a list of tokens or one
// located error out. Its limits are part of the language that clients see.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "command_error.h"
#include "result.h"

namespace velmora::command {

inline constexpr size_t MAX_LINE_BYTES = 4096;
inline constexpr size_t MAX_TOKENS = 256;
inline constexpr size_t MAX_QUOTED_BYTES = 256;  // counted after escape processing

// The bytes that separate tokens. VT (0x0B) is deliberately not blank: it is refused at the
// start of a token.
constexpr bool is_blank(unsigned char b) {
  return b == 0x09 || b == 0x0A || b == 0x0C || b == 0x0D || b == 0x20;
}

enum class TokenKind : uint8_t {
  Word = 0,
  Quoted = 1,
  Pipe = 2,
  Comma = 3,
  Less = 4,
  Greater = 5,
  Equals = 6,
  Percent = 7,
};

struct Token {
  TokenKind kind = TokenKind::Word;
  // A Word exactly as typed; a Quoted value after escapes, without its quotes; empty otherwise.
  std::string text;
  uint64_t start = 0;  // byte offsets into the line, end exclusive
  uint64_t end = 0;

  friend bool operator==(const Token&, const Token&) = default;
};

using TokenList = std::vector<Token>;

// A blank line gives an empty list. Bytes of 0x80 and above inside a quoted value are stored
// unchanged and count one each against the quoted-value limit.
Result<TokenList, CommandError> tokenize(std::string_view line);

}  // namespace velmora::command
