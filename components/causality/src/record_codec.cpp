/*
 * Turns causal records into compact bytes and back through the shared codec, naming no field here,
 * so both directions follow the record type's own layout.
 */
#include "record_codec.h"

#include "encoding/compact_codec.h"

namespace velmora::causality {

std::vector<uint8_t> encode_causal_record(const CausalRecord& record) {
  return sim::to_compact_bytes(record);
}

Result<CausalRecord, sim::EncodingError> decode_causal_record(std::span<const uint8_t> bytes) {
  return sim::from_compact_bytes<CausalRecord>(bytes);
}

}  // namespace velmora::causality
