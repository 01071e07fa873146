#pragma once
// What a command names: an entity by kind word and id, a tile, or a plain word; how the pieces
// are read from a token list; and how a subject resolves to the stable reference that world
// commands carry. Ids are never checked against a live world here.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "command_error.h"
#include "record_enums.h"
#include "result.h"
#include "subject_ref.h"
#include "tokenizer.h"

namespace velmora::command {

// The kind word of a subject or query family.
enum class TargetKind : uint8_t {
  Ant = 0,
  Brood = 1,
  Chamber = 2,
  Queen = 3,
  Food = 4,
  Corpse = 5,
  Predator = 6,
  Item = 7,  // alates are items
  Entity = 8,
  None = 255,
};

// The canonical kind name ("ant" .. "entity"); "" for None.
std::string_view target_kind_name(TargetKind kind);

// ASCII case-insensitive: "ant"/"ants", "brood", "chamber"/"chambers", "queen", "food",
// "corpse"/"corpses", "predator"/"predators", "item"/"items"/"alate"/"alates",
// "entity"/"entities"; anything else (the empty word too) is None.
TargetKind subject_kind(std::string_view word);

struct Subject {
  struct Entity {
    TargetKind kind = TargetKind::Ant;  // never None
    std::string id;                     // exactly as typed
    friend bool operator==(const Entity&, const Entity&) = default;
  };
  struct Tile {
    uint16_t x = 0;
    uint16_t y = 0;
    friend bool operator==(const Tile&, const Tile&) = default;
  };
  struct Word {
    std::string text;  // exactly as typed
    friend bool operator==(const Word&, const Word&) = default;
  };

  std::variant<Entity, Tile, Word> form;

  const Entity* entity() const { return std::get_if<Entity>(&form); }
  const Tile* tile() const { return std::get_if<Tile>(&form); }
  const Word* word() const { return std::get_if<Word>(&form); }

  // Canonical text: "ant 0:1", "tile 10,12", or the word; a text that would not read back as
  // one bare word is written quoted.
  std::string fmt() const;

  friend bool operator==(const Subject&, const Subject&) = default;
};

// The reference that world commands and causal records carry.
using records::SubjectKind;
using records::SubjectRef;

// An ant's user-visible id. Named fields: the two written forms put them in different orders.
struct EntityId {
  uint32_t generation = 0;
  uint32_t index = 0;
  friend bool operator==(const EntityId&, const EntityId&) = default;
};

struct ParsedSubject {
  Subject subject;
  size_t used = 0;  // tokens consumed: 1 word, 2 kind and id, 1 + pair for a tile
};

struct Coordinate {
  uint16_t x = 0;
  uint16_t y = 0;
  size_t used = 0;  // 1 (a quoted "x,y") or 3 (x, comma, y)
};

// Reads the subject starting at token i.
Result<ParsedSubject, CommandError> parse_subject(const TokenList& tokens, size_t i);

// "generation:index" (two unsigned 32-bit decimals, split at the first colon) or "W-" followed by
// hexadecimal digits (generation 0). None when the text is neither.
std::optional<EntityId> parse_entity_id(std::string_view text);

// None for a word subject, a chamber or entity subject, and an id that does not read.
std::optional<SubjectRef> resolve_stable_id(const Subject& subject);

// One x,y pair at position p. Not compared with any world size.
Result<Coordinate, CommandError> parse_coordinate(const TokenList& tokens, size_t p);

// None past the last token; the text as typed for a word-like token; unexpected_token with the
// caller's example for punctuation. Tokens after p are not examined.
Result<std::optional<std::string>, CommandError> parse_optional_word(const TokenList& tokens,
                                                                     size_t p,
                                                                     std::string_view example);

}  // namespace velmora::command
