#include "save_container.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include "body_window.h"
#include "numeric.h"

namespace velmora::app {

namespace {

constexpr uint8_t MAGIC[4] = {'V', 'L', 'S', 'C'};
constexpr int SAVE_DEFLATE_LEVEL = 3;

uint64_t read_le(std::span<const uint8_t> bytes, size_t at, size_t width) {
  uint64_t v = 0;
  for (size_t i = 0; i < width; ++i) v |= uint64_t{bytes[at + i]} << (8 * i);
  return v;
}

void write_le(std::vector<uint8_t>& out, size_t at, uint64_t v, size_t width) {
  for (size_t i = 0; i < width; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Charges the room of the body to the decode budget in force, if any: false when it cannot cover
// it.
bool within_budget(uint64_t body_bytes) {
  sim::DecodeBudget* budget = sim::DecodeBudget::in_force();
  return budget == nullptr || budget->charge(body_bytes);
}

// A body its own layout refuses: told by the list and the count read when a list was refused at
// its count, otherwise by the field that held the refused value.
LoadFailure refusal_of(LayoutRead& read) {
  if (!read.count_refused.empty()) return LoadFailure{std::move(read.count_refused)};
  return LoadFailure{"native save field " + std::string(read.field) +
                     " holds a count or value past its bound"};
}

// The newest layout that reads the body wins; the bare form is the last resort. `nine` is the
// body read as the newest layout; `older(layout)` reads it as an older one. A body refused by
// the layout its schema names is told as that refusal, and read as no other layout.
template <class ReadOlder>
Result<NativeSaveEnvelope, LoadFailure> dispatch_schema(LayoutRead nine, ReadOlder older_read) {
  if (nine.kind == LayoutRead::Kind::Decoded) return std::move(*nine.envelope);
  if (nine.kind == LayoutRead::Kind::Unsupported) {
    return Fail{LoadFailure{LoadFailureKind::UnsupportedSchema,
                            "unsupported native save schema " + std::to_string(nine.schema),
                            nine.schema}};
  }
  if (nine.kind == LayoutRead::Kind::Refused) return Fail{refusal_of(nine)};
  for (uint16_t layout = ENVELOPE_SCHEMA - 1; layout >= 1; --layout) {
    LayoutRead older = older_read(layout);
    if (older.kind == LayoutRead::Kind::Decoded) return std::move(*older.envelope);
    if (older.kind == LayoutRead::Kind::Refused) return Fail{refusal_of(older)};
  }
  LayoutRead bare = older_read(0);
  if (bare.kind == LayoutRead::Kind::Decoded) return std::move(*bare.envelope);
  return Fail{
      LoadFailure{LoadFailureKind::InvalidEnvelope,
                  "invalid native save envelope: " + std::string(sim::describe(bare.error))}};
}

// The envelope read from a body it then keeps, so that its views stay valid.
template <class Bytes>
Result<NativeSaveEnvelope, LoadFailure> dispatch_kept(std::shared_ptr<const Bytes> body) {
  const std::span<const uint8_t> bytes(body->data(), body->size());
  auto envelope = dispatch_schema(decode_native_envelope(bytes), [&](uint16_t layout) {
    return decode_older_layout(layout, bytes);
  });
  if (envelope) envelope->body = std::move(body);
  return envelope;
}

}  // namespace

bool SaveBodyWriter::write(std::span<const uint8_t> bytes) {
  return write_save_body(*this, bytes).has_value();
}

Result<Unit, sim::EncodingError> write_save_body(SaveBodyWriter& writer,
                                                 std::span<const uint8_t> bytes) {
  const uint64_t sum = sat_add<uint64_t>(writer.total_, bytes.size());
  if (sum > writer.limit_) return Fail{sim::EncodingError::BufferFull};
  if (!writer.deflater_.write(bytes, writer.out_)) return Fail{sim::EncodingError::BufferFull};
  writer.total_ = sum;
  return Unit{};
}

Result<std::vector<uint8_t>, std::string> encode_native_save(const EnvelopeWriter& envelope,
                                                             uint64_t limit) {
  std::vector<uint8_t> out(CONTAINER_HEADER_BYTES, 0);
  auto deflater = causality::Deflater::open(SAVE_DEFLATE_LEVEL);
  if (!deflater) {
    return Fail{"save compression failed: " + std::string(causality::describe(deflater.error()))};
  }
  SaveBodyWriter body(std::move(*deflater), out, limit);
  if (auto written = envelope(body); !written) {
    return Fail{"save could not be encoded: " + std::string(sim::describe(written.error()))};
  }
  if (auto done = body.deflater().finish(out); !done) {
    return Fail{"save compression failed: " + std::string(causality::describe(done.error()))};
  }
  std::memcpy(out.data(), MAGIC, 4);
  write_le(out, 4, CONTAINER_VERSION, 4);
  write_le(out, 8, body.total(), 8);
  return out;
}

Result<NativeSaveEnvelope, LoadFailure> decode_native_save(std::span<const uint8_t> bytes,
                                                           PartBytes parts) {
  if (bytes.size() < 4 || std::memcmp(bytes.data(), MAGIC, 4) != 0) {
    if (!within_budget(bytes.size())) {
      return Fail{"native save of " + std::to_string(bytes.size()) +
                  " bytes is more than a load may take"};
    }
    auto bare =
        dispatch_kept(std::make_shared<const std::vector<uint8_t>>(bytes.begin(), bytes.end()));
    if (bare) bare->body_charged = bytes.size();
    return bare;
  }
  if (bytes.size() < CONTAINER_HEADER_BYTES) {
    return Fail{"native save container is truncated: got " + std::to_string(bytes.size()) +
                " bytes, need at least " + std::to_string(CONTAINER_HEADER_BYTES)};
  }
  const auto version = static_cast<uint32_t>(read_le(bytes, 4, 4));
  if (version != CONTAINER_VERSION) {
    return Fail{"unsupported native save container version " + std::to_string(version)};
  }
  const uint64_t declared = read_le(bytes, 8, 8);
  if (declared > ENVELOPE_BYTES_MAX) {
    return Fail{"native save declares " + std::to_string(declared) +
                " decoded bytes, exceeding the 1 GiB safety limit"};
  }
  const auto length_mismatch = [&](uint64_t got) {
    return Fail{"native save decoded length mismatch: declared " + std::to_string(declared) +
                ", got " + std::to_string(got)};
  };
  const auto declared_len = static_cast<size_t>(declared);
  const std::span<const uint8_t> stream = bytes.subspan(CONTAINER_HEADER_BYTES);
  const uint64_t can_yield = sat_mul<uint64_t>(stream.size(), DEFLATE_RATIO_MAX);
  // The load is charged for the room the body may take: its declared length and the one byte
  // past it that shows a stream going on beyond it, never more than the stream can yield.
  const auto reserve = static_cast<size_t>(std::min(declared + 1, can_yield));
  if (!within_budget(reserve)) {
    return Fail{"native save declares " + std::to_string(declared) +
                " decoded bytes, more than a load may take"};
  }
  const auto decompression_failed = [](causality::ZlibError e) {
    return Fail{"native save decompression failed: " + std::string(causality::describe(e))};
  };
  // The body is read as the newest layout while it is inflated, through a window, and never held
  // whole. The stream is then inflated to its end: a damaged stream is told as such whatever the
  // body read as.
  const auto room = static_cast<size_t>(std::min<uint64_t>(declared, can_yield));
  auto window = BodyWindow::open(stream, declared_len, room);
  if (!window) return decompression_failed(window.error());
  LayoutRead nine = decode_native_envelope(*window, parts);
  const BodyWindow::Outcome inflated = window->finish();
  if (inflated.error) {
    switch (*inflated.error) {
      case causality::ZlibError::TooLong:
        return length_mismatch(declared + 1);
      case causality::ZlibError::Truncated:
        // A cut body is never accepted. Short of its declared length it is reported as the
        // length it reached; complete but without its end and checksum, as damaged.
        if (inflated.produced < declared) return length_mismatch(inflated.produced);
        [[fallthrough]];
      default:
        return decompression_failed(*inflated.error);
    }
  }
  // An older layout reads the body again from its start, as far as it needs.
  auto read = dispatch_schema(std::move(nine), [&](uint16_t layout) {
    auto again = BodyWindow::open(stream, declared_len, room);
    if (!again) return LayoutRead{};
    return decode_older_layout(layout, *again, parts);
  });
  if (read) read->body_charged = reserve;
  return read;
}

}  // namespace velmora::app
