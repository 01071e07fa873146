/*
 * Copies the values that are set, in order, skipping empty entries; duplicates stay.
 */
#include "core/column_store.h"

namespace velmora::sim {

std::vector<uint64_t> collect_present_values(std::span<const std::optional<uint64_t>> values) {
  std::vector<uint64_t> out;
  for (const auto& v : values) {
    if (v) out.push_back(*v);
  }
  return out;
}

}  // namespace velmora::sim
