#pragma once
// Readable failure output for the command types in gtest messages.

#include <ostream>

#include "command_error.h"

namespace velmora::command {

inline void PrintTo(const CommandError& e, std::ostream* os) {
  *os << "{kind " << kind_name(e.kind) << ", " << e.start << "-" << e.end << ", \"" << e.message
      << "\", expected [";
  for (size_t i = 0; i < e.expected.size(); ++i) *os << (i ? ", " : "") << e.expected[i];
  *os << "], example \"" << e.example << "\"}";
}

}  // namespace velmora::command
