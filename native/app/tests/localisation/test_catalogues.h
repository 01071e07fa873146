#pragma once
// Small catalogues for tests: en-GB formats with only the messages a test names.

#include <string>
#include <utility>
#include <vector>

#include "locale_catalogue.h"

namespace velmora::localisation::test_support {

inline LocaleCatalogue catalogue(std::string code, PluralRule rule,
                                 std::vector<std::pair<std::string, std::string>> messages) {
  LocaleCatalogue c;
  c.code = std::move(code);
  c.display_name = c.code;
  c.plural_rule = rule;
  for (auto& [key, text] : messages) c.messages.insert_or_assign(key, text);
  return c;
}

}  // namespace velmora::localisation::test_support
