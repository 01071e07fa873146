/*
 * Looks up words in a token list and turns a bad, missing or surplus argument into an error
 * located in the typed line. The error helpers funnel into one argument_error overload, which asks
 * argument_span for the byte range and builds the CommandError. Reads go through null-tolerant
 * lookups, so a grammar may ask for a token past the end and treat the empty result as a missing
 * argument. Nothing here keeps state or changes the list.
 */
#include "token_access.h"

#include "ascii_text.h"

namespace velmora::command {

// Scans from the front, so the first of two equal words would win. Callers that accept any letter
// case must fold the word beforehand.
std::optional<size_t> word_index(std::span<const std::string_view> words, std::string_view word) {
  for (size_t k = 0; k < words.size(); ++k)
    if (words[k] == word) return k;
  return std::nullopt;
}

// A null token fails is_word, so the result of token_at can be passed straight in. The folded text
// is a new string, and the token keeps its typed spelling.
std::optional<std::string> lowercase_token(const Token* token) {
  if (!is_word(token)) return std::nullopt;
  return ascii_lower(token->text);
}

Span argument_span(const TokenList& tokens, size_t i) {
  if (i < tokens.size()) return {tokens[i].start, tokens[i].end};
  // Must come before the last return, because back() on an empty vector is undefined. For a lone
  // "tile", a missing token 1 gets the range 4-4, just after the verb.
  if (tokens.empty()) return {0, 0};
  return {tokens.back().end, tokens.back().end};
}

CommandError argument_error(const TokenList& tokens, size_t i, CommandErrorKind kind,
                            std::string_view message,
                            std::initializer_list<std::string_view> expected,
                            std::string_view example) {
  // The explicit span selects the other overload; passing the initializer list itself would call
  // this function again without end. The span borrows the caller's list, which lives until the
  // call has finished.
  return argument_error(tokens, i, kind, message,
                        std::span<const std::string_view>(expected.begin(), expected.size()),
                        example);
}

CommandError argument_error(const TokenList& tokens, size_t i, CommandErrorKind kind,
                            std::string_view message, std::span<const std::string_view> expected,
                            std::string_view example) {
  const Span s = argument_span(tokens, i);
  return CommandError::create(kind, s.start, s.end, message, expected, example);
}

CommandError missing_argument_error(const TokenList& tokens, size_t i,
                                    std::initializer_list<std::string_view> expected,
                                    std::string_view example) {
  return argument_error(tokens, i, CommandErrorKind::missing_argument, "an argument is required",
                        expected, example);
}

CommandError missing_argument_error(const TokenList& tokens, size_t i,
                                    std::span<const std::string_view> expected,
                                    std::string_view example) {
  return argument_error(tokens, i, CommandErrorKind::missing_argument, "an argument is required",
                        expected, example);
}

CommandError stage_missing_argument_error(const TokenList& tokens, size_t i,
                                          std::initializer_list<std::string_view> expected,
                                          std::string_view example) {
  return missing_argument_error(tokens, i, expected, example);
}

Result<Unit, CommandError> expect_end(const TokenList& tokens, size_t index,
                                      std::string_view example) {
  // An index beyond the list also counts as the end, so callers may add up used token counts
  // without clamping them.
  if (index >= tokens.size()) return Unit{};
  // Only the first surplus token is reported: in "tile air 1,2 x y" the error covers x and leaves
  // y unmentioned.
  return Fail{argument_error(tokens, index, CommandErrorKind::unexpected_token,
                             "remove the unexpected trailing argument", {}, example)};
}

}  // namespace velmora::command
