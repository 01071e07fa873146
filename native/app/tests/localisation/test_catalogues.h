/*
 * Gives tests a locale in two forms: catalogue() fills a LocaleCatalogue directly, and Document
 * assembles the JSON text of one. A Document starts from a full set of defaults, a test overrides
 * the members it cares about, and text() joins them as they stand at that moment. Message keys and
 * texts go through json_string, while the other members are inserted as they are.
 */
#pragma once
// Small catalogues for tests: en-GB formats with only the messages a test names.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "locale_catalogue.h"

namespace velmora::localisation::test_support {

inline LocaleCatalogue catalogue(std::string code, PluralRule rule,
                                 std::vector<std::pair<std::string, std::string>> messages) {
  LocaleCatalogue c;
  c.code = std::move(code);
  // Read from c.code, since the parameter has been moved from by now.
  c.display_name = c.code;
  c.plural_rule = rule;
  // When a key is listed twice, the later text replaces the earlier.
  for (auto& [key, text] : messages) c.messages.insert_or_assign(key, text);
  return c;
}

}  // namespace velmora::localisation::test_support

namespace velmora::localisation::test_support {

// A JSON string literal of plain text (quotes, backslashes and control characters escaped).
inline std::string json_string(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      const char* hex = "0123456789abcdef";
      out += "\\u00";
      out += hex[(c >> 4) & 0xF];
      out += hex[c & 0xF];
    } else {
      // Bytes from 0x80 up land here too, as the unsigned cast keeps them from comparing as
      // negative, and so UTF-8 passes through unchanged.
      out += c;
    }
  }
  return out + "\"";
}

// A catalogue document whose header and format members are raw JSON values, so a test can put
// any text or type into any member.
struct Document {
  // A string value carries its own JSON quotes inside the C++ literal; without them it would be
  // written as a bare token, as grouping_size is.
  std::string schema = "\"velmora.locale.v1\"";
  std::string locale = "\"xx-YY\"";
  std::string display_name = "\"Test\"";
  std::string direction = "\"ltr\"";
  std::string plural_rule = "\"one-other\"";
  std::string decimal_separator = "\".\"";
  std::string grouping_separator = "\",\"";
  std::string grouping_size = "3";
  std::string time_cycle = "\"h24\"";
  std::string time_separator = "\":\"";
  std::string am = "\"am\"";
  std::string pm = "\"pm\"";
  std::string temperature_scale = "\"celsius\"";
  std::string distance_system = "\"metric\"";
  std::string complete = "true";
  std::vector<std::pair<std::string, std::string>> messages = {{"common.yes", "yes"}};

  std::string formats() const {
    return "{\"decimal_separator\": " + decimal_separator +
           ", \"grouping_separator\": " + grouping_separator +
           ", \"grouping_size\": " + grouping_size + ", \"time_cycle\": " + time_cycle +
           ", \"time_separator\": " + time_separator + ", \"am\": " + am + ", \"pm\": " + pm +
           ", \"temperature_scale\": " + temperature_scale +
           ", \"distance_system\": " + distance_system + "}";
  }
  std::string messages_json() const {
    std::string out = "{";
    // The pairs are written in list order with nothing merged, so a test can produce a document
    // that repeats a key.
    for (size_t i = 0; i < messages.size(); ++i) {
      if (i > 0) out += ", ";
      out += json_string(messages[i].first) + ": " + json_string(messages[i].second);
    }
    return out + "}";
  }
  std::string text() const {
    return "{\n  \"schema\": " + schema + ",\n  \"locale\": " + locale +
           ",\n  \"display_name\": " + display_name + ",\n  \"direction\": " + direction +
           ",\n  \"plural_rule\": " + plural_rule + ",\n  \"formats\": " + formats() +
           ",\n  \"complete\": " + complete + ",\n  \"messages\": " + messages_json() + "\n}\n";
  }
};

}  // namespace velmora::localisation::test_support
