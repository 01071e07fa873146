#pragma once
// The canonical text of a query. Its parser, parse_query, is declared with the other verb
// grammars.

#include <string>
#include <string_view>
#include <vector>

#include "terminal_command.h"

namespace velmora::command {

// The family word a query renders with: "ants" for ants, the singular kind name otherwise.
std::string_view query_family_name(TargetKind family);

// One text per predicate: "field op value" for a comparison (numbers and percentages with three
// decimals at most, a text bare only when it reads back as one word), the tag for a kind tag.
std::vector<std::string> format_predicates(const std::vector<QueryPredicate>& predicates);

// "query <family>[ where <predicate>[ and <predicate>...]][ | <stage>...]". The alate tag renders
// as the first predicate of an item query, which the parser reads back as the same tag.
std::string format_query(const QuerySpec& query);

}  // namespace velmora::command
