#pragma once
// The leading fields of an encoded record, read without decoding the rest of it: what a reader
// looking for records about a subject judges a record by before it decodes the one it wants.

#include <cstdint>
#include <span>

#include "causal_record.h"

namespace velmora::causality {

// Reads every field of the record encoded in `encoding` up to and including its tier into
// `head`: the factors, causes and origins are passed over and left empty, the related subjects
// read into the room `head` already has, and the fields after the tier left as they were. The
// encoding must be one the store made or checked (an archived record's): bytes that do not read
// stop the program.
void read_record_head(std::span<const uint8_t> encoding, CausalRecord& head);

}  // namespace velmora::causality
