#pragma once
// The two causal questions of the terminal: why (the newest retained record about a subject)
// and explain (a record and its causes). Both only read the colony's retained history and never
// invent any.

#include <cstdint>
#include <optional>
#include <string_view>

#include "causal_record.h"
#include "explain.h"
#include "localiser.h"
#include "result.h"
#include "subject.h"
#include "subject_ref.h"
#include "terminal_command.h"
#include "terminal_reply.h"

namespace velmora::app {

enum class WhySubjectError : uint8_t {
  Unavailable,  // a chamber, an entity, any other kind or a bare word: history has no such subject
  Unreadable,   // the id does not read as its kind requires: why gives no answer at all
};

// The subject why asks about: an ant or queen by generation and index (generation in the high
// 32 bits), a brood, food, corpse, item or predator by an unsigned 64-bit decimal with an
// optional "+", a tile as x + y * 65,536.
Result<records::SubjectRef, WhySubjectError> why_subject(const command::Subject& subject);

// The causal outcome an outcome word of why names ("-" read as "_", ASCII case ignored), or none
// (any outcome) for an empty or unlisted word.
std::optional<causality::CausalOutcome> parse_outcome_filter(std::string_view word);

// The newest record of the colony's store that names `subject`, lies at or before `at_tick` (the
// world's current tick) and has the outcome `outcome_filter` (none: any outcome of the simulation
// and of world commands). Always answers; no canonical text.
records::TerminalReply why_view(const records::SubjectRef& subject,
                                std::optional<causality::CausalOutcome> outcome_filter,
                                uint64_t at_tick, uint32_t colony_id,
                                const CausalStoresView& stores,
                                const localisation::Localiser& localiser);

// The explain command over the active colony's history.
records::TerminalReply explain_view(const command::ExplainCommand& command,
                                    const CausalStoresView& stores,
                                    const localisation::Localiser& localiser);

}  // namespace velmora::app
