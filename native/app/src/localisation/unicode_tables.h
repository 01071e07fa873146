#pragma once
// The Unicode character data behind unicode_text, generated into unicode_tables.cpp by
// tools/gen_unicode_tables.py. Each table is sorted by code point with disjoint entries, so a
// lookup is one binary search.

#include <cstdint>
#include <span>

namespace velmora::localisation::unicode_tables {

// An inclusive range of code points.
struct CodeRange {
  char32_t first;
  char32_t last;
};

// Every stride-th code point from first to last lower-cases to itself plus delta; the code points
// between them have no mapping of their own.
struct LowerRun {
  char32_t first;
  char32_t last;
  int32_t delta;
  uint32_t stride;
};

// A code point whose lower-case form is several code points.
struct LowerExpansion {
  char32_t from;
  char32_t to[3];
  uint32_t length;
};

std::span<const LowerRun> lower_runs();
std::span<const LowerExpansion> lower_expansions();
// The Cased and Case_Ignorable properties, which decide the final form of capital sigma.
std::span<const CodeRange> cased();
std::span<const CodeRange> case_ignorable();
// The characters that print; the generated file's header gives the definition.
std::span<const CodeRange> printing();

}  // namespace velmora::localisation::unicode_tables
