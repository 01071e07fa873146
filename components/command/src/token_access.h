#pragma once
// What every grammar shares for reading a token list: a bounds-checked accessor (grammars look
// ahead past the end on every missing-argument path), the span rule for argument errors, and
// the trailing-argument check.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "command_error.h"
#include "result.h"
#include "tokenizer.h"

namespace velmora::command {

// Token i, or null past the end. Grammars never index the list directly.
inline const Token* token_at(const TokenList& tokens, size_t i) {
  return i < tokens.size() ? &tokens[i] : nullptr;
}

// A Word or Quoted token; everything else is punctuation.
inline bool is_word(const Token* token) {
  return token != nullptr && (token->kind == TokenKind::Word || token->kind == TokenKind::Quoted);
}

// The position of `word` in `words` (compared exactly), or none.
std::optional<size_t> word_index(std::span<const std::string_view> words, std::string_view word);

// The text of a word-like token folded to ASCII lower case; none for a missing token or
// punctuation.
std::optional<std::string> lowercase_token(const Token* token);

struct Span {
  uint64_t start = 0;
  uint64_t end = 0;
};

// An error about token i spans that token when it exists; otherwise it is the empty range at
// the end of the last token, or 0-0 for an empty list.
Span argument_span(const TokenList& tokens, size_t i);

CommandError argument_error(const TokenList& tokens, size_t i, CommandErrorKind kind,
                            std::string_view message,
                            std::initializer_list<std::string_view> expected,
                            std::string_view example);
CommandError argument_error(const TokenList& tokens, size_t i, CommandErrorKind kind,
                            std::string_view message, std::span<const std::string_view> expected,
                            std::string_view example);

// missing_argument "an argument is required" about token i.
CommandError missing_argument_error(const TokenList& tokens, size_t i,
                                    std::initializer_list<std::string_view> expected,
                                    std::string_view example);
CommandError missing_argument_error(const TokenList& tokens, size_t i,
                                    std::span<const std::string_view> expected,
                                    std::string_view example);
// The same error for a query pipeline stage whose argument is missing.
CommandError stage_missing_argument_error(const TokenList& tokens, size_t i,
                                          std::initializer_list<std::string_view> expected,
                                          std::string_view example);

// Succeeds when no token is left at `index`; otherwise unexpected_token "remove the unexpected
// trailing argument" on that token, with the caller's example.
Result<Unit, CommandError> expect_end(const TokenList& tokens, size_t index,
                                      std::string_view example);

}  // namespace velmora::command
