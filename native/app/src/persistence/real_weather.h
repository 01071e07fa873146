#pragma once
// The optional file of observed hourly weather, real-weather.json in the data folder. Another
// program or the user writes it; a load of a Real world reads it so that the offline catch-up
// can replay the hours it covers with their observed weather and air temperature.
//
// The file is one JSON array, optionally surrounded by blanks. Each element is an object with
// the keys unix_hour (signed 64-bit integer), air_temp_tenths_c (signed 16-bit integer) and
// weather (one of the six weather names, or an object holding one such name with the value
// null), in any order, each once, further keys ignored; or an array of exactly those three
// values in that order. One bad element spoils the whole file: the reader takes all rows or
// none, and never says why.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app_data_dir.h"
#include "result.h"
#include "site/weather.h"

namespace velmora::app {

// A larger file counts as unreadable: a stray huge file must not exhaust memory during a load.
inline constexpr size_t MAX_REAL_WEATHER_FILE_BYTES = size_t{16} << 20;

struct HourWeather {
  int64_t unix_hour = 0;  // Unix seconds at the start of a UTC hour
  int16_t air_temp_tenths_c = 0;
  sim::Weather weather = sim::Weather::Clear;
  friend bool operator==(const HourWeather&, const HourWeather&) = default;
};

// The folder "Velmora" in the local application-data folder, or "LOCALAPPDATA not set" when
// there is no such folder or its path is not UTF-8.
Result<std::filesystem::path, std::string> data_dir_from_settings_path(
    const platform::EnvLookup& env = platform::process_env);

// The rows of a file's text in file order, or none at all when anything in it is wrong.
std::vector<HourWeather> parse_real_weather(std::string_view text);

// The rows of real-weather.json in the data folder; none when the folder, the file or its
// contents are missing or wrong.
std::vector<HourWeather> load_real_weather(const platform::EnvLookup& env = platform::process_env);

// The rows as the shared site keeps them, in the same order; the temperature in degrees is the
// tenths divided by 10 in 32-bit floating point.
std::vector<sim::SiteWeatherHour> convert_real_weather_rows(const std::vector<HourWeather>& rows);

}  // namespace velmora::app
