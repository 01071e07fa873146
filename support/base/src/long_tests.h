#pragma once
// The one switch for the size of long tests (determinism runs, fuzz loops, many-tick scenarios).
// The sanitizer build defines VELMORA_SHORT_TESTS for its test binaries and runs them at their
// short size; the normal build runs them in full. A test's short size must still take it
// through every branch it exists for (an hour or a day boundary, every decoder path).

#include <concepts>

namespace velmora::test {

#ifdef VELMORA_SHORT_TESTS
inline constexpr bool SHORT_TESTS = true;
#else
inline constexpr bool SHORT_TESTS = false;
#endif

// `full` in the normal build, `short_run` in the sanitizer build.
template <std::integral T>
constexpr T long_test_size(T full, T short_run) {
  return SHORT_TESTS ? short_run : full;
}

}  // namespace velmora::test
