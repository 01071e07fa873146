/*
 * Enables, queries and disables autostart through a desktop entry in a temporary configuration
 * folder, then reads the file or the answer back. The fixture builds an AutostartSystem whose
 * environment and executable path are lambdas, so a test can choose a path, withhold it, or swap
 * the file system. outcome() turns a result into text, which lets one table hold successes,
 * booleans and error messages. Two further tests cover the choice of the folder itself and the
 * case where there is none.
 */
#include "autostart.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>

#include "temp_folder.h"

namespace velmora::platform {
namespace {

namespace fs = std::filesystem;

// An autostart folder inside a temporary folder, and an executable path of the test's choice.
class Autostart : public ::testing::Test {
 protected:
  AutostartSystem system(std::optional<std::string> exe = "/opt/velmora/velmora-mcp") {
    AutostartSystem s;
    // The lambda owns a copy of the path text, so the returned system does not depend on a
    // temporary. Any other name, HOME included, counts as unset.
    s.env = [config =
                 (root_ / "config").string()](std::string_view name) -> std::optional<std::string> {
      if (name == "XDG_CONFIG_HOME") return config;
      return std::nullopt;
    };
    s.executable = [exe]() -> Result<fs::path, int> {
      // An exe of nullopt stands for a path that can't be found out, and ENOENT is the "os error
      // 2" in the expected messages.
      if (!exe) return Fail{ENOENT};
      return fs::path(*exe);
    };
    return s;
  }
  fs::path folder() const { return root_ / "config" / "autostart"; }
  fs::path entry() const { return folder() / "velmora-mcp.desktop"; }
  void write_entry(const std::string& text) const {
    fs::create_directories(folder());
    write_file(entry(), text);
  }

  TempFolder root_;
};

// Gives the error text on failure, "true" or "false" for a query, and "ok" for any other success.
template <typename T>
std::string outcome(const Result<T, AutostartError>& r) {
  if (!r) return r.error().to_string();
  // For a T other than bool the dereference is not compiled, so T need not convert to a truth
  // value.
  if constexpr (std::is_same_v<T, bool>) return *r ? "true" : "false";
  return "ok";
}

TEST_F(Autostart, EnableQueryDisableRoundTrip) {
  EXPECT_EQ(outcome(is_autostart_enabled(system())), "false");  // no folder yet
  // Disabling what was never enabled is a success, even with no folder.
  EXPECT_EQ(outcome(disable_autostart(system())), "ok");
  // The second pass enables over an existing entry and must give the same bytes; the count of 1
  // below shows that no second file appears.
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(outcome(enable_autostart(system())), "ok");
    EXPECT_EQ(file_bytes(entry()),
              "[Desktop Entry]\nType=Application\nName=Velmora\n"
              "Exec=\"/opt/velmora/velmora-mcp\"\n");
    EXPECT_EQ(outcome(is_autostart_enabled(system())), "true");
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(folder()), fs::directory_iterator()), 1);
  // Another executable is not the one registered.
  EXPECT_EQ(outcome(is_autostart_enabled(system("/opt/other/velmora-mcp"))), "false");
  // The second pass disables when the entry is already gone.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(outcome(disable_autostart(system())), "ok");
    EXPECT_EQ(outcome(is_autostart_enabled(system())), "false");
  }
}

TEST_F(Autostart, AnAwkwardPathStaysOneExecLineAndReadsBack) {
  const std::string exe = "/tmp/a b/\"q\"/$HOME/`id`/back\\slash/100%/line\nfeed\ttab/velmora-mcp";
  ASSERT_EQ(outcome(enable_autostart(system(exe))), "ok");
  const std::string text = file_bytes(entry());
  // The four are the ends of the group header, Type, Name and Exec lines. The line feed inside the
  // path would make a fifth if it were written raw.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4) << text;
  EXPECT_EQ(outcome(is_autostart_enabled(system(exe))), "true");
  // A path that is only the beginning of the registered one must not match.
  EXPECT_EQ(outcome(is_autostart_enabled(system("/tmp/a b/\"q\"/"))), "false");

  // Command-line escapes inside the quotes, a doubled %, then the string escapes.
  EXPECT_EQ(desktop_exec_value("/a b/x\"$%\\`\n"), R"("/a b/x\\"\\$%%\\\\\\`\n")");
}

TEST_F(Autostart, HandWrittenEntries) {
  const std::string quoted = "\"/opt/velmora/velmora-mcp\"";
  const std::string spaced = "/opt/my apps/velmora-mcp";
  // An entry counts as enabled only if Exec, in the [Desktop Entry] group, names exactly this
  // executable and nothing more. A path with a space needs quotes. The no-break space is the UTF-8
  // pair C2 A0, and its literal is split because a hex escape would take the following b as
  // another digit.
  const struct {
    const char* what;
    std::string entry;
    std::string exe;
    bool enabled;
  } cases[] = {
      {"bare path", "[Desktop Entry]\nExec=/opt/velmora/velmora-mcp\n", "/opt/velmora/velmora-mcp",
       true},
      {"bare path with a space", "[Desktop Entry]\nExec=" + spaced + "\n", spaced, false},
      {"bare path with a no-break space",
       "[Desktop Entry]\nExec=/opt/a\xC2\xA0"
       "b\n",
       "/opt/a\xC2\xA0"
       "b",
       false},
      {"quoted path with a space", "[Desktop Entry]\nExec=\"" + spaced + "\"\n", spaced, true},
      {"other letter case", "[Desktop Entry]\nExec=\"/opt/Velmora/velmora-mcp\"\n",
       "/opt/velmora/velmora-mcp", false},
      {"blanks around the equals sign", "# note\n[Desktop Entry]\nName=V\nExec = " + quoted + "\n",
       "/opt/velmora/velmora-mcp", true},
      {"no Exec key", "[Desktop Entry]\nType=Application\n", "/opt/velmora/velmora-mcp", false},
      {"Exec of another group", "[Desktop Action x]\nExec=" + quoted + "\n",
       "/opt/velmora/velmora-mcp", false},
      {"arguments after the path", "[Desktop Entry]\nExec=" + quoted + " --flag\n",
       "/opt/velmora/velmora-mcp", false},
      {"empty file", "", "/opt/velmora/velmora-mcp", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_entry(c.entry);
    EXPECT_EQ(outcome(is_autostart_enabled(system(c.exe))), c.enabled ? "true" : "false");
  }
}

// Fails every rename with one errno value.
class RenameFails : public FileSystem {
 public:
  // Only rename is replaced; the calls before it work as usual. EACCES is the "os error 13" that
  // enabling must report.
  int rename(const char*, const char*) override {
    errno = EACCES;
    return -1;
  }
};

TEST_F(Autostart, Errors) {
  RenameFails rename_fails;
  // The byte FF can't occur in UTF-8. Enabling and querying word this error differently, so each
  // has its own case.
  const std::string not_utf8 = "/opt/\xFF/velmora-mcp";
  enum class Op { Enable, Query, Disable };
  // A plain file in place of the folder is an error only for enabling: a query says "false" and
  // disabling has nothing to do. The query cases with a bad executable create the folder first,
  // because a missing folder is by itself a reason to answer "false".
  const struct {
    const char* what;
    std::function<void()> setup;
    Op op;
    std::optional<std::string> exe;
    FileSystem* fs;
    std::string outcome;
  } cases[] = {
      {"folder at the entry", [&] { fs::create_directories(entry()); }, Op::Query,
       "/opt/velmora/velmora-mcp", nullptr, "Registry error: Unknown error 222 (os error 222)"},
      {"folder at the entry, enable", [&] { fs::create_directories(entry()); }, Op::Enable,
       "/opt/velmora/velmora-mcp", nullptr, "IO error: Is a directory (os error 21)"},
      {"folder at the entry, disable", [&] { fs::create_directories(entry()); }, Op::Disable,
       "/opt/velmora/velmora-mcp", nullptr, "IO error: Is a directory (os error 21)"},
      {"file at the folder, enable", [&] { write_file(folder(), "x"); }, Op::Enable,
       "/opt/velmora/velmora-mcp", nullptr, "IO error: Not a directory (os error 20)"},
      {"file at the folder, query", [&] { write_file(folder(), "x"); }, Op::Query,
       "/opt/velmora/velmora-mcp", nullptr, "false"},
      {"file at the folder, disable", [&] { write_file(folder(), "x"); }, Op::Disable,
       "/opt/velmora/velmora-mcp", nullptr, "ok"},
      {"executable unknown, enable", [] {}, Op::Enable, std::nullopt, nullptr,
       "Path error: No such file or directory (os error 2)"},
      {"executable unknown, query", [&] { fs::create_directories(folder()); }, Op::Query,
       std::nullopt, nullptr, "Path error: No such file or directory (os error 2)"},
      {"executable not UTF-8, enable", [] {}, Op::Enable, not_utf8, nullptr,
       "Path error: Cannot convert path to string"},
      {"executable not UTF-8, query", [&] { fs::create_directories(folder()); }, Op::Query,
       not_utf8, nullptr, "Path error: Cannot convert executable path to text"},
      {"write refused", [] {}, Op::Enable, "/opt/velmora/velmora-mcp", &rename_fails,
       "IO error: Permission denied (os error 13)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Setups put either a file or a folder at the same paths, so each case must start empty. The
    // config folder is made again because a setup may write a file directly into it.
    fs::remove_all(root_.path() / "config");
    fs::create_directories(root_.path() / "config");
    c.setup();
    AutostartSystem s = system(c.exe);
    // A null fs keeps the one AutostartSystem starts with.
    if (c.fs) s.fs = c.fs;
    switch (c.op) {
      case Op::Enable:
        EXPECT_EQ(outcome(enable_autostart(s)), c.outcome);
        break;
      case Op::Query:
        EXPECT_EQ(outcome(is_autostart_enabled(s)), c.outcome);
        break;
      case Op::Disable:
        EXPECT_EQ(outcome(disable_autostart(s)), c.outcome);
        break;
    }
  }
}

TEST(AutostartFolder, FollowsXdgConfigHomeThenHome) {
  using Env = std::map<std::string, std::string>;
  // A relative or empty XDG_CONFIG_HOME is passed over in favour of HOME, and an empty HOME leaves
  // no folder at all.
  const struct {
    Env env;
    std::optional<std::string> folder;
  } cases[] = {
      {{{"XDG_CONFIG_HOME", "/x"}, {"HOME", "/h"}}, "/x/autostart"},
      {{{"XDG_CONFIG_HOME", "x"}, {"HOME", "/h"}}, "/h/.config/autostart"},
      {{{"XDG_CONFIG_HOME", ""}, {"HOME", "/h"}}, "/h/.config/autostart"},
      {{{"HOME", ""}}, std::nullopt},
  };
  for (const auto& c : cases) {
    // The cases have no names, so the expected folder labels a failure.
    SCOPED_TRACE(c.folder.value_or("none"));
    const auto folder = autostart_folder([&](std::string_view name) -> std::optional<std::string> {
      const auto it = c.env.find(std::string(name));
      if (it == c.env.end()) return std::nullopt;
      return it->second;
    });
    if (c.folder)
      EXPECT_EQ(folder, fs::path(*c.folder));
    else
      EXPECT_FALSE(folder);
  }
}

TEST(AutostartFolder, WithoutAFolderNothingIsEnabledAndEnablingFails) {
  AutostartSystem s;
  // No variable is set. A query and a disable still have a sound answer, as nothing can be
  // registered, but enabling has nowhere to write and must say why.
  s.env = [](std::string_view) -> std::optional<std::string> { return std::nullopt; };
  EXPECT_EQ(outcome(is_autostart_enabled(s)), "false");
  EXPECT_EQ(outcome(disable_autostart(s)), "ok");
  EXPECT_EQ(outcome(enable_autostart(s)),
            "IO error: neither XDG_CONFIG_HOME nor HOME names a folder");
}

}  // namespace
}  // namespace velmora::platform
