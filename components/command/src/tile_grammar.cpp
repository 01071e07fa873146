// tile <material> <x,y> | tile <material> rect <x,y> <x,y>
// The material is checked before any coordinate is read.

#include "tile_grammar.h"

#include "canonical_text.h"
#include "fatal.h"
#include "token_access.h"
#include "verb_grammars.h"

namespace velmora::command {
namespace {

// Handed to the error helpers as the example for failures outside the rect form, including an
// unknown material, which is reported before the form has been determined.
constexpr std::string_view TILE_EXAMPLE = "tile tunnel 120,80";
constexpr std::string_view RECT_EXAMPLE = "tile tunnel rect 120,80 128,88";

// In material value order; the parser reads them and the canonical text writes them.
constexpr std::string_view MATERIAL_WORDS[] = {"air",  "grass", "topsoil", "subsoil", "clay",
                                               "sand", "stone", "tunnel",  "chamber", "water"};

// Turns a material back into its word by using the enum value as an index, the reverse of the cast
// in parse_tile. Both directions rely on the table and TileMaterial keeping the same order.
std::string_view material_word(TileMaterial material) {
  const auto k = static_cast<size_t>(material);
  // Only the parser builds these values, from the same table.
  if (k >= std::size(MATERIAL_WORDS)) fatal("tile material out of range");
  return MATERIAL_WORDS[k];
}

}  // namespace

Result<TerminalCommand, CommandError> parse_tile(const TokenList& tokens) {
  const auto word = lowercase_token(token_at(tokens, 1));
  if (!word) return Fail{missing_argument_error(tokens, 1, {"<material>"}, TILE_EXAMPLE)};
  // The table holds lower-case words and word_index compares exactly, so the folding above is what
  // lets "Clay" match. It is found at index 4, and that index becomes the enum value below.
  const auto k = word_index(MATERIAL_WORDS, *word);
  if (!k)
    return Fail{argument_error(tokens, 1, CommandErrorKind::invalid_argument,
                               "unknown tile material", MATERIAL_WORDS, TILE_EXAMPLE)};
  const auto material = static_cast<TileMaterial>(*k);
  // A missing token 2 yields no value, which compares unequal to "rect", so a bare "tile tunnel"
  // goes on to the single-tile form and parse_coordinate deals with the absent coordinate.
  if (lowercase_token(token_at(tokens, 2)) == "rect") {
    auto first = parse_coordinate(tokens, 3);
    if (!first) return Fail{first.error()};
    // The number of tokens a coordinate took decides where the next part starts. The lexer splits
    // "120,80" into three tokens, so with used at 3 the second corner starts at token 6 and the
    // line must end at 9.
    auto second = parse_coordinate(tokens, 3 + first->used);
    if (!second) return Fail{second.error()};
    if (auto end = expect_end(tokens, 3 + first->used + second->used, RECT_EXAMPLE); !end)
      return Fail{end.error()};
    // The corners are stored as typed, without sorting, so code that uses the rectangle cannot
    // take x0 <= x1 or y0 <= y1 for granted from here.
    return TerminalCommand{TileRectCommand{
        .material = material, .x0 = first->x, .y0 = first->y, .x1 = second->x, .y1 = second->y}};
  }
  auto at = parse_coordinate(tokens, 2);
  if (!at) return Fail{at.error()};
  if (auto end = expect_end(tokens, 2 + at->used, TILE_EXAMPLE); !end) return Fail{end.error()};
  return TerminalCommand{TileCommand{.material = material, .x = at->x, .y = at->y}};
}

std::string format_tile(const TileCommand& tile) {
  return "tile " + std::string(material_word(tile.material)) + " " + format_pair(tile.x, tile.y);
}

std::string format_tile_rect(const TileRectCommand& rect) {
  return "tile " + std::string(material_word(rect.material)) + " rect " +
         format_pair(rect.x0, rect.y0) + " " + format_pair(rect.x1, rect.y1);
}

}  // namespace velmora::command
