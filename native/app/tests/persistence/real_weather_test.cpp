/*
 * Checks the path from a weather file to the hours the simulation takes: text is parsed into rows,
 * rows are converted to degrees, and the file is found through the environment. Parsing is all or
 * nothing, so a single fault anywhere drops the valid rows too. Loading reports no reason either:
 * a missing folder, a missing file and an oversized file all come back as an empty list. The
 * environment is passed in as a lookup function, so the tests leave the real one untouched.
 */
#include "real_weather.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <string>
#include <string_view>

#include "temp_folder.h"

namespace velmora::app {
namespace {

using sim::Weather;

// A case's file text from pieces. GCC 12 reports out-of-bounds copies, which cannot happen,
// inside std::string's operator+ for the same texts.
std::string weather_file_text(std::initializer_list<std::string_view> pieces) {
  std::string text;
  for (const std::string_view piece : pieces) text.append(piece);
  return text;
}

// The lookup owns its map, so it stays valid after the argument is gone. A name not in the map
// gives nullopt, like an unset variable.
platform::EnvLookup env_of(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](std::string_view name) -> std::optional<std::string> {
    const auto it = vars.find(std::string(name));
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

// Rows are compared in order and in full. The last case keeps both rows for hour 5, neither sorted
// nor merged, accepts an hour that is no multiple of 3600, and reads -0 as 0.
TEST(RealWeather, ReadsEveryRowOfAWellFormedFile) {
  const struct {
    const char* what;
    const char* text;
    std::vector<HourWeather> rows;
  } cases[] = {
      {"empty array", " [ ] \r\n", {}},
      {"array form", "[[1699999200,-30,\"ColdSnap\"]]", {{1'699'999'200, -30, Weather::ColdSnap}}},
      {"object form, any order, extra key of any value",
       R"([{"weather":"Rain","extra":{"a":[1,2.5,{"b":null}],"c":true},"air_temp_tenths_c":123,
           "unix_hour":3600}])",
       {{3600, 123, Weather::Rain}}},
      {"weather as an object with null",
       R"([[7200,0,{"Heatwave":null}],{"unix_hour":0,"air_temp_tenths_c":5,"weather":{"Wind":null}}])",
       {{7200, 0, Weather::Heatwave}, {0, 5, Weather::Wind}}},
      {"range ends, file order, duplicates and odd hours kept",
       R"([[9223372036854775807,32767,"Clear"],[-9223372036854775808,-32768,"Overcast"],
           [5,-0,"Clear"],[5,1,"Clear"]])",
       {{INT64_MAX, 32767, Weather::Clear},
        {INT64_MIN, -32768, Weather::Overcast},
        {5, 0, Weather::Clear},
        {5, 1, Weather::Clear}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(parse_real_weather(c.text), c.rows);
  }
}

TEST(RealWeather, OneFaultAnywhereGivesNoRows) {
  // A valid row by itself. The cases that embed it show that a good row does not survive a fault
  // beside it: with "rain" in the second row, the first is lost as well.
  const char* const good = R"({"unix_hour":0,"air_temp_tenths_c":1,"weather":"Clear"})";
  const struct {
    const char* what;
    // A std::string, unlike the table above, because some texts are joined at run time and the row
    // must own them.
    std::string text;
  } cases[] = {
      {"object instead of array", good},
      {"lower-case weather", weather_file_text({"[", good, R"(,[0,1,"rain"]])"})},
      {"unknown weather object", R"([[0,1,{"Snow":null}]])"},
      {"weather object with a value", R"([[0,1,{"Rain":1}]])"},
      {"weather object with two keys", R"([[0,1,{"Rain":null,"Wind":null}]])"},
      {"temperature above 16 bits", R"([[0,40000,"Clear"]])"},
      {"fractional temperature", R"([[0,12.5,"Clear"]])"},
      {"integral fraction", R"([[0,12.0,"Clear"]])"},
      {"exponent", R"([[1e3,1,"Clear"]])"},
      {"hour beyond 64 bits", R"([[9223372036854775808,1,"Clear"]])"},
      {"quoted number", R"([["0",1,"Clear"]])"},
      {"two values", R"([[1699999200,-30]])"},
      {"four values", R"([[0,1,"Clear",2]])"},
      {"scalar element", "[1]"},
      {"missing key", R"([{"unix_hour":0,"weather":"Clear"}])"},
      {"repeated key",
       R"([{"unix_hour":0,"unix_hour":0,"air_temp_tenths_c":1,"weather":"Clear"}])"},
      {"text after the array", "[] x"},
      {"second array", "[][]"},
      {"byte-order mark", "\xEF\xBB\xBF[]"},
      {"form feed is not a blank", "\f[]"},
      {"trailing comma", weather_file_text({"[", good, ",]"})},
      {"unterminated", weather_file_text({"[", good})},
      {"empty file", ""},
      {"invalid UTF-8 in an ignored key",
       "[{\"x\":\"\xC3\x28\",\"unix_hour\":0,\"air_temp_tenths_c\":1,\"weather\":\"Clear\"}]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(parse_real_weather(c.text).empty());
  }
}

// Temperatures are whole tenths of a degree, so -30 becomes -3.0 and 123 becomes 12.3. The hours
// run from latest to earliest here, so any sorting would show.
TEST(RealWeather, ConvertsTenthsToDegreesInFileOrder) {
  const auto hours = convert_real_weather_rows({{1'699'999'200, -30, Weather::ColdSnap},
                                                {3600, 123, Weather::Rain},
                                                {0, -5, Weather::Clear}});
  const std::vector<sim::SiteWeatherHour> expected = {{1'699'999'200, Weather::ColdSnap, -3.0f},
                                                      {3600, Weather::Rain, 12.3f},
                                                      {0, Weather::Clear, -0.5f}};
  EXPECT_EQ(hours, expected);
}

TEST(RealWeather, FileIsReadFromTheVelmoraDataFolder) {
  platform::TempFolder root;
  // The folder exists before the first load, so that load tests a missing file and not a missing
  // folder.
  std::filesystem::create_directories(root / "Velmora");
  // Writes to the same path each time, so every load sees the latest text.
  const auto put = [&](const std::string& text) {
    platform::write_file(root / "Velmora" / "real-weather.json", text);
  };
  const auto env = env_of({{"LOCALAPPDATA", root.path().string()}});
  // The data folder is the variable's value with Velmora appended.
  EXPECT_EQ(data_dir_from_settings_path(env).value(), root / "Velmora");
  EXPECT_TRUE(load_real_weather(env).empty());  // no file yet

  put(R"([[3600,7,"Wind"]])");
  EXPECT_EQ(load_real_weather(env), (std::vector<HourWeather>{{3600, 7, Weather::Wind}}));

  // The same file is not found without a data folder.
  const auto nothing = env_of({});
  // The folder lookup names its error, but loading turns the same failure into an empty list.
  EXPECT_EQ(data_dir_from_settings_path(nothing).error(), "LOCALAPPDATA not set");
  EXPECT_TRUE(load_real_weather(nothing).empty());
  // The byte FF never occurs in UTF-8, and a value holding it is treated as if the variable were
  // not set.
  EXPECT_EQ(data_dir_from_settings_path(env_of({{"LOCALAPPDATA", "/tmp/\xFF"}})).error(),
            "LOCALAPPDATA not set");

  // A file over 16 MiB counts as unreadable, however well formed.
  std::string big = "[[3600,7,\"Wind\"]";
  // Blanks pad the text to exactly the limit and the closing bracket takes it one byte over.
  // Blanks are allowed there, so size is the one reason to refuse it.
  big.resize(MAX_REAL_WEATHER_FILE_BYTES, ' ');
  big += "]";
  put(big);
  // Uses the same environment that loaded a row above, so the empty result comes from the file and
  // not from the folder lookup.
  EXPECT_TRUE(load_real_weather(env).empty());
}

}  // namespace
}  // namespace velmora::app
