#pragma once
// A per-colony record that sessions carry through saves unchanged; nothing in this system
// creates, reads or changes its fields.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora::app {

struct ColonyRecord {
  uint32_t number = 0;
  uint64_t value = 0;
  std::string text;
  std::optional<uint32_t> optional_number;
  bool flag = false;
  std::vector<uint8_t> bytes;
  friend bool operator==(const ColonyRecord&, const ColonyRecord&) = default;
};

}  // namespace velmora::app
