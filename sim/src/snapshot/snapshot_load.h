#pragma once
// Reading a save snapshot back: the header checks, the body decode (with a body that ends a few
// values early read as if those values were zero) and the shape checks that must pass before a
// world can be rebuilt from the record. Every refusal is one fixed English text.

#include <cstdint>
#include <span>
#include <string>

#include "core/tiles.h"
#include "result.h"
#include "snapshot/snapshot.h"

namespace velmora::sim {

struct DecodedSnapshot {
  uint32_t version = 0;  // 41 or 42
  SaveSnapshot record;
};

// Checks the header, decodes the body and checks the grid lengths and the playable size, in
// that order; the first failing check gives the refusal text. A body cut short reads as if up to
// eight zero bytes followed it; any other decoding error is final. The input is never modified.
Result<DecodedSnapshot, std::string> read_save_snapshot(std::span<const uint8_t> bytes);
// The same for the next `length` bytes of a reader's input (length <= in.remaining()), read as
// they arrive when the reader reads a window; the reader then moves past them.
Result<DecodedSnapshot, std::string> read_save_snapshot(CompactReader& in, size_t length);

// Decodes a snapshot body (the bytes after the header) as if eight zero bytes followed it, so
// that a body that stops a few values early reads those values as empty sequences, absent
// values and zeros; a body that needs more fails with UnexpectedEnd. The result is that of
// appending zeros one at a time, up to eight, while the decode runs off the end. One pass.
Result<SaveSnapshot, EncodingError> decode_snapshot_body(std::span<const uint8_t> body);

// Decodes a body exactly as written, without the zero tail: a body that stops early fails with
// UnexpectedEnd. Bytes after the last value are ignored.
Result<SaveSnapshot, EncodingError> decode_snapshot_body_exact(std::span<const uint8_t> body);

// True when (width, height) is the live map of one of the size classes and that class is in
// `allowed`.
bool is_supported_playable_size(uint16_t width, uint16_t height, std::span<const MapSize> allowed);

}  // namespace velmora::sim
