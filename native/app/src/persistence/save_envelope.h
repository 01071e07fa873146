#pragma once
// The body of a named save: every piece of session state a load brings back, nineteen fields in
// the compact encoding with no names, padding, length or checksum. Layout 9 is written; layouts 8
// to 1 and a bare form of two byte strings are read as well, all into the one record below.
//
// Layout 9 wire order: schema (u16, 9), saved_at_ms (u64), world_snapshot (bytes), notebook
// (bytes), replay_log (optional), causal_store, causal_store_intact (flag),
// dormant_causal_stores, dormant_causal_flags, dormant_event_watermarks (maps keyed by colony
// id), active_colony_id (u32), active_lineage (optional u32), active_introduced (flag),
// next_colony_id (u32), colony_records (map), ecosystem (optional bytes), scenario (optional),
// chart_history, dormant_chart_histories (map). Maps are a count and then key-value pairs in
// ascending key order; a reader takes any order and keeps the last of a repeated key. The
// records inside have their field lists in save_records.h, world_command_codec.h,
// causal_store.h and scenario_context.h.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "causal_store.h"
#include "charts.h"
#include "colony_record.h"
#include "ecosystem/ecosystem.h"
#include "encoding/compact.h"
#include "notebook.h"
#include "replay_log.h"
#include "result.h"
#include "setup/world_setup.h"
#include "snapshot/snapshot_load.h"

namespace velmora::app {

inline constexpr uint16_t ENVELOPE_SCHEMA = 9;

// A part of the body read as it streamed past, earlier than the load would have read it from its
// bytes. What the read built was charged, as it was built, to the budget in force, so that the
// parts and the rest of the body share the load's one budget and their sum never passes it.
template <class T>
struct StreamedRead {
  Result<T, std::string> read;
};

// How a body read through a window gives its world snapshot, notebook and ecosystem session: their
// bytes copied out, or read as they stream past (NativeSaveEnvelope::streamed_snapshot,
// streamed_notebook and streamed_ecosystem) by a load that decodes them anyway, so that parts of
// most of a gigabyte are never held as bytes.
enum class PartBytes : uint8_t { Copied, ReadAsTheyStream };

struct NativeSaveEnvelope {
  uint16_t schema = ENVELOPE_SCHEMA;  // the layout read: 9 down to 1, or 0 for the bare form
  uint64_t saved_at_ms = 0;
  // The three byte fields view the body they were read from rather than copy it: a snapshot may
  // be most of a gigabyte. decode_native_save keeps that body here (or, for a body read through a
  // window, the copies of those fields), so the envelope and its copies own what they view;
  // decode_native_envelope and decode_older_layout of a span leave it empty and view the
  // caller's bytes.
  std::shared_ptr<const void> body;
  // What decode_native_save charged the load for the room of the body, which no session keeps.
  uint64_t body_charged = 0;
  std::span<const uint8_t> world_snapshot;
  // In place of world_snapshot, when it was read as it streamed past.
  std::optional<StreamedRead<sim::DecodedSnapshot>> streamed_snapshot;
  std::span<const uint8_t> notebook;
  // In place of notebook, when it was read as it streamed past.
  std::optional<StreamedRead<terminal_ui::Notebook>> streamed_notebook;
  std::optional<ReplayLog> replay_log;
  causality::CausalStore causal_store;
  bool causal_store_intact = false;
  std::map<uint32_t, causality::CausalStore> dormant_causal_stores;
  std::map<uint32_t, bool> dormant_causal_flags;
  std::map<uint32_t, uint64_t> dormant_event_watermarks;
  uint32_t active_colony_id = 1;
  std::optional<uint32_t> active_lineage;
  bool active_introduced = false;
  uint32_t next_colony_id = 2;
  std::map<uint32_t, ColonyRecord> colony_records;
  std::optional<std::span<const uint8_t>> ecosystem;
  // In place of ecosystem, when it was present and read as it streamed past.
  std::optional<StreamedRead<sim::EcosystemSession>> streamed_ecosystem;
  std::optional<sim::WorldSetup> scenario;
  Charts chart_history;
  std::map<uint32_t, Charts> dormant_chart_histories;
};

struct Runner;

// What a save writes: the session the runner holds, read where it lies, and the three parts
// encoded before the envelope (the World's snapshot, the terminal's notebook and, on a shared
// site, the ecosystem session). The envelope's field rows read the runner themselves, so they
// are the one list that says which part of a session each field holds; the time of the save is
// the runner's wall clock.
struct SessionToSave {
  const Runner& runner;
  std::span<const uint8_t> world_snapshot;
  std::span<const uint8_t> notebook;
  std::optional<std::span<const uint8_t>> ecosystem;
};

// Where an envelope's bytes go. A refused write ends the envelope.
class ByteSink {
 public:
  virtual bool write(std::span<const uint8_t> bytes) = 0;

 protected:
  ~ByteSink() = default;
};

// Writes the nineteen fields of layout 9 into the sink, in pieces, never holding the whole
// envelope. A refused write gives BufferFull and nothing after it is written.
Result<Unit, sim::EncodingError> encode_native_envelope(const SessionToSave& session,
                                                        ByteSink& sink);

// The outcome of reading the body as one layout. Refused is a body whose schema names the layout
// and one of whose values, read whole, the layout refuses (DecodeRejected): a count past its
// bound, a value outside its range, or room the load's budget cannot cover. The body is that
// layout's, so no other layout, and not the bare form, reads it again.
struct LayoutRead {
  enum class Kind : uint8_t { Decoded, NoMatch, Unsupported, Refused };
  Kind kind = Kind::NoMatch;
  std::optional<NativeSaveEnvelope> envelope;  // when Decoded
  uint16_t schema = 0;                         // when Unsupported: the schema read
  sim::EncodingError error = sim::EncodingError::UnexpectedEnd;  // when NoMatch or Refused
  const char* field = "";  // when Refused: the name of the field whose value was refused
  // When Refused for a list whose count is past the bound a session keeps it within: the text a
  // load refuses it with, naming the list and the count read. Empty for any other refusal.
  std::string count_refused;
};

// The envelopes below view `body` (see NativeSaveEnvelope::body), which must outlive them.
// Layout 9: Decoded with schema 9; Unsupported when every field reads and the schema is above 9;
// Refused as above with schema 9; NoMatch otherwise (any other refusal, or a lower schema).
LayoutRead decode_native_envelope(std::span<const uint8_t> body);

// Layouts 8 down to 1, and 0 for the bare form: Decoded when every field of the layout reads and
// the schema read is the layout's own (the bare form has none); Refused as above (never the bare
// form, which names no layout); NoMatch otherwise, with the refusal that stopped the read. Bytes
// after the last field are not looked at.
LayoutRead decode_older_layout(uint16_t layout, std::span<const uint8_t> body);

// The same two, reading the body through a window as it arrives, so that it is never held whole:
// the envelope owns the byte fields it keeps (in NativeSaveEnvelope::body). A body that stops
// short of its declared length reads as one that ends there.
LayoutRead decode_native_envelope(sim::ByteWindow& body, PartBytes parts);
LayoutRead decode_older_layout(uint16_t layout, sim::ByteWindow& body, PartBytes parts);

}  // namespace velmora::app
