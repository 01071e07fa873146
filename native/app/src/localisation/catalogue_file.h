#pragma once
// Reading a locale catalogue document: a header naming the schema and the locale, the locale's
// formats, and the messages by key. This checks the document's shape only (members, JSON types,
// written forms of the enumerations); what the values must satisfy is catalogue validation.
//
// Both records may be written as an object with named members in any order, or as an array of
// the member values in the order of the fields below; the two forms may be mixed. Every member is
// required; a repeated or unlisted member fails. An enumerated value is one of its written forms,
// as a string or as an object whose single member, named by the form, is null. A message key
// that occurs twice keeps its later text.

#include <string>
#include <string_view>

#include "locale_catalogue.h"
#include "result.h"

namespace velmora::localisation {

struct LocaleFormats {
  char32_t decimal_separator = U'.';
  char32_t grouping_separator = U',';
  uint8_t grouping_size = 3;  // any 0..255 reads; validation narrows it
  TimeCycle time_cycle = TimeCycle::H24;
  char32_t time_separator = U':';
  std::string am;
  std::string pm;
  TemperatureScale temperature_scale = TemperatureScale::Celsius;
  DistanceSystem distance_system = DistanceSystem::Metric;
};

struct CatalogueFile {
  std::string schema;
  std::string locale;
  std::string display_name;
  TextDirection direction = TextDirection::Ltr;
  PluralRule plural_rule = PluralRule::OneOther;
  LocaleFormats formats;
  bool complete = false;
  MessageMap messages;
};

// The document, or the reason it cannot be read; the reason names the offending member or
// value and its line and column.
Result<CatalogueFile, std::string> read_catalogue_file(std::string_view text);

// The in-memory catalogue of a document (schema and completeness are not kept).
LocaleCatalogue to_locale_catalogue(CatalogueFile&& file);

}  // namespace velmora::localisation
