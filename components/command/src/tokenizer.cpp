/*
 * Splits a command line into tokens in one pass from left to right, stopping at the first error.
 * At each position the first byte picks the branch: blank, punctuation, quoted value, refused byte
 * or plain word. Each branch that continues moves the index past what it consumed, which is what
 * makes the loop finish. Token ranges are byte offsets into the original line, so later errors can
 * point back at the typed text.
 */
#include "tokenizer.h"

namespace velmora::command {
namespace {

// Has to include the punctuation that single_byte_kind recognises; a byte known only there would
// be swallowed in the middle of a word. The quote is listed too, so save"x" gives a word and a
// quoted value without a blank between them.
constexpr bool ends_word(unsigned char b) {
  return is_blank(b) || b == '"' || b == '%' || b == ',' || b == '<' || b == '=' || b == '>' ||
         b == '|';
}

// Writes kind only when it returns true. The caller's variable starts uninitialised and may be
// read only in that case.
constexpr bool single_byte_kind(unsigned char b, TokenKind& kind) {
  switch (b) {
    case '|':
      kind = TokenKind::Pipe;
      return true;
    case ',':
      kind = TokenKind::Comma;
      return true;
    case '<':
      kind = TokenKind::Less;
      return true;
    case '>':
      kind = TokenKind::Greater;
      return true;
    case '=':
      kind = TokenKind::Equals;
      return true;
    case '%':
      kind = TokenKind::Percent;
      return true;
    default:
      return false;
  }
}

constexpr std::string_view HELP_EXAMPLE = "help";
constexpr std::string_view SAVE_EXAMPLE = "save \"founding-colony\"";

CommandError lex_error(CommandErrorKind kind, uint64_t start, uint64_t end,
                       std::string_view message, std::string_view example) {
  return CommandError::create(kind, start, end, message, {}, example);
}

}  // namespace

Result<TokenList, CommandError> tokenize(std::string_view line) {
  const size_t len = line.size();
  // A line of exactly 4096 bytes passes. For a longer one the error range covers just the excess,
  // from byte 4096 to the end.
  if (len > MAX_LINE_BYTES)
    return Fail{lex_error(CommandErrorKind::input_too_long, MAX_LINE_BYTES, len,
                          "command exceeds the 4096-byte limit", HELP_EXAMPLE)};

  TokenList tokens;
  size_t i = 0;
  while (i < len) {
    // The cast keeps bytes from 0x80 up positive where char is signed; otherwise they would be
    // negative and land in the control-character branch.
    const auto b = static_cast<unsigned char>(line[i]);
    if (is_blank(b)) {
      ++i;
      continue;
    }
    Token tok;
    TokenKind kind;
    if (single_byte_kind(b, kind)) {
      tok.kind = kind;
      tok.start = i;
      tok.end = i + 1;
      ++i;
    } else if (b == '"') {
      const size_t q = i;
      size_t p = q + 1;
      bool closed = false;
      tok.kind = TokenKind::Quoted;
      while (p < len) {
        const char c = line[p];
        if (c == '"') {
          closed = true;
          ++p;
          break;
        }
        if (c == '\\' && p + 1 < len) {
          const char next = line[p + 1];
          tok.text.push_back(next == 'n' ? '\n' : next);
          p += 2;
        } else {
          // Includes a backslash that is the last byte: kept, and the value stays open.
          tok.text.push_back(c);
          p += 1;
        }
        // Runs after each stored byte, so 256 bytes pass and the 257th fails. It also means an
        // overlong value that is never closed is reported as too long, not as unterminated.
        if (tok.text.size() > MAX_QUOTED_BYTES)
          return Fail{lex_error(CommandErrorKind::quoted_value_too_long, q + 1, p,
                                "quoted value exceeds the 256-byte limit", SAVE_EXAMPLE)};
      }
      if (!closed)
        return Fail{CommandError::create(CommandErrorKind::unterminated_quote, q, len,
                                         "quoted value is not terminated", {"\""}, SAVE_EXAMPLE)};
      // The range includes both quotes although the text does not: "ab" typed at byte 5 spans 5-9
      // with a two-byte text.
      tok.start = q;
      tok.end = p;
      i = p;
    } else if (b < 0x20 || b == 0x7F) {
      // Blanks were skipped at the top of the loop, so tab, LF, FF and CR do not get here.
      return Fail{lex_error(CommandErrorKind::unexpected_character, i, i + 1,
                            "control characters are not allowed", HELP_EXAMPLE)};
    } else if (b >= 0x80) {
      return Fail{lex_error(CommandErrorKind::unexpected_character, i, i + 1,
                            "non-ASCII input is not supported by the fixed command lexer",
                            HELP_EXAMPLE)};
    } else {
      // Only the first byte of a word is checked; later control or high bytes belong to it.
      size_t p = i + 1;
      while (p < len && !ends_word(static_cast<unsigned char>(line[p]))) ++p;
      tok.kind = TokenKind::Word;
      // For "tile 120,80" this yields tile at 0-4, 120 at 5-8 and 80 at 9-11, with a Comma token
      // at 8-9 from the punctuation branch.
      tok.text.assign(line.substr(i, p - i));
      tok.start = i;
      tok.end = p;
      i = p;
    }
    tokens.push_back(std::move(tok));
    if (tokens.size() > MAX_TOKENS) {
      // tok has been moved from by now, so the range is read from the stored element. The check
      // follows the push, so 256 tokens pass and the 257th is the one reported.
      const Token& last = tokens.back();
      return Fail{lex_error(CommandErrorKind::too_many_tokens, last.start, last.end,
                            "command contains too many tokens", HELP_EXAMPLE)};
    }
  }
  return tokens;
}

}  // namespace velmora::command
