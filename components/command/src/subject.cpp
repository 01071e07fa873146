/*
 * Turns the words after a verb into a subject and, as a separate step, a subject into a stable
 * reference. parse_subject tries a tile, then a kind word with an id, then settles for a plain
 * word; the count of tokens used tells the caller where to go on. Ids stay as text while parsing,
 * so a malformed one passes parse_subject and shows up only as nullopt from resolve_stable_id. The
 * functions share no state, and the failures of the token readers carry a position and an example
 * line.
 */
#include "subject.h"

#include "ascii_text.h"
#include "number_readers.h"
#include "token_access.h"

namespace velmora::command {
namespace {

constexpr std::string_view SUBJECT_EXAMPLE = "inspect ant W-04F2";
constexpr std::string_view COORDINATE_EXAMPLE = "mark excavate rect 281,94 295,102";

struct KindWord {
  std::string_view word;
  TargetKind kind;
};

// Several words may share a kind, so the typed word cannot be recovered from the kind: "alates"
// becomes Item, which target_kind_name writes as "item".
constexpr KindWord KIND_WORDS[] = {
    {"ant", TargetKind::Ant},
    {"ants", TargetKind::Ant},
    {"brood", TargetKind::Brood},
    {"chamber", TargetKind::Chamber},
    {"chambers", TargetKind::Chamber},
    {"queen", TargetKind::Queen},
    {"food", TargetKind::Food},
    {"corpse", TargetKind::Corpse},
    {"corpses", TargetKind::Corpse},
    {"predator", TargetKind::Predator},
    {"predators", TargetKind::Predator},
    {"item", TargetKind::Item},
    {"items", TargetKind::Item},
    {"alate", TargetKind::Item},
    {"alates", TargetKind::Item},
    {"entity", TargetKind::Entity},
    {"entities", TargetKind::Entity},
};

// Drops the reader's own reason for failing; parse_coordinate reports one message for both
// numbers.
std::optional<uint16_t> read_u16(std::string_view text) {
  auto v = parse_u16_text(text);
  if (!v) return std::nullopt;
  return *v;
}

// Accepts one leading '+' and digits of either case. "04F2" goes 0, 4, 79, 1266. Empty text, or a
// lone '+', gives nullopt rather than 0.
std::optional<uint32_t> read_hex_u32(std::string_view text) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return std::nullopt;
    // The check after each digit keeps value within 32 bits before the next multiplication, so the
    // 64-bit sum cannot wrap however long the text is.
    value = value * 16 + static_cast<uint64_t>(digit);
    if (value > UINT32_MAX) return std::nullopt;  // leading zeros never get here
  }
  return static_cast<uint32_t>(value);
}

}  // namespace

std::string_view target_kind_name(TargetKind kind) {
  switch (kind) {
    case TargetKind::Ant:
      return "ant";
    case TargetKind::Brood:
      return "brood";
    case TargetKind::Chamber:
      return "chamber";
    case TargetKind::Queen:
      return "queen";
    case TargetKind::Food:
      return "food";
    case TargetKind::Corpse:
      return "corpse";
    case TargetKind::Predator:
      return "predator";
    case TargetKind::Item:
      return "item";
    case TargetKind::Entity:
      return "entity";
    case TargetKind::None:
      break;
  }
  return "";
}

TargetKind subject_kind(std::string_view word) {
  for (const KindWord& k : KIND_WORDS)
    if (ascii_iequals(k.word, word)) return k.kind;
  return TargetKind::None;
}

Result<ParsedSubject, CommandError> parse_subject(const TokenList& tokens, size_t i) {
  const Token* first = token_at(tokens, i);
  // The lines below dereference first, so this test must also turn away the null that token_at
  // gives past the end.
  if (!is_word(first))
    return Fail{missing_argument_error(tokens, i, {"ant", "tile", "chamber"}, SUBJECT_EXAMPLE)};
  // "tile" is not in KIND_WORDS; without this earlier test it would end up as a plain word.
  if (ascii_iequals(first->text, "tile")) {
    auto pair = parse_coordinate(tokens, i + 1);
    if (!pair) return Fail{pair.error()};
    // The extra 1 is the word "tile" itself: tile 10,12 uses 4 tokens, and with the pair in quotes
    // it uses 2.
    return ParsedSubject{Subject{Subject::Tile{pair->x, pair->y}}, 1 + pair->used};
  }
  const TargetKind kind = subject_kind(first->text);
  // An unknown kind is not an error here. "antt 0:1" yields the word "antt" with one token used,
  // and the id is left for the caller to deal with.
  if (kind == TargetKind::None) return ParsedSubject{Subject{Subject::Word{first->text}}, 1};
  const Token* id = token_at(tokens, i + 1);
  if (!is_word(id)) return Fail{missing_argument_error(tokens, i + 1, {"<id>"}, SUBJECT_EXAMPLE)};
  return ParsedSubject{Subject{Subject::Entity{kind, id->text}}, 2};
}

// A colon decides the form, so text holding one is never tried as "W-". "3:7" gives generation 3,
// index 7; "W-04F2" gives generation 0, index 1266. The prefix needs a capital W, though the
// digits may be in either case.
std::optional<EntityId> parse_entity_id(std::string_view text) {
  const size_t colon = text.find(':');
  if (colon != std::string_view::npos) {
    auto generation = parse_u32_text(text.substr(0, colon));
    auto index = parse_u32_text(text.substr(colon + 1));
    if (!generation || !index) return std::nullopt;
    return EntityId{*generation, *index};
  }
  if (text.size() > 2 && text.starts_with("W-")) {
    auto index = read_hex_u32(text.substr(2));
    if (!index) return std::nullopt;
    return EntityId{0, *index};
  }
  return std::nullopt;
}

std::optional<SubjectRef> resolve_stable_id(const Subject& subject) {
  // x fills the low 16 bits and y the next 16, so no two tiles share a number: 10,12 becomes 10 +
  // 12 * 65536 = 786442.
  if (const auto* tile = subject.tile())
    return SubjectRef{SubjectKind::Tile,
                      static_cast<uint64_t>(tile->x) + static_cast<uint64_t>(tile->y) * 65536u};
  const auto* entity = subject.entity();
  if (entity == nullptr) return std::nullopt;
  switch (entity->kind) {
    case TargetKind::Ant:
    case TargetKind::Queen: {
      auto id = parse_entity_id(entity->id);
      if (!id) return std::nullopt;
      // The index takes the low half and the generation the high half: "3:7" becomes 12884901895.
      // The generation must be widened before the shift, as shifting a 32-bit value by 32 is
      // undefined.
      return SubjectRef{SubjectKind::Ant, static_cast<uint64_t>(id->index) |
                                              (static_cast<uint64_t>(id->generation) << 32)};
    }
    case TargetKind::Brood:
    case TargetKind::Predator:
    case TargetKind::Food:
    case TargetKind::Corpse:
    case TargetKind::Item: {
      auto number = parse_u32_text(entity->id);
      if (!number) return std::nullopt;
      // Food, corpses and items share one reference kind, so "food 5" and "corpse 5" resolve to
      // equal references.
      const SubjectKind kind = entity->kind == TargetKind::Brood      ? SubjectKind::Brood
                               : entity->kind == TargetKind::Predator ? SubjectKind::Predator
                                                                      : SubjectKind::Item;
      return SubjectRef{kind, *number};
    }
    case TargetKind::Chamber:
    case TargetKind::Entity:
    case TargetKind::None:
      break;
  }
  return std::nullopt;
}

Result<Coordinate, CommandError> parse_coordinate(const TokenList& tokens, size_t p) {
  const Token* first = token_at(tokens, p);
  if (!is_word(first)) return Fail{missing_argument_error(tokens, p, {"x,y"}, COORDINATE_EXAMPLE)};
  // A word never holds a comma (the lexer ends it there), so this is a quoted "x,y".
  const size_t comma = first->text.find(',');
  if (comma != std::string::npos) {
    const std::string_view text = first->text;
    auto x = read_u16(text.substr(0, comma));
    auto y = read_u16(text.substr(comma + 1));
    // A quoted pair that does not read falls through instead of returning, so both written forms
    // end in the same error.
    if (x && y) return Coordinate{*x, *y, 1};
  }
  const Token* sep = token_at(tokens, p + 1);
  const Token* second = token_at(tokens, p + 2);
  if (sep != nullptr && sep->kind == TokenKind::Comma && is_word(second)) {
    auto x = read_u16(first->text);
    auto y = read_u16(second->text);
    if (x && y) return Coordinate{*x, *y, 3};
  }
  return Fail{argument_error(tokens, p, CommandErrorKind::invalid_argument,
                             "coordinate must be x,y", {"x,y"}, COORDINATE_EXAMPLE)};
}

Result<std::optional<std::string>, CommandError> parse_optional_word(const TokenList& tokens,
                                                                     size_t p,
                                                                     std::string_view example) {
  const Token* token = token_at(tokens, p);
  // A missing word is a success holding an empty optional; callers test the result first and the
  // optional second.
  if (token == nullptr) return std::optional<std::string>{};
  if (!is_word(token))
    return Fail{argument_error(tokens, p, CommandErrorKind::unexpected_token,
                               "remove the unexpected trailing argument", {}, example)};
  return std::optional<std::string>{token->text};
}

}  // namespace velmora::command
