/*
 * Checks how parse_command_line turns an argument list into a ServeOptions value, a PrintBuildInfo
 * value or a one-line error. The first test holds the accepted shapes; the second pairs refused
 * lists with their exact error text, so a change of wording fails here too.
 */
#include "command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora::mcp {
namespace {

TEST(CommandLine, AcceptedForms) {
  const std::vector<std::string> none;
  // An empty list is a valid command line and means serving with no save folder.
  auto served = parse_command_line(none);
  ASSERT_TRUE(served);
  ASSERT_TRUE(std::holds_alternative<ServeOptions>(*served));
  EXPECT_FALSE(std::get<ServeOptions>(*served).save_dir);

  const std::vector<std::string> info = {"--build-info"};
  auto printed = parse_command_line(info);
  ASSERT_TRUE(printed);
  EXPECT_TRUE(std::holds_alternative<PrintBuildInfo>(*printed));

  // The folder is taken as given, even when it looks like an option.
  const struct {
    std::string folder;
  } folders[] = {{"/tmp/saves"}, {"--build-info"}, {""}, {"rel/../x"}};
  for (const auto& f : folders) {
    SCOPED_TRACE(f.folder);
    const std::vector<std::string> args = {"--save-dir", f.folder};
    auto parsed = parse_command_line(args);
    ASSERT_TRUE(parsed);
    ASSERT_TRUE(std::holds_alternative<ServeOptions>(*parsed));
    // An unset save_dir never equals a path, so the empty folder has to come back as a set value
    // holding an empty path.
    EXPECT_EQ(std::get<ServeOptions>(*parsed).save_dir, std::filesystem::path(f.folder));
  }
}

TEST(CommandLine, ErrorsNameTheFirstArgument) {
  // A known option with the wrong number of arguments is reported as unknown by the first word:
  // "--build-info x" names --build-info, not x. A lone --save-dir gets its own message.
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"--save-dir"}, "--save-dir requires a path"},
      {{"--build-info", "x"}, "unknown argument: --build-info"},
      {{"--save-dir", "a", "b"}, "unknown argument: --save-dir"},
      {{"a", "--save-dir"}, "unknown argument: a"},
      {{"--help"}, "unknown argument: --help"},
      {{"--save-dir=x"}, "unknown argument: --save-dir=x"},
      {{"\xFF"
        "a"},
       "unknown argument: \xEF\xBF\xBD"
       "a"},
      // Control characters are escaped, so the reason stays one line that steers no terminal.
      {{"a\nb"}, "unknown argument: a\\nb"},
      {{"\r\t\x1B[2J"}, "unknown argument: \\r\\t\\u001b[2J"},
      {{std::string("x\0y", 3)}, "unknown argument: x\\u0000y"},
      {{"\x7F\xC2\x85"}, "unknown argument: \\u007f\\u0085"},
      {{"\xFF\n"}, "unknown argument: \xEF\xBF\xBD\\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    auto parsed = parse_command_line(c.args);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error(), c.error);
  }
}

}  // namespace
}  // namespace velmora::mcp
