/*
 * Pins the tile command in its two forms, a single coordinate and a rect with two corners, through
 * tables of accepted lines, exact errors and canonical text. The two forms yield different command
 * types, and the word rect after the material chooses between them.
 */
#include "tile_grammar.h"

#include <gtest/gtest.h>

#include "parse_cases.h"

namespace velmora::command {
namespace {

using namespace testing_cases;
using K = CommandErrorKind;

// Used for material errors and for extra text after a single tile. Extra text after a rect shows
// the rect example instead.
constexpr std::string_view TILE_EXAMPLE = "tile tunnel 120,80";
constexpr std::string_view RECT_EXAMPLE = "tile tunnel rect 120,80 128,88";
using testing_cases::COORDINATE;
using testing_cases::REQUIRED;
using testing_cases::TRAILING;

TEST(TileGrammar, Accepted) {
  // Corners are stored in the order typed: 9,9 1,2 stays that way and is not sorted into minimum
  // and maximum.
  check_good({
      {"tile tunnel 120,80", TerminalCommand{TileCommand{TileMaterial::Tunnel, 120, 80}}},
      {"tile AIR \"0,0\"", TerminalCommand{TileCommand{TileMaterial::Air, 0, 0}}},
      {"tile water 5 , 6", TerminalCommand{TileCommand{TileMaterial::Water, 5, 6}}},
      {"tile Tunnel RECT 1,1 3,3",
       TerminalCommand{TileRectCommand{TileMaterial::Tunnel, 1, 1, 3, 3}}},
      {"tile stone rect 9,9 1,2",
       TerminalCommand{TileRectCommand{TileMaterial::Stone, 9, 9, 1, 2}}},
  });
}

TEST(TileGrammar, Refused) {
  // The braces deduce an initializer_list of C strings, so the words are copied into a vector of
  // string_view for create. The views stay valid because string literals live for the whole
  // program.
  const auto materials = {"air",  "grass", "topsoil", "subsoil", "clay",
                          "sand", "stone", "tunnel",  "chamber", "water"};
  std::vector<std::string_view> words(materials.begin(), materials.end());
  // An absent material expects only the placeholder, while an unknown one lists every word. A
  // second corner is required after rect, so "tile tunnel rect 1,1" fails at its end, 20-20.
  check_bad({
      {"tile", err(K::missing_argument, 4, 4, REQUIRED, {"<material>"}, TILE_EXAMPLE)},
      {"tile <", err(K::missing_argument, 5, 6, REQUIRED, {"<material>"}, TILE_EXAMPLE)},
      // The material is checked before the coordinates are read.
      {"tile granite 1,1", CommandError::create(K::invalid_argument, 5, 12, "unknown tile material",
                                                words, TILE_EXAMPLE)},
      {"tile granite", CommandError::create(K::invalid_argument, 5, 12, "unknown tile material",
                                            words, TILE_EXAMPLE)},
      {"tile tunnel", err(K::missing_argument, 11, 11, REQUIRED, {"x,y"}, COORDINATE)},
      {"tile tunnel 1,1 extra", err(K::unexpected_token, 16, 21, TRAILING, {}, TILE_EXAMPLE)},
      {"tile tunnel rect 1,1", err(K::missing_argument, 20, 20, REQUIRED, {"x,y"}, COORDINATE)},
      {"tile tunnel rect 1,1 2,2 3", err(K::unexpected_token, 25, 26, TRAILING, {}, RECT_EXAMPLE)},
  });
}

TEST(TileGrammar, CanonicalText) {
  // The second row keeps its corners unsorted in the text as well, so printing does not change
  // what was typed.
  check_rendered({
      {"TILE Tunnel 120 , 80", "tile tunnel 120,80"},
      {"tile Tunnel RECT 9,9 1,2", "tile tunnel rect 9,9 1,2"},
      {"tile CHAMBER \"3,4\"", "tile chamber 3,4"},
  });
}

}  // namespace
}  // namespace velmora::command
