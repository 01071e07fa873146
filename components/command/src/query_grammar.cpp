// query <family> [where <field> <op> <value> [and ...]] [| <stage> [<argument>]]...
// Field words are decided by the query field catalogue alone; no world state is read.

#include "query_grammar.h"

#include <vector>

#include "ascii_text.h"
#include "canonical_text.h"
#include "number_readers.h"
#include "query_fields.h"
#include "token_access.h"
#include "verb_grammars.h"

namespace velmora::command {
namespace {

using K = CommandErrorKind;

// Written by parse_query for the family words "alate" and "alates", and read back by
// parse_predicates from canonical text, so both routes build the same KindTag.
constexpr std::string_view ALATE_TAG = "alate";
constexpr std::string_view FAMILY_EXAMPLE = "query ants where energy < 20% | limit 20";
constexpr std::string_view PREDICATE_EXAMPLE = "query ants where energy < 20%";
constexpr std::string_view PIPELINE_EXAMPLE = "query ants | limit 20";
// These words only fill the expected values of family errors. What is accepted is decided by
// subject_kind and the queryable test in parse_query, so a word added here alone would be offered
// and still refused.
constexpr std::string_view FAMILY_WORDS[] = {"ants",  "brood",   "food",  "predators",
                                             "items", "corpses", "alates"};

bool is_keyword(const Token* token, std::string_view keyword) {
  // Only a bare word is a keyword: a quoted "where" or "and" is a value, never syntax.
  return token != nullptr && token->kind == TokenKind::Word && ascii_iequals(token->text, keyword);
}

// Like is_keyword, takes null as "no match", which lets the parsers look ahead past the last token
// without a separate end check.
bool is_kind(const Token* token, TokenKind kind) { return token != nullptr && token->kind == kind; }

// Supplies the expected values of field errors. The catalogue is looked up by family word and not
// by TargetKind, so the kind first goes through query_family_name.
std::vector<std::string_view> catalogue_names(TargetKind family, std::string_view usage) {
  std::vector<std::string_view> names;
  for (const QueryField& f : query_field_catalogue(query_family_name(family), usage))
    names.push_back(f.name);
  return names;
}

// A percentage arrives in two forms. For 20% the sign is a token of its own and percent_sign is
// true; for a quoted "20%" the sign is still inside the text. Both give Percent{20}. An empty
// result means a percent sign with no readable number before it; without a sign the read cannot
// fail, since whatever is not a number becomes Text.
std::optional<QueryValue> read_value(std::string_view text, bool percent_sign) {
  if (text.ends_with('%')) {
    // Only a quoted value can end in a percent sign; the lexer splits it off a word.
    const auto number = parse_decimal_f32(text.substr(0, text.size() - 1));
    if (!number) return std::nullopt;
    return QueryValue{QueryValue::Percent{*number}};
  }
  const auto number = parse_decimal_f32(text);
  if (percent_sign) {
    if (!number) return std::nullopt;
    return QueryValue{QueryValue::Percent{*number}};
  }
  // Only the text is passed in, not the token kind, so a quoted "12" becomes a Number just as a
  // bare 12 does.
  if (number) return QueryValue{QueryValue::Number{*number}};
  return QueryValue{QueryValue::Text{std::string(text)}};
}

// Reads the predicates of a where clause from token i on; returns the index of the first token
// after the clause, where the pipeline must start.
Result<size_t, CommandError> parse_predicates(const TokenList& tokens, size_t i, QuerySpec& query) {
  // Each turn reads one predicate and goes round again only after an "and". In "query ants where
  // energy < 20% and age > 3" the first turn starts at token 3, takes field, operator, number and
  // percent sign, finds "and" at token 7 and starts the next turn at token 8.
  while (true) {
    const Token* field_token = token_at(tokens, i);
    // This covers the dangling "and" and also a "where" with nothing after it: "query ants where |
    // count" parses with no predicates.
    if (field_token == nullptr || field_token->kind == TokenKind::Pipe) return i;
    if (!is_word(field_token))
      return Fail{argument_error(tokens, i, K::predicate_expected, "predicate field expected",
                                 {"energy", "age"}, PREDICATE_EXAMPLE)};

    // The canonical text of an alate query writes its tag as the first predicate of the item
    // family, so that word, there only, reads back as the tag.
    if (query.family == TargetKind::Item && query.predicates.empty() &&
        is_keyword(field_token, ALATE_TAG)) {
      // The tag takes no operator or value, so one token is the whole predicate. If parse_query
      // has already added the tag for an alate family word, predicates is not empty and a typed
      // "alate" goes to the field lookup instead.
      query.predicates.push_back(QueryPredicate{QueryPredicate::KindTag{std::string(ALATE_TAG)}});
      ++i;
    } else {
      // An absent usage selects the fields allowed in a where clause. The result is the canonical
      // name, so aliases and case differences are gone before the predicate is stored.
      const auto field = resolve_query_field(query.family, std::nullopt, field_token->text);
      if (!field)
        return Fail{argument_error(tokens, i, K::invalid_argument,
                                   "this field is not available for that subject family",
                                   catalogue_names(query.family, ""), PREDICATE_EXAMPLE)};

      const Token* op_token = token_at(tokens, i + 1);
      CompareOp op = CompareOp::Eq;
      // j is the index of the value. An operator of one token leaves it at i + 2; "<=" and ">="
      // arrive as two tokens and move it on by one. For "energy >= 5" with the field at 3, ">" is
      // at 4, "=" at 5 and the value at 6.
      size_t j = i + 2;
      if (is_kind(op_token, TokenKind::Equals)) {
        op = CompareOp::Eq;
      } else if (is_kind(op_token, TokenKind::Greater) || is_kind(op_token, TokenKind::Less)) {
        const bool greater = op_token->kind == TokenKind::Greater;
        // The "=" counts only after the angle sign. In "=>" the Equals token is already the whole
        // operator, and the ">" after it is then refused where the value should be.
        const bool or_equal = is_kind(token_at(tokens, i + 2), TokenKind::Equals);
        op = greater ? (or_equal ? CompareOp::Ge : CompareOp::Gt)
                     : (or_equal ? CompareOp::Le : CompareOp::Lt);
        if (or_equal) ++j;
      } else {
        return Fail{argument_error(tokens, i + 1, K::predicate_expected,
                                   "comparison operator expected", {"<", "<=", ">", ">=", "="},
                                   PREDICATE_EXAMPLE)};
      }

      const Token* value_token = token_at(tokens, j);
      if (!is_word(value_token))
        return Fail{missing_argument_error(tokens, j, {"<value>"}, PREDICATE_EXAMPLE)};
      const bool percent_sign = is_kind(token_at(tokens, j + 1), TokenKind::Percent);
      // The index of the last token of this predicate, with the percent sign included when there
      // is one. It places the percentage error and fixes where the next read starts.
      const size_t last = percent_sign ? j + 1 : j;
      auto value = read_value(value_token->text, percent_sign);
      if (!value)
        return Fail{argument_error(tokens, last, K::invalid_argument, "invalid percentage", {"20%"},
                                   PREDICATE_EXAMPLE)};
      query.predicates.push_back(
          QueryPredicate{QueryPredicate::Comparison{std::string(*field), op, std::move(*value)}});
      i = last + 1;
    }

    // A dangling "and" before the pipeline or the end is accepted.
    if (!is_keyword(token_at(tokens, i), "and")) return i;
    ++i;
  }
}

// Consumes every token from i to the end or fails, so parse_query needs no end check of its own.
// Tokens the where clause left over also end up here: "query ants energy" fails at token 2 because
// a pipe was due. Stages are kept in typed order, and neither repeats nor combinations are
// checked.
Result<Unit, CommandError> parse_pipeline(const TokenList& tokens, size_t i, QuerySpec& query) {
  while (token_at(tokens, i) != nullptr) {
    if (!is_kind(token_at(tokens, i), TokenKind::Pipe))
      return Fail{argument_error(tokens, i, K::unexpected_token, "pipeline must start with `|`",
                                 {"|"}, PIPELINE_EXAMPLE)};
    const Token* name_token = token_at(tokens, i + 1);
    if (!is_word(name_token))
      return Fail{stage_missing_argument_error(tokens, i + 1, {"sort", "limit", "count", "chart"},
                                               PIPELINE_EXAMPLE)};
    const std::string name = ascii_lower(name_token->text);
    // For a stage without an argument this is already the start of the next stage. In "query ants
    // | count 5" the 5 is therefore reported as a missing pipe, not as a bad argument.
    const size_t argument = i + 2;

    if (name == "count") {
      query.stages.push_back(PipelineStage{PipelineStage::Count{}});
      i = argument;
    } else if (name == "pin") {
      query.stages.push_back(PipelineStage{PipelineStage::Pin{}});
      i = argument;
    } else if (name == "chart") {
      // The family is fixed before any stage is read, so a chart of another family is refused
      // while parsing. The error points at the stage name, since there is no argument to blame.
      if (query.family != TargetKind::Ant)
        return Fail{argument_error(
            tokens, i + 1, K::invalid_argument, "energy distribution charts apply to ant queries",
            {"sort", "limit", "group", "count", "pin"}, "query ants | chart")};
      query.stages.push_back(PipelineStage{PipelineStage::Chart{}});
      i = argument;
    } else if (name == "sort" || name == "group") {
      // Sort and group share a branch because the stage name is itself the usage word that selects
      // their field catalogue. A field may thus be valid for one and not for the other.
      const bool sort = name == "sort";
      const std::string_view example =
          sort ? "query ants | sort energy" : "query ants | group role";
      const Token* field_token = token_at(tokens, argument);
      if (!is_word(field_token))
        return Fail{stage_missing_argument_error(tokens, argument, {"field"}, example)};
      const auto field = resolve_query_field(query.family, name, field_token->text);
      if (!field)
        return Fail{argument_error(tokens, argument, K::invalid_argument,
                                   sort ? "this sort field is not available for that subject family"
                                        : "this grouping is not available for that subject family",
                                   catalogue_names(query.family, name), example)};
      if (sort)
        query.stages.push_back(PipelineStage{PipelineStage::Sort{std::string(*field)}});
      else
        query.stages.push_back(PipelineStage{PipelineStage::Group{std::string(*field)}});
      i = argument + 1;
    } else if (name == "limit") {
      const auto count = parse_u32_token(token_at(tokens, argument));
      // Zero is refused together with unreadable counts, so a Limit stage built by this parser has
      // a count of at least 1.
      if (!count || *count == 0)
        return Fail{argument_error(tokens, argument, K::invalid_argument,
                                   "limit requires a positive integer", {"20"}, PIPELINE_EXAMPLE)};
      // Built in place: copying a variant whose other alternatives own strings trips a false
      // uninitialised-read warning in GCC 12.
      query.stages.emplace_back().form.emplace<PipelineStage::Limit>(*count);
      i = argument + 1;
    } else {
      return Fail{argument_error(tokens, i + 1, K::invalid_argument, "unknown pipeline stage",
                                 {"sort", "limit", "count"}, PIPELINE_EXAMPLE)};
    }
  }
  return Unit{};
}

// The inverse of the operator reading in parse_predicates; the two must change together, or a
// formatted query no longer parses to the same comparison.
std::string_view op_text(CompareOp op) {
  switch (op) {
    case CompareOp::Lt:
      return "<";
    case CompareOp::Le:
      return "<=";
    case CompareOp::Eq:
      return "=";
    case CompareOp::Ge:
      return ">=";
    case CompareOp::Gt:
      return ">";
  }
  // Reached when op holds none of the values above.
  return "=";
}

std::string value_text(const QueryValue& value) {
  if (const auto* n = std::get_if<QueryValue::Number>(&value.form)) return format_rate(n->value);
  if (const auto* p = std::get_if<QueryValue::Percent>(&value.form))
    return format_rate(p->value) + "%";
  // The last alternative is fetched without a test, so a new value form would throw
  // std::bad_variant_access here until it gets a branch of its own.
  return canonical_word(std::get<QueryValue::Text>(value.form).text);
}

std::string stage_text(const PipelineStage& stage) {
  if (const auto* sort = std::get_if<PipelineStage::Sort>(&stage.form))
    return "sort " + sort->field;
  if (const auto* limit = std::get_if<PipelineStage::Limit>(&stage.form))
    return "limit " + std::to_string(limit->count);
  if (const auto* group = std::get_if<PipelineStage::Group>(&stage.form))
    return "group " + group->field;
  if (std::holds_alternative<PipelineStage::Count>(stage.form)) return "count";
  if (std::holds_alternative<PipelineStage::Chart>(stage.form)) return "chart";
  // Pin is what remains after the tests above. A new stage needs its own test before this line, or
  // it would be written as "pin".
  return "pin";
}

}  // namespace

// Token 0 is the verb and token 1 the family. In "query ants where energy < 20% | limit 20" the
// predicates are read from token 3, parse_predicates returns 7, the index of the pipe, and
// parse_pipeline runs from there to the end. Both helpers append to the same QuerySpec, which is
// dropped if either fails.
Result<TerminalCommand, CommandError> parse_query(const TokenList& tokens) {
  const Token* family_token = token_at(tokens, 1);
  if (!is_word(family_token))
    return Fail{missing_argument_error(tokens, 1, FAMILY_WORDS, FAMILY_EXAMPLE)};
  const std::string family_word = ascii_lower(family_token->text);
  const TargetKind family = subject_kind(family_word);
  // TargetKind also covers subjects that have no query fields, such as chamber and queen. Refusing
  // them here gives an error about the family rather than one about a field.
  const bool queryable = family == TargetKind::Ant || family == TargetKind::Brood ||
                         family == TargetKind::Food || family == TargetKind::Corpse ||
                         family == TargetKind::Predator || family == TargetKind::Item;
  if (!queryable)
    return Fail{argument_error(tokens, 1, K::invalid_argument,
                               "this subject family cannot be queried", FAMILY_WORDS,
                               FAMILY_EXAMPLE)};

  QuerySpec query;
  query.family = family;
  // The family alone does not say that only alates were asked for, so the tag records it. It must
  // be added before the where clause is read: format_query then writes it first, the one position
  // where parse_predicates reads it back.
  if (family_word == "alate" || family_word == "alates")
    query.predicates.push_back(QueryPredicate{QueryPredicate::KindTag{std::string(ALATE_TAG)}});

  // Without a where clause the pipeline must start right after the family, at token 2.
  size_t i = 2;
  if (is_keyword(token_at(tokens, 2), "where")) {
    auto next = parse_predicates(tokens, 3, query);
    if (!next) return Fail{next.error()};
    i = *next;
  }
  if (auto done = parse_pipeline(tokens, i, query); !done) return Fail{done.error()};
  return TerminalCommand{QueryCommand{std::move(query)}};
}

// The result is both rendered text and the lookup word in catalogue_names. It must stay a word
// query_field_catalogue knows, or field errors would list no expected names.
std::string_view query_family_name(TargetKind family) {
  return family == TargetKind::Ant ? "ants" : target_kind_name(family);
}

std::vector<std::string> format_predicates(const std::vector<QueryPredicate>& predicates) {
  std::vector<std::string> texts;
  texts.reserve(predicates.size());
  for (const QueryPredicate& p : predicates) {
    if (const auto* tag = std::get_if<QueryPredicate::KindTag>(&p.form)) {
      // A tag is written as a lone word without an operator, the form parse_predicates expects for
      // it.
      texts.push_back(canonical_word(tag->tag));
      continue;
    }
    const auto& c = std::get<QueryPredicate::Comparison>(p.form);
    // The field is already canonical and is written as it is; only a text value may need quoting,
    // which value_text leaves to canonical_word.
    texts.push_back(c.field + " " + std::string(op_text(c.op)) + " " + value_text(c.value));
  }
  return texts;
}

std::string format_query(const QuerySpec& query) {
  std::string out = "query " + std::string(query_family_name(query.family));
  const std::vector<std::string> predicates = format_predicates(query.predicates);
  // The first predicate brings the "where" with it, so a query without predicates goes straight
  // from the family to its stages, as in "query ants | limit 20".
  for (size_t k = 0; k < predicates.size(); ++k)
    out += (k == 0 ? " where " : " and ") + predicates[k];
  for (const PipelineStage& stage : query.stages) out += " | " + stage_text(stage);
  return out;
}

}  // namespace velmora::command
