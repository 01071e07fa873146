/*
 * Checks the command table both as an ordered list and through case-insensitive lookup by verb,
 * then the text keys built from a verb's authority and availability. The list test fixes the order
 * and requires a summary, an example and no aliases in each row. The lookup test reads sample rows
 * through command_spec, which returns a pointer to the row or null on a miss.
 */
#include "command_table.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora::command {
namespace {

TEST(CommandTable, ListsTheThirtyTwoVerbsInHelpOrder) {
  const char* names[] = {
      "inspect", "follow",  "relocate",  "query",   "watch",   "unwatch", "overlay",  "mark",
      "food",    "tile",    "introduce", "weather", "upgrade", "acts",    "log",      "charts",
      "status",  "minimap", "legend",    "wiki",    "time",    "advance", "colony",   "why",
      "explain", "pin",     "unpin",     "help",    "save",    "load",    "settings", "setup"};
  const auto table = command_table();
  // Stops the test on a wrong size, because the loop runs to the table's length and a longer table
  // would read past the 32 entries of names.
  ASSERT_EQ(table.size(), 32u);
  for (size_t i = 0; i < table.size(); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(table[i].name, names[i]);
    EXPECT_TRUE(table[i].aliases.empty());
    EXPECT_FALSE(table[i].summary.empty());
    EXPECT_FALSE(table[i].example.empty());
  }
}

TEST(CommandTable, LooksUpVerbsIgnoringAsciiCase) {
  const CommandSpec* overlay = command_spec("OVERLAY");
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(overlay->name, "overlay");
  EXPECT_EQ(overlay->usage, "<field|none>");
  EXPECT_EQ(overlay->example, "overlay moisture");
  EXPECT_EQ(overlay->completion, 4);
  EXPECT_EQ(overlay->authority, CommandAuthority::presentation);

  const CommandSpec* save = command_spec("Save");
  ASSERT_NE(save, nullptr);
  EXPECT_EQ(save->usage, "\"name\"");
  EXPECT_EQ(save->example, "save \"founding-colony\"");
  EXPECT_EQ(save->availability, CommandAvailability::native_host);

  const CommandSpec* status = command_spec("status");
  ASSERT_NE(status, nullptr);
  EXPECT_TRUE(status->usage.empty());

  EXPECT_EQ(command_spec("setup")->availability, CommandAvailability::pending_setup);
  EXPECT_EQ(command_spec("help")->availability, CommandAvailability::always);
  EXPECT_EQ(command_spec("colony")->authority, CommandAuthority::world_lifecycle);
  // Only ASCII case is forgiven: a prefix such as `statu`, a trailing space, the empty string and
  // a word starting with a non-ASCII letter each give null.
  for (std::string miss : {"frobnicate", "", "statu", "status ", "\xc3\x89tat"}) {
    SCOPED_TRACE(miss);
    EXPECT_EQ(command_spec(miss), nullptr);
  }
}

TEST(CommandTable, GroupingKeys) {
  EXPECT_EQ(catalogue_key(CommandAuthority::world_lifecycle),
            "terminal.help.authority.world_lifecycle");
  EXPECT_EQ(catalogue_key(CommandAvailability::pending_setup),
            "terminal.help.availability.pending_setup");
}

}  // namespace
}  // namespace velmora::command
