#pragma once
// One causal record: that something happened to one subject at one world tick, how far along an
// audited action it stands, how grave and how sure it is, and why (measured factors, extra facts,
// the earlier records that caused it and the origins that set it off).
//
// The field order of CausalRecord is also its byte order in archive blocks and saves; visit()
// lists the fields once for both directions of the codec (record_codec.h).

#include <bit>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/enum_names.h"
#include "encoding/compact_codec.h"
#include "record_enums.h"
#include "subject_ref.h"

namespace velmora::causality {

using records::SubjectKind;
using records::SubjectRef;

// clang-format off
#define VELMORA_CAUSAL_OUTCOME(X)                                                                 \
  X(Action) X(UiTransition) X(BackendOperation) X(Diagnostic) X(FrameSample) X(CommandApplied)    \
  X(CommandRejected) X(TaskChanged) X(RoleChanged) X(BroodLaid) X(BroodStageChanged)              \
  X(InfectionStarted) X(InfectionRecovered) X(StarvationStarted) X(StarvationRecovered)           \
  X(FoodDiscovered) X(RouteAbandoned) X(Recruitment) X(AlarmResponse) X(BroodRelocated)           \
  X(ChamberAvoided) X(Ventilation) X(Hygiene) X(ConditionImpaired) X(ConditionRecovered)          \
  X(Injury) X(Death) X(CorpseMoved) X(Collapse) X(Evacuation) X(QueenLayingPaused)                \
  X(QueenLayingResumed) X(ColonyMilestone) X(Eclosion) X(PredatorArrival) X(PredatorDeparture)    \
  X(PredatorAttack) X(PredatorKilled) X(ColonyExtinct) X(EcosystemExtinct) X(WeatherChanged)      \
  X(SeasonChanged) X(GranaryFull) X(GranaryEmpty) X(FoodSpoiled) X(DehydrationStarted)            \
  X(DehydrationRecovered) X(WaterDiscovered) X(BroodRemoved) X(ItemRemoved) X(ItemAppeared)       \
  X(ItemMoved) X(ItemQuantityChanged) X(ItemClaimChanged)

#define VELMORA_AUDIT_STAGE(X)                                                                    \
  X(Requested) X(Validated) X(Applied) X(Rejected) X(Started) X(Changed) X(Completed) X(Failed)   \
  X(Observed)

#define VELMORA_AUDIT_SEVERITY(X) X(Trace) X(Debug) X(Information) X(Warning) X(Error) X(Critical)

#define VELMORA_RECORD_TIER(X) X(Durable) X(Diagnostic) X(Frame)

#define VELMORA_CAUSE_ORIGIN_KIND(X) X(Command) X(UiControl) X(Surface) X(Subsystem)
// clang-format on

// What happened. The names are fixed texts: an older save layout's import builds event names
// from them, lower-cased.
VELMORA_DECLARE_ENUM_NAMES(CausalOutcome, VELMORA_CAUSAL_OUTCOME)
// Where in an audited action a record stands.
VELMORA_DECLARE_ENUM_NAMES(AuditStage, VELMORA_AUDIT_STAGE)
// How grave a record is; ordinary records are Information, rejected commands and grave world
// events Warning.
VELMORA_DECLARE_ENUM_NAMES(AuditSeverity, VELMORA_AUDIT_SEVERITY)
// Where the store keeps a record: durable records for the life of the store (old ones archived),
// diagnostic and frame records in rings that drop their oldest.
VELMORA_DECLARE_ENUM_NAMES(RecordTier, VELMORA_RECORD_TIER)
// The variant of a CauseOrigin; its name opens the origin text.
VELMORA_DECLARE_ENUM_NAMES(CauseOriginKind, VELMORA_CAUSE_ORIGIN_KIND)

// Which kind of producer made a record: a byte code with the seven valid values 0 to 6. The
// system writes 0, 4 and 5 for world commands by their origin, 1 for everything derived from the
// simulation, 4 for backend operations and 6 for records imported from an older save layout; 2
// and 3 are valid only in stored records. Only the codes with one meaning have names.
enum class RecordSource : uint8_t { Simulation = 1, Backend = 4, LegacyImport = 6 };
inline constexpr uint8_t RECORD_SOURCE_COUNT = 7;

// The total order of 32-bit floats: negative NaN lowest, then -inf up to -0.0, then +0.0 up to
// +inf, then positive NaN. Unlike <, it is a strict weak order with NaN present, so it may drive
// a sort, and it tells -0.0 from +0.0.
constexpr int32_t float_total_key(float f) {
  const auto bits = std::bit_cast<int32_t>(f);
  // Negative floats grow in magnitude as their bits grow: flipping all but the sign bit turns
  // their order around, so the key compares as a plain signed integer.
  return bits ^ ((bits >> 31) & 0x7FFFFFFF);
}
constexpr std::strong_ordering float_total_order(float a, float b) {
  return float_total_key(a) <=> float_total_key(b);
}

// What set a record off: the sequence number of a world command, or a text naming a control,
// a surface or a part of the system ("simulation", "backend"). UiControl and Surface are never
// produced by this system but are kept and ordered like the others.
struct CauseOrigin {
  std::variant<uint64_t, std::string, std::string, std::string> value;

  static CauseOrigin command(uint64_t seq) {
    return {decltype(value){std::in_place_index<0>, seq}};
  }
  static CauseOrigin ui_control(std::string text) {
    return {decltype(value){std::in_place_index<1>, std::move(text)}};
  }
  static CauseOrigin surface(std::string text) {
    return {decltype(value){std::in_place_index<2>, std::move(text)}};
  }
  static CauseOrigin subsystem(std::string text) {
    return {decltype(value){std::in_place_index<3>, std::move(text)}};
  }

  CauseOriginKind kind() const { return static_cast<CauseOriginKind>(value.index()); }

  friend bool operator==(const CauseOrigin&, const CauseOrigin&) = default;
  template <class V>
  void visit(V& v) {
    v(value);
  }
};

// The variant name and the payload in parentheses: Command(42), Subsystem("simulation"). A text
// payload is quoted, with a backslash before a double quote or backslash and control characters
// written as escapes, so texts that differ give different origin texts. A record's origins are
// ordered by the bytes of this text.
std::string origin_text(const CauseOrigin& origin);

// A measured reason. `value` is what the texts show beside the label; `threshold` is a reference
// level the producer may give (kept and saved, never shown); `weight` says how much it counts.
struct CausalFactor {
  std::string label;
  float value = 0.0f;
  std::optional<float> threshold;
  float weight = 0.0f;

  friend bool operator==(const CausalFactor&, const CausalFactor&) = default;
  template <class V>
  void visit(V& v) {
    v(label);
    v(value);
    v(threshold);
    v(weight);
  }
};

// The value of a named fact, by variant index: 0 Bool, 1 Signed, 2 Unsigned, 3 Float (64-bit),
// 4 Text. Backend log details use it too.
using FactValue = std::variant<bool, int64_t, uint64_t, double, std::string>;

struct CausalFact {
  std::string key;
  FactValue value;

  friend bool operator==(const CausalFact&, const CausalFact&) = default;
  template <class V>
  void visit(V& v) {
    v(key);
    v(value);
  }
};

// The wire form of a subject: the kind as an enumeration index, then the id.
struct SubjectForm {};

// The most elements any one list of a record may hold when it is read back. Nothing this system
// records comes near it (at most 16 factors, a few thousand related tiles for a command over a
// rectangle, a handful of causes, origins and facts), and it keeps a crafted history from making
// one record of a few bytes per element cost tens of bytes per element once built.
inline constexpr size_t MAX_RECORD_LIST = 65536;
// A list of a record: its count is refused past MAX_RECORD_LIST as soon as it is read.
inline constexpr sim::CountAtMost RECORD_LIST{MAX_RECORD_LIST};
// The related subjects, in the subject form, under the same bound.
inline constexpr sim::StoreColumn<SubjectForm> RELATED_LIST{MAX_RECORD_LIST, SubjectForm{}};

// A record as a producer hands it to the store: every field of CausalRecord but `seq`. The store
// numbers it, clamps `confidence` and orders and trims `factors`, `related` and `origins`.
struct CausalRecordDraft {
  uint64_t tick = 0;
  SubjectRef subject;
  CausalOutcome outcome = CausalOutcome::Action;
  std::vector<CausalFactor> factors;
  std::vector<uint64_t> causes;
  float confidence = 0.0f;
  std::vector<SubjectRef> related;
  std::vector<CauseOrigin> origins;
  RecordSource source = RecordSource::Simulation;
  AuditStage stage = AuditStage::Requested;
  AuditSeverity severity = AuditSeverity::Information;
  RecordTier tier = RecordTier::Durable;
  std::string event_name;
  std::vector<CausalFact> facts;
  std::optional<uint64_t> wall_clock_ms;
};

// A stored record. It owns all its texts and lists and is never changed once stored.
struct CausalRecord {
  uint64_t seq = 0;   // given by the store, from 1
  uint64_t tick = 0;  // world tick of what happened
  SubjectRef subject;
  CausalOutcome outcome = CausalOutcome::Action;
  std::vector<CausalFactor> factors;  // at most 16, heaviest first
  std::vector<uint64_t> causes;       // seqs of earlier records of the same store, as given
  float confidence = 0.0f;            // 0..1 (NaN kept)
  std::vector<SubjectRef> related;    // never `subject`, no duplicates, by kind then id
  std::vector<CauseOrigin> origins;   // no duplicates, by origin text
  RecordSource source = RecordSource::Simulation;
  AuditStage stage = AuditStage::Requested;
  AuditSeverity severity = AuditSeverity::Information;
  RecordTier tier = RecordTier::Durable;
  std::string event_name;  // dotted, e.g. "simulation.ant.activity_changed"
  std::vector<CausalFact> facts;
  std::optional<uint64_t> wall_clock_ms;  // Unix milliseconds, when the producer gives one

  // The subject followed by the related subjects in their stored order: what the store indexes
  // the record under.
  std::vector<SubjectRef> subjects() const;
  // A deep copy, for readers that keep a record beyond one read of the store.
  CausalRecord clone() const { return *this; }

  // Field by field; floats compare as floats, so a record holding a NaN equals no record.
  friend bool operator==(const CausalRecord&, const CausalRecord&) = default;

  template <class V>
  void visit(V& v) {
    v(seq);
    v(tick);
    v(subject, SubjectForm{});
    v(outcome, sim::IndexBelow{sim::enum_count<CausalOutcome>});
    v(factors, RECORD_LIST);
    v(causes, RECORD_LIST);
    v(confidence);
    v(related, RELATED_LIST);
    v(origins, RECORD_LIST);
    v(source, sim::IndexBelow{RECORD_SOURCE_COUNT});
    v(stage, sim::IndexBelow{sim::enum_count<AuditStage>});
    v(severity, sim::IndexBelow{sim::enum_count<AuditSeverity>});
    v(tier, sim::IndexBelow{sim::enum_count<RecordTier>});
    v(event_name);
    v(facts, RECORD_LIST);
    v(wall_clock_ms);
  }
};

// The fewest bytes a record's saved form takes: each field at its least, as a record made with
// no values holds them.
inline constexpr size_t LEAST_RECORD_BYTES = 20;

}  // namespace velmora::causality

namespace velmora::sim {

VELMORA_ENUM_COUNT(causality::CausalOutcome, causality::CausalOutcome_NAMES)
VELMORA_ENUM_COUNT(causality::AuditStage, causality::AuditStage_NAMES)
VELMORA_ENUM_COUNT(causality::AuditSeverity, causality::AuditSeverity_NAMES)
VELMORA_ENUM_COUNT(causality::RecordTier, causality::RecordTier_NAMES)
VELMORA_ENUM_COUNT(causality::CauseOriginKind, causality::CauseOriginKind_NAMES)
template <>
inline constexpr uint8_t enum_count<causality::RecordSource> = causality::RECORD_SOURCE_COUNT;

template <>
struct CompactFormCodec<records::SubjectRef, causality::SubjectForm> {
  static void write(CompactWriter& w, const records::SubjectRef& s, causality::SubjectForm) {
    compact_write(w, s.kind, IndexBelow{enum_count<records::SubjectKind>});
    w.write_unsigned(s.id);
  }
  static void read(CompactReader& r, records::SubjectRef& s, causality::SubjectForm) {
    compact_read(r, s.kind, IndexBelow{enum_count<records::SubjectKind>});
    s.id = r.read_unsigned<uint64_t>();
  }
};

}  // namespace velmora::sim
