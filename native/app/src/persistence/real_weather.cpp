/*
 * Loads hourly weather rows from a JSON file in the local application data folder and converts
 * them for the simulation. load_real_weather finds the folder, reads the file and hands its text
 * to parse_real_weather, whose row readers advance one shared cursor. Parsing is all or nothing:
 * one bad row empties the result. A missing folder or file gives an empty list too, so a caller
 * cannot tell failure from an empty array.
 */
#include "real_weather.h"

#include <charconv>
#include <limits>

#include "json_cursor.h"
#include "regular_file.h"
#include "unicode_text.h"

namespace velmora::app {
namespace {

using localisation::JsonCursor;
using Kind = JsonCursor::Kind;

// A JSON integer in [lo, hi]; a fraction or an exponent is not an integer, even "1.0".
bool read_integer(JsonCursor& c, int64_t lo, int64_t hi, int64_t& out) {
  std::string text;
  if (c.peek() != Kind::Number || !c.read_number(text)) return false;
  if (text.find_first_of(".eE") != std::string::npos) return false;
  const char* end = text.data() + text.size();
  const auto [stop, ec] = std::from_chars(text.data(), end, out);
  // The number must be consumed whole, and one too large for 64 bits comes back as an error code.
  // A value outside lo to hi has already been written to out by then, so out counts only when this
  // returns true.
  return ec == std::errc() && stop == end && lo <= out && out <= hi;
}

// The match is exact, case included, and the index found becomes the enum value, so the name table
// must follow the order of sim::Weather.
bool weather_named(std::string_view name, sim::Weather& out) {
  for (size_t i = 0; i < sim::Weather_NAMES.size(); ++i) {
    if (sim::Weather_NAMES[i] == name) {
      out = static_cast<sim::Weather>(i);
      return true;
    }
  }
  return false;
}

// "Rain", or {"Rain": null}.
bool read_weather(JsonCursor& c, sim::Weather& out) {
  std::string name;
  const Kind kind = c.peek();
  if (kind == Kind::String) return c.read_string(name) && weather_named(name, out);
  if (kind != Kind::Object || !c.begin_object()) return false;
  localisation::TextPlace at;
  if (!c.next_member(name, at) || !weather_named(name, out)) return false;
  if (c.peek() != Kind::Null || !c.read_null()) return false;
  // A second member refuses the object. The end of the members and a syntax error both stop
  // next_member, so ok() is needed to tell them apart.
  return !c.next_member(name, at) && c.ok();
}

// Reads past a value nobody asked for. Nesting is bounded by the cursor's depth limit.
bool skip_value(JsonCursor& c) {
  std::string scratch;
  bool flag = false;
  switch (c.peek()) {
    case Kind::Null:
      return c.read_null();
    case Kind::Boolean:
      return c.read_bool(flag);
    case Kind::Number:
      return c.read_number(scratch);
    case Kind::String:
      return c.read_string(scratch);
    case Kind::Array:
      if (!c.begin_array()) return false;
      while (c.next_item())
        if (!skip_value(c)) return false;
      return c.ok();
    case Kind::Object: {
      if (!c.begin_object()) return false;
      localisation::TextPlace at;
      while (c.next_member(scratch, at))
        if (!skip_value(c)) return false;
      return c.ok();
    }
    case Kind::End:
    case Kind::Invalid:
      break;
  }
  return false;
}

bool read_unix_hour(JsonCursor& c, int64_t& out) {
  return read_integer(c, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(),
                      out);
}

bool read_tenths(JsonCursor& c, int16_t& out) {
  int64_t value = 0;
  if (!read_integer(c, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max(),
                    value))
    return false;
  // The range check above makes this narrowing lossless.
  out = static_cast<int16_t>(value);
  return true;
}

bool read_object_row(JsonCursor& c, HourWeather& row) {
  if (!c.begin_object()) return false;
  bool seen_hour = false, seen_temp = false, seen_weather = false;
  std::string name;
  localisation::TextPlace at;
  while (c.next_member(name, at)) {
    bool ok = false;
    if (name == "unix_hour") {
      // A repeated key fails before its value is read, so a duplicate refuses the row instead of
      // overwriting the first value. Unknown keys may repeat, as they are skipped.
      ok = !seen_hour && read_unix_hour(c, row.unix_hour);
      seen_hour = true;
    } else if (name == "air_temp_tenths_c") {
      ok = !seen_temp && read_tenths(c, row.air_temp_tenths_c);
      seen_temp = true;
    } else if (name == "weather") {
      ok = !seen_weather && read_weather(c, row.weather);
      seen_weather = true;
    } else {
      ok = skip_value(c);
    }
    if (!ok) return false;
  }
  // The keys may come in any order, but all three must be present.
  return c.ok() && seen_hour && seen_temp && seen_weather;
}

// The short form is positional: hour, tenths, weather, as in [480000, 125, "Rain"]. The && chain
// fixes the reading order, and a fourth item refuses the row.
bool read_array_row(JsonCursor& c, HourWeather& row) {
  return c.begin_array() && c.next_item() && read_unix_hour(c, row.unix_hour) && c.next_item() &&
         read_tenths(c, row.air_temp_tenths_c) && c.next_item() && read_weather(c, row.weather) &&
         !c.next_item() && c.ok();
}

}  // namespace

Result<std::filesystem::path, std::string> data_dir_from_settings_path(
    const platform::EnvLookup& env) {
  // A base folder whose path is not valid UTF-8 is refused with the same message as an absent one.
  const auto base = platform::local_app_data_dir(env);
  if (!base || !localisation::is_valid_utf8(base->native()))
    return Fail{std::string("LOCALAPPDATA not set")};
  // The settings file only fixes the folder; it is never read.
  const std::filesystem::path settings = *base / "Velmora" / "settings.json";
  if (!settings.has_parent_path()) return Fail{std::string("settings path has no folder")};
  return settings.parent_path();
}

std::vector<HourWeather> parse_real_weather(std::string_view text) {
  JsonCursor c(text);
  std::vector<HourWeather> rows;
  if (c.peek() != Kind::Array || !c.begin_array()) return {};
  while (c.next_item()) {
    HourWeather row;
    const Kind kind = c.peek();
    const bool ok = kind == Kind::Object  ? read_object_row(c, row)
                    : kind == Kind::Array ? read_array_row(c, row)
                                          : false;
    if (!ok) return {};
    rows.push_back(row);
  }
  // Rows already read are dropped if the cursor does not finish cleanly after the array.
  if (!c.finish()) return {};
  return rows;
}

std::vector<HourWeather> load_real_weather(const platform::EnvLookup& env) {
  const auto folder = data_dir_from_settings_path(env);
  if (!folder) return {};
  const auto text = platform::read_regular_file(
      *folder / "real-weather.json", MAX_REAL_WEATHER_FILE_BYTES, platform::LinkPolicy::Follow);
  if (!text) return {};
  return parse_real_weather(*text);
}

// Keeps the rows' order and number, with no sorting or removal of duplicate hours. Tenths become
// degrees: -35 gives -3.5.
std::vector<sim::SiteWeatherHour> convert_real_weather_rows(const std::vector<HourWeather>& rows) {
  std::vector<sim::SiteWeatherHour> hours;
  hours.reserve(rows.size());
  for (const HourWeather& row : rows)
    hours.push_back(
        {row.unix_hour, row.weather, static_cast<float>(row.air_temp_tenths_c) / 10.0f});
  return hours;
}

}  // namespace velmora::app
