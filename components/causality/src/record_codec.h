#pragma once
// A causal record in the compact encoding, as archive blocks and saves carry it: its sixteen
// fields in declaration order with no names, no length and no checksum. Enumerations are written
// as their index (one byte each, as every index is below 128), the factor floats as 4 bytes, a
// Float fact as 8, a Signed fact zigzag-mapped.
//
// A record embedded in a longer stream goes through compact_write / compact_read, which walk the
// same field list.

#include <cstdint>
#include <span>
#include <vector>

#include "causal_record.h"
#include "encoding/compact.h"
#include "result.h"

namespace velmora::causality {

// Cannot fail: every field of a record has a byte form.
std::vector<uint8_t> encode_causal_record(const CausalRecord& record);

// Refuses an enumeration index out of range (DecodeRejected), a boolean or presence byte other
// than 0 or 1, a text that is not UTF-8, an over-long varint and input that ends early. Bytes
// after the record's last field are ignored. No list reserves more than 1 MiB on the strength of
// its declared count.
Result<CausalRecord, sim::EncodingError> decode_causal_record(std::span<const uint8_t> bytes);

}  // namespace velmora::causality
