#pragma once
// One validated locale catalogue in memory, and the enumerations of the catalogue format. The
// numeric values of the enumerations are the order of their written forms in a catalogue.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace velmora::localisation {

enum class TextDirection : uint8_t { Ltr = 0, Rtl = 1 };
enum class PluralRule : uint8_t {
  OtherOnly = 0,
  OneOther = 1,
  French = 2,
  Slavic = 3,
  Polish = 4,
  Czech = 5,
  Arabic = 6,
};
enum class TimeCycle : uint8_t { H12 = 0, H24 = 1 };
enum class TemperatureScale : uint8_t { Celsius = 0, Fahrenheit = 1 };
enum class DistanceSystem : uint8_t { Metric = 0, Imperial = 1 };

// Message key to message text, ordered by the bytes of the key (std::string compares bytes as
// unsigned char). The transparent comparator lets a lookup take a view without allocating.
using MessageMap = std::map<std::string, std::string, std::less<>>;

struct LocaleCatalogue {
  std::string code;  // locale tag, e.g. "en-GB"
  std::string display_name;
  TextDirection direction = TextDirection::Ltr;  // stored only
  PluralRule plural_rule = PluralRule::OneOther;
  char32_t decimal_separator = U'.';
  char32_t grouping_separator = U',';
  uint8_t grouping_size = 3;              // 1 to 4 once validated
  TimeCycle time_cycle = TimeCycle::H24;  // stored only
  char32_t time_separator = U':';         // stored only
  std::string am;                         // stored only
  std::string pm;                         // stored only
  TemperatureScale temperature_scale = TemperatureScale::Celsius;
  DistanceSystem distance_system = DistanceSystem::Metric;  // stored only
  MessageMap messages;
};

}  // namespace velmora::localisation
