#pragma once
// The three kinds of subject a command names, built in one call each for expected values.

#include <cstdint>
#include <string>

#include "subject.h"

namespace velmora::command::testing_cases {

inline Subject entity(TargetKind kind, std::string id) {
  return Subject{Subject::Entity{kind, id}};
}
inline Subject tile(uint16_t x, uint16_t y) { return Subject{Subject::Tile{x, y}}; }
inline Subject word(std::string text) { return Subject{Subject::Word{text}}; }

}  // namespace velmora::command::testing_cases
