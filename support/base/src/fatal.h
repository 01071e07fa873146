#pragma once
// Breaches of internal invariants that no input can cause stop the program with a fixed text.

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace velmora {

[[noreturn]] inline void fatal(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
  std::abort();
}

}  // namespace velmora
