#pragma once
// Sessions for save tests: a runner that fills every field of the envelope, and a comparison of
// two decoded envelopes (causal stores compare by their saved bytes).

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <span>
#include <vector>

#include "causal_store.h"
#include "clocks.h"
#include "runner.h"
#include "save_envelope.h"

namespace velmora::app::test {

// A sink that keeps every byte, for envelopes written without the container.
class VectorSink final : public ByteSink {
 public:
  bool write(std::span<const uint8_t> bytes) override {
    out.insert(out.end(), bytes.begin(), bytes.end());
    return true;
  }
  std::vector<uint8_t> out;
};

// One command of every kind, in kind order, after the scenario prologue.
std::vector<records::QueuedWorldCommand> every_command_kind();

// A wall clock that always reads `unix_ms`, for the time a save records.
platform::Clocks clocks_at(uint64_t unix_ms);

// A runner whose saved parts are all set, with the three parts a save encodes apart beside it:
// made-up bytes, which the envelope carries without looking inside.
struct SessionState {
  std::vector<uint8_t> snapshot;
  std::vector<uint8_t> notebook;
  std::vector<uint8_t> ecosystem;
  Runner runner;

  // Every field filled: all command kinds, a store with archived records, two dormant colonies.
  static SessionState full(size_t durable_records);
  SessionToSave source() const;
};

std::vector<uint8_t> envelope_bytes(const SessionToSave& session);

// A decoded envelope written again: its fields set in a runner, its byte views as the encoded
// parts.
std::vector<uint8_t> envelope_bytes(const NativeSaveEnvelope& e);

// The bytes a decoded envelope's field views, to compare by value.
inline std::vector<uint8_t> bytes_of(std::span<const uint8_t> view) {
  return std::vector<uint8_t>(view.begin(), view.end());
}
inline std::optional<std::vector<uint8_t>> bytes_of(
    const std::optional<std::span<const uint8_t>>& view) {
  if (!view) return std::nullopt;
  return bytes_of(*view);
}

void expect_same_envelope(const NativeSaveEnvelope& a, const NativeSaveEnvelope& b);

}  // namespace velmora::app::test
