#pragma once
// Every value of an enumeration printed by its name writer, in number order, so one comparison
// checks numbering and spelling together.

#include <cstdint>
#include <string>
#include <vector>

#include "core/enum_names.h"

namespace velmora::sim::test {

using Names = std::vector<std::string>;

// fmt_name is found beside E, in whichever layer declares it.
template <typename E>
Names all_names() {
  Names out;
  for (uint8_t v = 0; v < enum_count<E>; ++v) out.emplace_back(fmt_name(static_cast<E>(v)));
  return out;
}

}  // namespace velmora::sim::test
