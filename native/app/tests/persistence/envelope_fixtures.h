#pragma once
// Session state for save tests: a source that fills every field of the envelope, and a
// comparison of two decoded envelopes (causal stores compare by their saved bytes).

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <span>
#include <vector>

#include "causal_store.h"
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

// Owns what an EnvelopeSource points at.
struct SessionState {
  std::vector<uint8_t> snapshot;
  std::vector<uint8_t> notebook;
  ReplayLog replay_log;
  causality::CausalStore store;
  std::map<uint32_t, causality::CausalStore> dormant_stores;
  std::map<uint32_t, bool> dormant_flags;
  std::map<uint32_t, uint64_t> watermarks;
  std::map<uint32_t, ColonyRecord> colony_records;
  std::vector<uint8_t> ecosystem;
  sim::WorldSetup scenario;
  Charts charts;
  std::map<uint32_t, Charts> dormant_charts;

  // Every field filled: all command kinds, a store with archived records, two dormant colonies.
  static SessionState full(size_t durable_records);
  EnvelopeSource source() const;
};

// What a default runner saves: no ecosystem, no scenario, one colony, fresh store, empty maps.
EnvelopeSource default_runner_source(const ReplayLog& log);

std::vector<uint8_t> envelope_bytes(const EnvelopeSource& source);

// The fields of a decoded envelope as a source to write again.
EnvelopeSource source_of(const NativeSaveEnvelope& e);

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
