/*
 * Checks where default_save_dir puts saves and when it warns. A case lists four variables in
 * SaveDirVars, lookup_of turns them into the lookup function, and the working directory is passed
 * in as a ready result, so the tests can also make it fail.
 */
#include "default_save_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora::platform {
namespace {

using Cwd = Result<std::filesystem::path, std::string>;

// The four variables the rule reads; an unset one is nullopt.
struct SaveDirVars {
  std::optional<std::string> local_app_data;  // LOCALAPPDATA
  std::optional<std::string> xdg_data_home;   // XDG_DATA_HOME
  std::optional<std::string> home;            // HOME
  std::optional<std::string> user_profile;    // USERPROFILE
};

EnvLookup lookup_of(const SaveDirVars& vars) {
  // The lambda copies vars, so the lookup stays valid after the argument, often a temporary, is
  // gone.
  return [vars](std::string_view name) -> std::optional<std::string> {
    if (name == "LOCALAPPDATA") return vars.local_app_data;
    if (name == "XDG_DATA_HOME") return vars.xdg_data_home;
    if (name == "HOME") return vars.home;
    if (name == "USERPROFILE") return vars.user_profile;
    return std::nullopt;
  };
}

TEST(DefaultSaveDir, FirstUsableCandidateWins) {
  const Cwd cwd = std::filesystem::path("/work/dir");
  const std::string none_prefix = "LOCALAPPDATA and USERPROFILE were unavailable; ";
  // The env values follow the field order of SaveDirVars. A relative LOCALAPPDATA is used as it
  // is, while a relative XDG_DATA_HOME is skipped. Only USERPROFILE and the working directory
  // bring a warning.
  const struct {
    const char* name;
    SaveDirVars env;
    std::string path;
    std::optional<std::string> warning;
  } cases[] = {
      {"local app data", {"/lad", "/xdg", "/home/u", "/prof"}, "/lad/Velmora/saves", {}},
      {"trailing separator", {"/lad/", {}, {}, {}}, "/lad/Velmora/saves", {}},
      {"relative local app data kept as is", {"lad", {}, {}, {}}, "lad/Velmora/saves", {}},
      {"empty local app data", {"", "/xdg", "/home/u", {}}, "/xdg/Velmora/saves", {}},
      {"relative xdg skipped",
       {{}, "xdg", "/home/u", {}},
       "/home/u/.local/share/Velmora/saves",
       {}},
      {"home", {{}, {}, "/home/u", "/prof"}, "/home/u/.local/share/Velmora/saves", {}},
      {"user profile",
       {{}, "", "", "/prof"},
       "/prof/AppData/Local/Velmora/saves",
       "LOCALAPPDATA was unavailable; using the Windows profile-derived data directory"},
      {"working directory",
       {{}, {}, {}, ""},
       "/work/dir/Velmora/saves",
       none_prefix + "using the process working directory as the final fallback"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const DefaultSaveDir d = default_save_dir(lookup_of(c.env), cwd);
    // Compared as text, because path equality ignores doubled separators: "/lad/" must not give
    // "/lad//Velmora/saves".
    EXPECT_EQ(d.path.string(), c.path);
    EXPECT_EQ(d.warning, c.warning);
  }
}

TEST(DefaultSaveDir, UnreadableWorkingDirectoryFallsBackToARelativePath) {
  // With no variable set the working directory is the last candidate, and its error text must
  // reappear in brackets within the warning.
  const Cwd cwd = Fail{std::string("No such file or directory (os error 2)")};
  const DefaultSaveDir d = default_save_dir(lookup_of({}), cwd);
  EXPECT_EQ(d.path.string(), "./Velmora/saves");
  EXPECT_EQ(d.warning,
            "LOCALAPPDATA and USERPROFILE were unavailable; the process working directory could "
            "not be resolved (No such file or directory (os error 2)); using a relative directory");
}

}  // namespace
}  // namespace velmora::platform
