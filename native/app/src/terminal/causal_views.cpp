/*
 * Answers two questions about a colony's causal history by reading its store and rendering a
 * terminal reply. why_subject and parse_outcome_filter turn typed input into the subject and
 * filter that why_view takes; why_view then picks the colony's store, looks up one record and
 * joins its factor texts into the body. A missing store and a missing record end in the same
 * warning reply. explain_view adds only the active colony's id before handing over to
 * explain_record.
 */
#include "causal_views.h"

#include <optional>
#include <string>

#include "causal_queries.h"
#include "causal_texts.h"
#include "message_keys.h"
#include "number_readers.h"

namespace velmora::app {
namespace {

namespace keys = localisation::keys;
using causality::CausalOutcome;
using command::TargetKind;
using localisation::Localiser;
using records::ReplySeverity;
using records::SubjectKind;
using records::SubjectRef;
using records::TerminalReply;

// Food, corpses and items share one numbering here, so food 7 and item 7 become the same subject.
// Ants and queens also fall to the default, but why_subject deals with them before it calls this.
std::optional<SubjectKind> numbered_kind(TargetKind kind) {
  switch (kind) {
    case TargetKind::Brood:
      return SubjectKind::Brood;
    case TargetKind::Food:
    case TargetKind::Corpse:
    case TargetKind::Item:
      return SubjectKind::Item;
    case TargetKind::Predator:
      return SubjectKind::Predator;
    default:
      return std::nullopt;
  }
}

// Several words may name one outcome, as "birth" and "eclosion" do. A word must be stored already
// folded, because parse_outcome_filter folds only the input: an entry with a capital or a "-"
// could never match.
struct OutcomeWord {
  std::string_view word;
  CausalOutcome outcome;
};

// Every word why accepts for an outcome, already in the "_" and lower-case form.
constexpr OutcomeWord OUTCOME_WORDS[] = {
    {"action", CausalOutcome::Action},
    {"ui", CausalOutcome::UiTransition},
    {"ui_transition", CausalOutcome::UiTransition},
    {"backend", CausalOutcome::BackendOperation},
    {"backend_operation", CausalOutcome::BackendOperation},
    {"diagnostic", CausalOutcome::Diagnostic},
    {"frame", CausalOutcome::FrameSample},
    {"frame_sample", CausalOutcome::FrameSample},
    {"command_applied", CausalOutcome::CommandApplied},
    {"command_rejected", CausalOutcome::CommandRejected},
    {"task_changed", CausalOutcome::TaskChanged},
    {"route_abandoned", CausalOutcome::RouteAbandoned},
    {"impaired", CausalOutcome::ConditionImpaired},
    {"condition_impaired", CausalOutcome::ConditionImpaired},
    {"recovered", CausalOutcome::ConditionRecovered},
    {"condition_recovered", CausalOutcome::ConditionRecovered},
    {"injury", CausalOutcome::Injury},
    {"death", CausalOutcome::Death},
    {"milestone", CausalOutcome::ColonyMilestone},
    {"colony_milestone", CausalOutcome::ColonyMilestone},
    {"birth", CausalOutcome::Eclosion},
    {"eclosion", CausalOutcome::Eclosion},
    {"predator_arrival", CausalOutcome::PredatorArrival},
    {"predator_departure", CausalOutcome::PredatorDeparture},
    {"predator_attack", CausalOutcome::PredatorAttack},
    {"predator_killed", CausalOutcome::PredatorKilled},
    {"colony_loss", CausalOutcome::ColonyExtinct},
    {"colony_extinct", CausalOutcome::ColonyExtinct},
    {"ecosystem_loss", CausalOutcome::EcosystemExtinct},
    {"ecosystem_extinct", CausalOutcome::EcosystemExtinct},
    {"weather", CausalOutcome::WeatherChanged},
    {"weather_changed", CausalOutcome::WeatherChanged},
    {"season", CausalOutcome::SeasonChanged},
    {"season_changed", CausalOutcome::SeasonChanged},
    {"granary_full", CausalOutcome::GranaryFull},
    {"granary_empty", CausalOutcome::GranaryEmpty},
    {"spoilage", CausalOutcome::FoodSpoiled},
    {"food_spoiled", CausalOutcome::FoodSpoiled},
};

TerminalReply why_history_unavailable(const Localiser& localiser) {
  TerminalReply reply;
  reply.title = localiser.translate(keys::TERMINAL_WHY_HISTORY_UNAVAILABLE.key);
  reply.body = localiser.translate(keys::TERMINAL_WHY_HISTORY_UNAVAILABLE_BODY.key);
  reply.severity = ReplySeverity::Warning;
  return reply;
}

}  // namespace

Result<SubjectRef, WhySubjectError> why_subject(const command::Subject& subject) {
  // The casts come before the multiplication so that the sum is formed in 64 bits. Tile x 3, y 2
  // gives 3 + 2 * 65536 = 131075.
  if (const auto* tile = subject.tile())
    return SubjectRef{SubjectKind::Tile,
                      static_cast<uint64_t>(tile->x) + static_cast<uint64_t>(tile->y) * 65536u};
  const auto* entity = subject.entity();
  // A subject that is neither a tile nor an entity ends here, before the kind is read through the
  // pointer.
  if (entity == nullptr) return Fail{WhySubjectError::Unavailable};
  if (entity->kind == TargetKind::Ant || entity->kind == TargetKind::Queen) {
    const auto id = command::parse_entity_id(entity->id);
    if (!id) return Fail{WhySubjectError::Unreadable};
    // The cast must precede the shift, since shifting a 32-bit value by 32 is undefined.
    // Generation 2, index 5 gives 2 * 4294967296 + 5 = 8589934597, so a reused index with a new
    // generation is a different subject.
    return SubjectRef{SubjectKind::Ant, (static_cast<uint64_t>(id->generation) << 32) | id->index};
  }
  // Wider than the 32-bit ids of a frame: history may name any id a save has carried.
  if (const auto kind = numbered_kind(entity->kind)) {
    const auto number = command::parse_u64_text(entity->id);
    if (!number) return Fail{WhySubjectError::Unreadable};
    return SubjectRef{*kind, *number};
  }
  return Fail{WhySubjectError::Unavailable};
}

// An unlisted word gives the same empty result as no word, so a caller that must tell a typo from
// an absent filter has to check the word itself. "Predator-Killed" folds to "predator_killed" and
// gives PredatorKilled.
std::optional<causality::CausalOutcome> parse_outcome_filter(std::string_view word) {
  if (word.empty()) return std::nullopt;
  std::string folded(word);
  for (char& ch : folded) {
    if (ch == '-') ch = '_';
    // Plain range tests keep the folding independent of the locale and leave bytes outside A to Z
    // as they are.
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  for (const OutcomeWord& entry : OUTCOME_WORDS) {
    if (entry.word == folded) return entry.outcome;
  }
  return std::nullopt;
}

TerminalReply why_view(const SubjectRef& subject,
                       std::optional<causality::CausalOutcome> outcome_filter, uint64_t at_tick,
                       uint32_t colony_id, const CausalStoresView& stores,
                       const Localiser& localiser) {
  // The colony is the caller's choice and need not be the active one, unlike in explain_view.
  const causality::CausalStore* store = causal_store_for(stores, colony_id);
  if (store == nullptr) return why_history_unavailable(localiser);
  // The answer's record is read in place and rendered from there, never copied: a restored
  // record may hold lists of any length.
  const causality::WhyAnswer answer =
      causality::latest_for_subject(*store, causality::WhyQuery{subject, at_tick, outcome_filter});
  const causality::CausalRecord* record = answer.record();
  if (record == nullptr) return why_history_unavailable(localiser);

  TerminalReply reply;
  std::string factors;
  const std::string_view separator = localiser.translate(keys::COMMON_DETAIL_SEPARATOR.key);
  // The separator goes in front of each factor but the first, so one factor stands alone and a
  // record without factors puts an empty text into the body.
  for (size_t i = 0; i < record->factors.size(); ++i) {
    if (i > 0) factors += separator;
    factors += format_causal_factor(localiser, record->factors[i].label, record->factors[i].value);
  }
  reply.title = localiser.translate_with(keys::TERMINAL_WHY_TITLE.key,
                                         {{"outcome", outcome_text(localiser, record->outcome)}});
  reply.body = localiser.translate_with(
      keys::TERMINAL_WHY_BODY.key, {{"id", std::to_string(record->seq)}, {"factors", factors}});
  reply.severity = ReplySeverity::Success;
  return reply;
}

TerminalReply explain_view(const command::ExplainCommand& command, const CausalStoresView& stores,
                           const Localiser& localiser) {
  return explain_record(command.record, stores.active_colony_id, stores, localiser);
}

}  // namespace velmora::app
