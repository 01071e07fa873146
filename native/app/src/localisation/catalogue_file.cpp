/*
 * Reads a catalogue's JSON text into a CatalogueFile and then flattens that into a
 * LocaleCatalogue. One JsonCursor passes through all the readers and keeps the error text; each
 * reader returns false on failure, so the first problem unwinds to read_catalogue_file, which
 * returns it. The top level and the nested formats share read_record, which hands each member's
 * index to a callback that picks the reader. Those indexes, the name tables and the enum values
 * must therefore stay in step.
 */
#include "catalogue_file.h"

#include <array>
#include <charconv>
#include <span>

#include "json_cursor.h"
#include "unicode_text.h"

namespace velmora::localisation {

namespace {

using Kind = JsonCursor::Kind;

// The order matters twice: it is the order of values in the array form, and the index is the case
// number in read_catalogue_file. A name moved here must move there too. All eight are required.
constexpr std::array<std::string_view, 8> FILE_MEMBERS = {
    "schema",      "locale",  "display_name", "direction",
    "plural_rule", "formats", "complete",     "messages"};
// Follows the same rule as the table above, with the case numbers in read_formats.
constexpr std::array<std::string_view, 9> FORMAT_MEMBERS = {"decimal_separator",
                                                            "grouping_separator",
                                                            "grouping_size",
                                                            "time_cycle",
                                                            "time_separator",
                                                            "am",
                                                            "pm",
                                                            "temperature_scale",
                                                            "distance_system"};

// In this and the following tables a word's position becomes the enum value, as read_enum casts
// the index. Reordering words would silently change what catalogues mean.
constexpr std::string_view DIRECTION_FORMS[] = {"ltr", "rtl"};
constexpr std::string_view PLURAL_RULE_FORMS[] = {"other-only", "one-other", "french", "slavic",
                                                  "polish",     "czech",     "arabic"};
constexpr std::string_view TIME_CYCLE_FORMS[] = {"h12", "h24"};
constexpr std::string_view TEMPERATURE_SCALE_FORMS[] = {"celsius", "fahrenheit"};
constexpr std::string_view DISTANCE_SYSTEM_FORMS[] = {"metric", "imperial"};

std::string in_quotes(std::string_view s) { return "\"" + std::string(s) + "\""; }

std::string joined(std::span<const std::string_view> names) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ", ";
    out += names[i];
  }
  return out;
}

// The articles are part of the names so that they fit straight into "must be X, not Y".
std::string_view kind_name(Kind kind) {
  switch (kind) {
    case Kind::Null:
      return "null";
    case Kind::Boolean:
      return "a boolean";
    case Kind::Number:
      return "a number";
    case Kind::String:
      return "a string";
    case Kind::Array:
      return "an array";
    case Kind::Object:
      return "an object";
    case Kind::End:
      return "the end of the text";
    case Kind::Invalid:
      break;
  }
  return "an invalid value";
}

// Reads one record in object or array form; read_member(i) reads the value of member i.
template <size_t N, typename ReadMember>
bool read_record(JsonCursor& in, std::string_view record,
                 const std::array<std::string_view, N>& names, ReadMember&& read_member) {
  // Peeking first moves past white space, so the place taken next is that of the value itself and
  // errors about the whole record point there.
  const Kind kind = in.peek();
  const TextPlace at = in.place();
  if (kind == Kind::Array) {
    if (!in.begin_array()) return false;
    size_t count = 0;
    while (in.next_item()) {
      // Tested before the value is read, so a ninth value in a catalogue array is reported at its
      // own place and read_member does not see an index of N.
      if (count == N)
        return in.fail("value after the last member of " + std::string(record) + " (expected " +
                           std::to_string(N) + " values)",
                       in.place());
      if (!read_member(count)) return false;
      ++count;
    }
    // The loop ends both at the closing bracket and on a syntax error. This check keeps the
    // cursor's own error from being replaced by one about the count.
    if (!in.ok()) return false;
    if (count < N)
      return in.fail(std::string(record) + " array holds " + std::to_string(count) +
                         " values; expected " + std::to_string(N),
                     at);
    return true;
  }
  if (kind != Kind::Object)
    return in.fail(
        std::string(record) + " must be an object or an array, not " + std::string(kind_name(kind)),
        at);
  if (!in.begin_object()) return false;
  // Marks the members met so far, which catches a repeat at once and a gap at the end. Members may
  // come in any order.
  std::array<bool, N> seen{};
  std::string name;
  TextPlace name_at;
  while (in.next_member(name, name_at)) {
    // N stands for "not found", since valid indexes end at N - 1.
    size_t index = N;
    for (size_t i = 0; i < N; ++i)
      if (names[i] == name) index = i;
    if (index == N)
      return in.fail("unknown member " + in_quotes(name) + " in " + std::string(record) +
                         "; expected " + joined(names),
                     name_at);
    if (seen[index]) return in.fail("repeated member " + in_quotes(name), name_at);
    seen[index] = true;
    if (!read_member(index)) return false;
  }
  if (!in.ok()) return false;
  // Reports the first missing name in table order, at the start of the record, because a missing
  // member has no place of its own.
  for (size_t i = 0; i < N; ++i)
    if (!seen[i])
      return in.fail("missing member " + in_quotes(names[i]) + " in " + std::string(record), at);
  return true;
}

// Looks at the next value without consuming it, so the caller can go on to read it.
bool expect_kind(JsonCursor& in, Kind want, std::string_view member) {
  const Kind kind = in.peek();
  if (kind == want) return true;
  return in.fail(in_quotes(member) + " must be " + std::string(kind_name(want)) + ", not " +
                     std::string(kind_name(kind)),
                 in.place());
}

bool read_text(JsonCursor& in, std::string_view member, std::string& out) {
  return expect_kind(in, Kind::String, member) && in.read_string(out);
}

// Counts Unicode scalar values, not bytes: U+202F takes three bytes and passes, because one step
// reaches the end. An empty string fails, and so does a letter followed by a combining mark.
bool read_character(JsonCursor& in, std::string_view member, char32_t& out) {
  in.peek();  // the place of the value, past any white space
  const TextPlace at = in.place();
  std::string text;
  if (!read_text(in, member, text)) return false;
  size_t pos = 0;
  // read_string has checked the UTF-8, so one decode step reads one whole scalar value.
  if (!next_scalar(text, pos, out) || pos != text.size())
    return in.fail(in_quotes(member) + " must hold exactly one character", at);
  return true;
}

bool read_flag(JsonCursor& in, std::string_view member, bool& out) {
  return expect_kind(in, Kind::Boolean, member) && in.read_bool(out);
}

// Works on the number's text, so the error can quote it as written.
bool read_small_count(JsonCursor& in, std::string_view member, uint8_t& out) {
  in.peek();
  const TextPlace at = in.place();
  std::string number;
  if (!expect_kind(in, Kind::Number, member) || !in.read_number(number)) return false;
  const auto refuse = [&] {
    return in.fail(in_quotes(member) + " must be an integer from 0 to 255, not " + number, at);
  };
  // Refuses by spelling, so 3.0 and 3e0 fail although their value is whole.
  if (number.find_first_of(".eE") != std::string::npos) return refuse();
  const bool negative = number.front() == '-';
  // The sign is taken off because from_chars does not accept a minus for an unsigned type. The
  // test below then lets -0 through as 0 and refuses -3.
  const std::string_view digits = std::string_view(number).substr(negative ? 1 : 0);
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // A number too large for unsigned sets ec, while one such as 256 parses and fails the range
  // test. `out` is written only after all tests pass.
  if (ec != std::errc{} || end != digits.data() + digits.size() || value > 255 ||
      (negative && value != 0))
    return refuse();
  out = static_cast<uint8_t>(value);
  return true;
}

// Accepts a bare word or an object with that word as its one member and null as its value, so
// "h24" and {"h24": null} mean the same. The word's index in `forms` becomes the enum value.
template <typename E, size_t M>
bool read_enum(JsonCursor& in, std::string_view member, const std::string_view (&forms)[M],
               E& out) {
  const Kind kind = in.peek();
  const TextPlace at = in.place();
  std::string form;
  if (kind == Kind::String) {
    if (!in.read_string(form)) return false;
  } else if (kind == Kind::Object) {
    TextPlace name_at;
    if (!in.begin_object()) return false;
    if (!in.next_member(form, name_at)) {
      // No member means either an empty object or a syntax error. Only the first gets this
      // message; after a syntax error ok() is false and the cursor's text stands.
      return in.ok() && in.fail(in_quotes(member) + " object must have exactly one member", at);
    }
    if (in.peek() != Kind::Null)
      return in.fail("the member of the " + in_quotes(member) + " object must be null", in.place());
    if (!in.read_null()) return false;
    // This second call is needed even for a correct object: it moves past the closing brace, and a
    // member found here is one too many.
    std::string extra;
    if (in.next_member(extra, name_at))
      return in.fail(in_quotes(member) + " object must have exactly one member", name_at);
    if (!in.ok()) return false;
  } else {
    return in.fail(
        in_quotes(member) + " must be a string or an object, not " + std::string(kind_name(kind)),
        at);
  }
  for (size_t i = 0; i < M; ++i) {
    if (forms[i] == form) {
      out = static_cast<E>(i);
      return true;
    }
  }
  return in.fail("unknown " + in_quotes(member) + " value " + in_quotes(form) +
                     "; expected one of " + joined(forms),
                 at);
}

// Messages have no array form and no fixed set of names, so any key is taken. Unlike in
// read_record, a repeated key is not an error.
bool read_messages(JsonCursor& in, MessageMap& out) {
  if (!expect_kind(in, Kind::Object, "messages") || !in.begin_object()) return false;
  std::string key;
  TextPlace key_at;
  std::string text;
  while (in.next_member(key, key_at)) {
    if (in.peek() != Kind::String)
      return in.fail("message " + in_quotes(key) + " must be a string, not " +
                         std::string(kind_name(in.peek())),
                     in.place());
    if (!in.read_string(text)) return false;
    out.insert_or_assign(key, text);  // a repeated key keeps its later text
  }
  return in.ok();
}

// The default case is index 8, the distance system; read_record passes no index beyond the table.
bool read_formats(JsonCursor& in, LocaleFormats& f) {
  return read_record(in, "formats", FORMAT_MEMBERS, [&](size_t i) {
    const std::string_view name = FORMAT_MEMBERS[i];
    switch (i) {
      case 0:
        return read_character(in, name, f.decimal_separator);
      case 1:
        return read_character(in, name, f.grouping_separator);
      case 2:
        return read_small_count(in, name, f.grouping_size);
      case 3:
        return read_enum(in, name, TIME_CYCLE_FORMS, f.time_cycle);
      case 4:
        return read_character(in, name, f.time_separator);
      case 5:
        return read_text(in, name, f.am);
      case 6:
        return read_text(in, name, f.pm);
      case 7:
        return read_enum(in, name, TEMPERATURE_SCALE_FORMS, f.temperature_scale);
      default:
        return read_enum(in, name, DISTANCE_SYSTEM_FORMS, f.distance_system);
    }
  });
}

}  // namespace

Result<CatalogueFile, std::string> read_catalogue_file(std::string_view text) {
  // Tested before the cursor is made, so a byte-order mark gets a message of its own.
  if (text.starts_with("\xEF\xBB\xBF"))
    return Fail{std::string("byte-order mark before the value at line 1, column 1")};
  JsonCursor in(text);
  CatalogueFile file;
  const bool read = read_record(in, "catalogue", FILE_MEMBERS, [&](size_t i) {
    const std::string_view name = FILE_MEMBERS[i];
    switch (i) {
      case 0:
        return read_text(in, name, file.schema);
      case 1:
        return read_text(in, name, file.locale);
      case 2:
        return read_text(in, name, file.display_name);
      case 3:
        return read_enum(in, name, DIRECTION_FORMS, file.direction);
      case 4:
        return read_enum(in, name, PLURAL_RULE_FORMS, file.plural_rule);
      case 5:
        return read_formats(in, file.formats);
      case 6:
        return read_flag(in, name, file.complete);
      default:
        return read_messages(in, file.messages);
    }
  });
  // finish runs only after a successful read, so an earlier error is kept. It completes the check
  // of the text once the record has ended.
  if (!read || !in.finish()) return Fail{in.error()};
  return file;
}

// Moves the strings and messages out, so `file` is spent afterwards. `schema` and `complete` have
// no counterpart in the result and must be looked at before this call.
LocaleCatalogue to_locale_catalogue(CatalogueFile&& file) {
  LocaleCatalogue c;
  c.code = std::move(file.locale);
  c.display_name = std::move(file.display_name);
  c.direction = file.direction;
  c.plural_rule = file.plural_rule;
  c.decimal_separator = file.formats.decimal_separator;
  c.grouping_separator = file.formats.grouping_separator;
  c.grouping_size = file.formats.grouping_size;
  c.time_cycle = file.formats.time_cycle;
  c.time_separator = file.formats.time_separator;
  c.am = std::move(file.formats.am);
  c.pm = std::move(file.formats.pm);
  c.temperature_scale = file.formats.temperature_scale;
  c.distance_system = file.formats.distance_system;
  c.messages = std::move(file.messages);
  return c;
}

}  // namespace velmora::localisation
