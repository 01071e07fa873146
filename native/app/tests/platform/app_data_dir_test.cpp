/*
 * Checks which folder local_app_data_dir picks from the environment. Each case holds its variables
 * in a map and passes a lambda that looks names up there, so a case states exactly what is set.
 */
#include "app_data_dir.h"

#include <gtest/gtest.h>

#include <map>

namespace velmora::platform {
namespace {

TEST(AppDataDir, ChoosesTheFirstUsableVariable) {
  using Env = std::map<std::string, std::string>;
  const struct {
    const char* what;
    Env env;
    std::optional<std::string> dir;
  } cases[] = {
      {"local app data", {{"LOCALAPPDATA", "/la"}, {"XDG_DATA_HOME", "/x"}, {"HOME", "/h"}}, "/la"},
      {"empty local app data", {{"LOCALAPPDATA", ""}, {"XDG_DATA_HOME", "/x"}}, "/x"},
      {"relative xdg", {{"XDG_DATA_HOME", "x"}, {"HOME", "/h"}}, "/h/.local/share"},
      {"empty xdg", {{"XDG_DATA_HOME", ""}, {"HOME", "/h"}}, "/h/.local/share"},
      {"home only", {{"HOME", "/h"}}, "/h/.local/share"},
      {"empty home", {{"HOME", ""}}, std::nullopt},
      {"nothing", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto dir = local_app_data_dir([&](std::string_view name) -> std::optional<std::string> {
      // An absent variable gives nullopt and one set to "" gives an empty string, and both must be
      // passed over: with LOCALAPPDATA "" and XDG_DATA_HOME "/x" the answer is /x.
      const auto it = c.env.find(std::string(name));
      if (it == c.env.end()) return std::nullopt;
      return it->second;
    });
    if (c.dir)
      EXPECT_EQ(dir, std::filesystem::path(*c.dir));
    else
      EXPECT_FALSE(dir);
  }
}

}  // namespace
}  // namespace velmora::platform
