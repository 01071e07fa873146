/*
 * Finds the text of a message key and fills in its placeholders. The methods that take arguments
 * run in two steps: translate picks a text as a view, then substitute copies it into a new string
 * with the values put in. The plural methods add a step in front, which turns a stem and a count
 * into a full key. The constructor checks the current index once, and the lookups then index the
 * catalogue list without checking again.
 */
#include "localiser.h"

#include "builtin_catalogue.h"
#include "fatal.h"
#include "message_keys.h"
#include "plural_rules.h"

namespace velmora::localisation {

namespace {

// Returns a pointer into the catalogue's own map, or null when the key is absent. An entry with
// empty text still gives a non-null pointer, so it counts as found and stops the fallback in
// translate.
const std::string* find_message(const LocaleCatalogue& catalogue, std::string_view key) {
  const auto it = catalogue.messages.find(key);
  return it == catalogue.messages.end() ? nullptr : &it->second;
}

// One left-to-right pass over the template. The name is everything between a "{" and the next
// "}", braces and spaces included; there is no escape form.
template <typename Arg>
std::string substitute(std::string_view text, std::span<const Arg> args) {
  std::string out;
  // The template's length is a starting guess: the string grows by itself when the values are
  // longer than their placeholders.
  out.reserve(text.size());
  size_t pos = 0;
  while (true) {
    const size_t open = text.find('{', pos);
    // No further "{": the rest of the text is copied as it is. When the text ends with a
    // placeholder, pos equals its size here, which substr accepts and answers with an empty view.
    if (open == std::string_view::npos) {
      out.append(text.substr(pos));
      return out;
    }
    out.append(text.substr(pos, open - pos));
    const size_t close = text.find('}', open + 1);
    // A "{" that is never closed is plain text, so everything from it onwards is kept. With n = 5,
    // "{n} of {m" gives "5 of {m".
    if (close == std::string_view::npos) {
      out.append(text.substr(open));
      return out;
    }
    // The name runs from the first "{" found, so an inner "{" becomes part of it: "{a{b}" asks for
    // an argument called "a{b". "{}" asks for one with an empty name.
    const std::string_view name = text.substr(open + 1, close - open - 1);
    const Arg* found = nullptr;
    for (const Arg& arg : args) {
      if (arg.name == name) {
        found = &arg;
        break;
      }
    }
    if (found != nullptr)
      out.append(found->value);
    else
      out.append(text.substr(open, close - open + 1));
    // Scanning goes on after the "}" in the template, not in the output. A value such as "{x}" is
    // therefore written out literally, even if an argument x exists.
    pos = close + 1;
  }
}

}  // namespace

Localiser::Localiser(std::vector<LocaleCatalogue> locales, std::vector<std::string> diagnostics,
                     size_t current)
    : locales_(std::move(locales)), diagnostics_(std::move(diagnostics)), current_(current) {
  // The check reads the members, because the parameters have already been moved from at this
  // point. The emptiness test comes first to state the rule, though an empty list would also fail
  // the range test, as no index is below 0.
  if (locales_.empty() || current_ >= locales_.size())
    fatal("localiser current catalogue is in range");
}

Localiser Localiser::builtin() { return Localiser({builtin_catalogue()}, {}, 0); }

std::string_view Localiser::translate(std::string_view key) const {
  if (const std::string* text = find_message(locales_[current_], key)) return *text;
  // When the current catalogue is the one at index 0, a second search would only repeat the miss,
  // so it is skipped.
  if (current_ != 0)
    if (const std::string* text = find_message(locales_[0], key)) return *text;
  return key;
}

std::string Localiser::translate_with(std::string_view key,
                                      std::span<const MessageArg> args) const {
  return substitute(translate(key), args);
}

std::string Localiser::translate_owned_args(std::string_view key,
                                            std::span<const OwnedMessageArg> args) const {
  return substitute(translate(key), args);
}

namespace {

// The category comes from the current catalogue's rule. If translate then falls back to index 0,
// it searches there for this same finished key; the category is not worked out again under that
// catalogue's own rule.
std::string plural_key(const LocaleCatalogue& current, std::string_view stem, uint64_t count) {
  std::string key(stem);
  key += '.';
  key += category_word(plural_category(current.plural_rule, count));
  return key;
}

}  // namespace

std::string Localiser::translate_plural(std::string_view stem, uint64_t count,
                                        std::span<const MessageArg> args) const {
  // The key needs a named variable: translate may return a view into it when no catalogue has the
  // text, and a temporary string would select the deleted overload. The view is used up by
  // substitute before the variable goes out of scope.
  const std::string key = plural_key(current_catalogue(), stem, count);
  return substitute(translate(key), args);
}

std::string Localiser::translate_plural(std::string_view stem, uint64_t count,
                                        std::span<const OwnedMessageArg> args) const {
  const std::string key = plural_key(current_catalogue(), stem, count);
  return substitute(translate(key), args);
}

// Ids are compared exactly, so a different spelling or letter case gets the unknown-species text.
// The result is a copy and does not depend on the lifetime of the localiser.
std::string species_display_name(const Localiser& localiser, std::string_view species_id) {
  const keys::MessageKey& key = species_id == "lasius-niger"
                                    ? keys::WIZARD_SPECIES_LASIUS_NIGER
                                    : keys::TERMINAL_INSPECT_UNKNOWN_SPECIES;
  return std::string(localiser.translate(key.key));
}

}  // namespace velmora::localisation
