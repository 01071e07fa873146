/*
 * Answers an explain request by turning an id typed as text into a tree of causes and the tree
 * into indented lines. explain_record reads the id, picks the colony's store, has
 * causality::cause_tree build the nodes and passes the root to format_explain_tree, which appends
 * parent lines before child lines to one shared vector. A colony without a store and a record that
 * is not held both end as a root of kind Missing, so they share one line format and one warning
 * title. The stores are only read.
 */
#include "explain.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "causal_queries.h"
#include "causal_texts.h"
#include "message_keys.h"
#include "reply_text.h"

namespace velmora::app {

namespace {

namespace keys = localisation::keys;
using causality::CauseNode;
using localisation::Localiser;
using records::ReplySeverity;
using records::TerminalReply;

// Indentation stops growing at this depth, where the explain tree stops too.
constexpr uint64_t MAX_INDENT_LEVELS = 6;

// An optional "+" and then decimal digits only: no sign, space or other character, and nothing
// above 2^64 - 1. from_chars reads the digits and reports overflow; the digit check keeps out
// what it would read past or stop at.
std::optional<uint64_t> parse_record_id(std::string_view argument) {
  std::string_view digits = argument;
  // Only one plus is dropped: "+42" reads as 42, while "++42" still holds a plus and fails the
  // digit check.
  if (digits.starts_with('+')) digits.remove_prefix(1);
  // all_of is true for an empty range, so an empty argument or a lone "+" has to be turned away
  // before the digit check.
  if (digits.empty()) return std::nullopt;
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  uint64_t value = 0;
  // Leading zeros are accepted, so "007" reads as 7. 18446744073709551615 still fits, and one more
  // makes from_chars report an error.
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

}  // namespace

const causality::CausalStore* causal_store_for(const CausalStoresView& stores, uint32_t colony_id) {
  // The active colony is answered from the active pointer even when that is null; the dormant map
  // is not tried for it.
  if (colony_id == stores.active_colony_id) return stores.active;
  if (stores.dormant == nullptr) return nullptr;
  const auto it = stores.dormant->find(colony_id);
  // The result points into the dormant map, so it must not be kept beyond the life of that map
  // entry.
  return it == stores.dormant->end() ? nullptr : &it->second;
}

void format_explain_tree(const CauseNode& node, uint64_t depth, std::vector<std::string>& lines,
                         const Localiser& localiser) {
  // Depth 3 gives 6 spaces; depth 6 and anything deeper give 12.
  const std::string indent(2 * std::min(depth, MAX_INDENT_LEVELS), ' ');
  const std::string id = std::to_string(node.seq);
  // Missing and Truncated nodes print their id and return here, before the record pointer is read
  // and without visiting children.
  switch (node.kind) {
    case CauseNode::Kind::Missing:
      lines.push_back(localiser.translate_with(keys::TERMINAL_EXPLAIN_MISSING.key,
                                               {{"indent", indent}, {"id", id}}));
      return;
    case CauseNode::Kind::Truncated:
      lines.push_back(localiser.translate_with(keys::TERMINAL_EXPLAIN_TRUNCATED.key,
                                               {{"indent", indent}, {"id", id}}));
      return;
    case CauseNode::Kind::Record:
      break;
  }
  // Whoever builds a Record node must have set its record pointer, which is followed without a
  // check.
  const causality::CausalRecord& record = *node.record;
  std::string joined;
  const std::string_view separator = localiser.translate(keys::COMMON_LIST_SEPARATOR.key);
  for (size_t i = 0; i < record.factors.size(); ++i) {
    if (i > 0) joined += separator;
    joined += format_causal_factor(localiser, record.factors[i].label, record.factors[i].value);
  }
  // The factors enter the line as a finished fragment, left empty for a record that has none, so
  // no bare factors label is printed.
  const std::string factors =
      joined.empty()
          ? std::string()
          : localiser.translate_with(keys::TERMINAL_EXPLAIN_FACTORS.key, {{"factors", joined}});
  lines.push_back(localiser.translate_with(keys::TERMINAL_EXPLAIN_RECORD.key,
                                           {{"indent", indent},
                                            {"id", std::to_string(record.seq)},
                                            {"outcome", outcome_text(localiser, record.outcome)},
                                            {"stage", stage_text(localiser, record.stage)},
                                            {"tick", std::to_string(record.tick)},
                                            {"factors", factors}}));
  for (const CauseNode& child : node.children) {
    format_explain_tree(child, depth + 1, lines, localiser);
  }
}

TerminalReply explain_record(std::string_view argument, uint32_t colony_id,
                             const CausalStoresView& stores, const Localiser& localiser) {
  TerminalReply reply;
  // Set before the id is read, so a rejected request carries its canonical text too.
  reply.canonical = "explain " + std::string(argument);
  const std::optional<uint64_t> id = parse_record_id(argument);
  if (!id) {
    reply.title = localiser.translate(keys::TERMINAL_EXPLAIN_REJECTED.key);
    reply.body = localiser.translate(keys::TERMINAL_EXPLAIN_REJECTED_BODY.key);
    reply.severity = ReplySeverity::Error;
    return reply;
  }

  // Preset to the answer for a colony without a store, so the formatter has a node with the
  // requested id to print.
  CauseNode root;
  root.kind = CauseNode::Kind::Missing;
  root.seq = *id;
  if (const causality::CausalStore* store = causal_store_for(stores, colony_id)) {
    std::vector<uint64_t> path;
    root = causality::cause_tree(*store, *id, causality::EXPLAIN_DEPTH, path);
  }
  std::vector<std::string> lines;
  format_explain_tree(root, 0, lines, localiser);
  reply.body = join_lines(lines);
  // Only the root decides title and severity: a tree whose deeper causes are missing is still
  // informational.
  if (root.kind == CauseNode::Kind::Missing) {
    reply.title = localiser.translate(keys::TERMINAL_WHY_HISTORY_UNAVAILABLE.key);
    reply.severity = ReplySeverity::Warning;
  } else {
    reply.title =
        localiser.translate_with(keys::TERMINAL_EXPLAIN_TREE.key, {{"id", std::to_string(*id)}});
    reply.severity = ReplySeverity::Informational;
  }
  return reply;
}

}  // namespace velmora::app
