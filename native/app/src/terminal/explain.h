#pragma once
// The explain answer: a retained causal record with the records that caused it, as one indented
// line per record, oldest causes deepest.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "causal_queries.h"
#include "causal_store.h"
#include "localiser.h"
#include "terminal_reply.h"

namespace velmora::app {

// The causal stores explain may read: the active colony's and each dormant colony's by id.
struct CausalStoresView {
  uint32_t active_colony_id = 0;
  const causality::CausalStore* active = nullptr;
  const std::map<uint32_t, causality::CausalStore>* dormant = nullptr;
};

// The store holding `colony_id`'s history: the active store for the active colony, else that
// colony's dormant store; none when the view holds none for it.
const causality::CausalStore* causal_store_for(const CausalStoresView& stores, uint32_t colony_id);

// Appends the node's line, indented two spaces per level up to six, then its children's
// subtrees in order. Numbers are plain digits, never grouped.
void format_explain_tree(const causality::CauseNode& node, uint64_t depth,
                         std::vector<std::string>& lines, const localisation::Localiser& localiser);

// Answers "explain <argument>" for the colony: the argument is an optional "+" and ASCII digits
// only, at most 2^64 - 1, else the request is rejected. A record the colony's store does not hold
// answers as missing from retained history. The canonical text keeps the argument as typed.
records::TerminalReply explain_record(std::string_view argument, uint32_t colony_id,
                                      const CausalStoresView& stores,
                                      const localisation::Localiser& localiser);

}  // namespace velmora::app
