#pragma once
// Where each field of a layout-9 envelope lies in its bytes. The walk moves past every field with
// the refusals of reading it and builds nothing large (a causal store is skipped, not restored),
// so it also tells whether a body holds the layout's fields in their order.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "encoding/compact.h"

namespace velmora::app::test {

// The nineteen fields of layout 9, in wire order (save_envelope.h).
enum class BodyField : uint8_t {
  Schema,
  SavedAtMs,
  WorldSnapshot,
  Notebook,
  ReplayLog,
  CausalStore,
  CausalStoreIntact,
  DormantCausalStores,
  DormantCausalFlags,
  DormantEventWatermarks,
  ActiveColonyId,
  ActiveLineage,
  ActiveIntroduced,
  NextColonyId,
  ColonyRecords,
  Ecosystem,
  Scenario,
  ChartHistory,
  DormantChartHistories,
};
inline constexpr size_t BODY_FIELDS = 19;

constexpr size_t index_of(BodyField f) { return static_cast<size_t>(f); }
std::string_view field_name(BodyField f);

struct ByteRange {
  size_t begin = 0;
  size_t end = 0;
  size_t size() const { return end - begin; }
};

struct EnvelopeWalk {
  std::array<ByteRange, BODY_FIELDS> fields{};  // of the fields read whole
  size_t fields_read = 0;                       // in wire order
  size_t end = 0;                               // where the last field read ends
  std::optional<sim::EncodingError> error;      // the refusal that stopped the walk, if any
  bool complete() const { return fields_read == BODY_FIELDS; }
};

// Reads the fields one after another until one is refused or all are read; bytes after the last
// field are not looked at.
EnvelopeWalk walk_envelope(std::span<const uint8_t> body);

}  // namespace velmora::app::test
