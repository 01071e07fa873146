#pragma once
// The Localiser turns a message key and named arguments into text of the current locale, picks
// plural forms, and writes numbers and temperatures in the locale's format.
//
// Lookup falls back from the current catalogue to the built-in en-GB catalogue (always index 0)
// and then to the key itself. Placeholders are written {name}; a name without an argument stays
// as written, and substituted values are never scanned again. A Localiser is read-only once
// built; every text producer takes it by const reference.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "locale_catalogue.h"

namespace velmora::localisation {

// One named argument. Where two arguments share a name, the first wins.
struct MessageArg {
  std::string_view name;
  std::string_view value;
};
// The same with a value built for the call.
struct OwnedMessageArg {
  std::string_view name;
  std::string value;
};

class Localiser {
 public:
  // The built-in catalogue alone, current.
  static Localiser builtin();

  // The built-in catalogue followed by every valid catalogue file of the locale folders, sorted
  // by display name; current is the catalogue whose code is `saved`, else the built-in one.
  // Never fails: a bad folder or file is skipped with a line in diagnostics().
  static Localiser load(std::optional<std::string_view> saved);
  // The same over the given folders, searched in order.
  static Localiser load_from(std::optional<std::string_view> saved,
                             std::span<const std::filesystem::path> folders);

  // Stops the program unless `locales` is non-empty and `current` indexes it.
  Localiser(std::vector<LocaleCatalogue> locales, std::vector<std::string> diagnostics,
            size_t current);

  const std::vector<LocaleCatalogue>& locales() const { return locales_; }
  // One line per problem met while loading, in the order they arose; shown nowhere.
  const std::vector<std::string>& diagnostics() const { return diagnostics_; }
  size_t current() const { return current_; }
  const LocaleCatalogue& current_catalogue() const { return locales_[current_]; }

  // The text of the key: a view into a catalogue of this Localiser, or the key itself. The view
  // lives as long as this Localiser or the caller's key, whichever it points into; a temporary
  // key would dangle, so that overload is deleted (use translate_with for built-up keys).
  std::string_view translate(std::string_view key) const;
  std::string_view translate(const char* key) const { return translate(std::string_view(key)); }
  std::string_view translate(std::string&& key) const = delete;

  std::string translate_with(std::string_view key, std::span<const MessageArg> args) const;
  std::string translate_with(std::string_view key, std::initializer_list<MessageArg> args) const {
    return translate_with(key, std::span<const MessageArg>(args.begin(), args.size()));
  }
  std::string translate_owned_args(std::string_view key,
                                   std::span<const OwnedMessageArg> args) const;
  std::string translate_owned_args(std::string_view key,
                                   std::initializer_list<OwnedMessageArg> args) const {
    return translate_owned_args(key, std::span<const OwnedMessageArg>(args.begin(), args.size()));
  }

  // The text of stem + "." + the category of `count` under the current catalogue's plural rule,
  // substituted. The count is not an implicit argument: pass it under the message's own name.
  std::string translate_plural(std::string_view stem, uint64_t count,
                               std::span<const MessageArg> args) const;
  std::string translate_plural(std::string_view stem, uint64_t count,
                               std::initializer_list<MessageArg> args) const {
    return translate_plural(stem, count, std::span<const MessageArg>(args.begin(), args.size()));
  }
  std::string translate_plural(std::string_view stem, uint64_t count,
                               std::span<const OwnedMessageArg> args) const;

  // Numbers in the current catalogue's format. Decimals above 65,535 stop the program.
  std::string format_integer(uint64_t n) const;
  // A non-negative value with exactly `decimals` fraction digits (rounded on the exact binary
  // value, ties to even) and a grouped integer part.
  std::string format_fixed(double value, size_t decimals) const;
  // format_fixed of the magnitude, wrapped in "number.negative" when the sign bit is set (so
  // -0.0 gives "-0").
  std::string format_signed(double value, size_t decimals) const;
  // format_signed without trailing zero fraction digits or a dangling decimal separator.
  std::string format_trimmed(double value, size_t decimals) const;
  // A Celsius temperature in the current scale, wrapped in its unit message.
  std::string format_temperature(double celsius, size_t decimals) const;

 private:
  std::vector<LocaleCatalogue> locales_;
  std::vector<std::string> diagnostics_;
  size_t current_ = 0;
};

// The display name of a species given by its command-form id.
std::string species_display_name(const Localiser& localiser, std::string_view species_id);

}  // namespace velmora::localisation
